#include "lookup/salir.h"

#include "lookup/modulocb_registro.h"
#include "lookup/wprincipal.h"
#include "platform/fin.h"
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
            modulocb::RegistroBralto lugar;
            lugar.PosY = ventana->PosY();
            lugar.PosX = ventana->PosX();
            lugar.Alto = ventana->Alto();
            lugar.Ancho = ventana->Ancho();
            if (!modulocb::GuardaRegistroBralto(lugar))
                modulo::Trace(QStringLiteral("Configuration data record not found") + " in FinBralto");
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
