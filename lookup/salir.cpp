#include "lookup/salir.h"

#include "lookup/wprincipal.h"
#include "platform/fin.h"
#include "platform/prompt.h"
#include "shared/modulo.h"
#include "shared/ignorando.h"

using modulo::Ignorando;

void FinBralto() {
    WPrincipal* ventana = VentanaPrincipal();
    // A start-up that failed leaves the place and state of the last run as they were:
    // the window's are only the defaults it was created with.
    if (!ventana || !ventana->SeHaMostrado) return;
    modulo::EstadoModulo& e = modulo::Estado();
    if (ventana->EstadoVentana() != 1) {
        Ignorando([&] {
            dao::Recordset rs = e.dbConfig.OpenRecordset("SELECT PosX, PosY, Alto, Ancho FROM Bralto;");
            if (rs.Eof()) {
                prompt::MsgBox("Configuration data record not found", prompt::OKOnly, prompt::Critical,
                               "Configuration error");
                modulo::Trace(QStringLiteral("Configuration data record not found") + " in FinBralto");
            } else {
                rs.Edit();
                rs.Fields("PosY") = float(ventana->PosY());
                rs.Fields("PosX") = float(ventana->PosX());
                rs.Fields("Alto") = float(ventana->Alto());
                rs.Fields("Ancho") = float(ventana->Ancho());
                rs.Update();
            }
            rs.Close();
        });
    }
    Ignorando([&] {
        e.dbConfig.Execute("UPDATE Configuracion2 SET EstBralto = " + QString::number(ventana->EstadoVentana()) + ";");
    });
}

void SalirPrograma() {
    Ignorando([] { FinBralto(); });
    modulo::EstadoModulo& e = modulo::Estado();
    for (dao::Workspace* ws : {&e.WRKConfig, &e.WRKTablas, &e.WRKLog, &e.WRKDirecc})
        Ignorando([ws] { ws->Close(); });
    fin::Termina(0, "SalirPrograma");
}
