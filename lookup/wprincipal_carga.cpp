// The main window's start-up (its Load), the exit notice and the window's close.
#include "lookup/wprincipal.h"

#include "lookup/clave_enlinea.h"
#include "lookup/modulocb.h"
#include "lookup/modulocb_registro.h"
#include "lookup/salir.h"
#include "lookup/wavisofrec.h"
#include "maintenance/mantenimiento.h"
#include "platform/db_repair.h"
#include "platform/fin.h"
#include "platform/twips.h"
#include "platform/paths.h"
#include "platform/prompt.h"
#include "shared/modulo.h"
#include "shared/pais.h"

#include <QAction>
#include <QCloseEvent>
#include <QShowEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>

#include <cmath>

namespace {

const QString Aviso = QStringLiteral("Warning !");
const QString ErrorConfiguracion = QStringLiteral("Configuration error");

// Error 94 of the old runtime: a Null where the program needs a value.
dao::DaoError Nulo(const QString& tabla, const QString& campo) {
    return dao::DaoError(94, "Invalid use of Null (field " + tabla + "." + campo + ")");
}

QVariant NoNulo(dao::Recordset& rs, const QString& tabla, const QString& campo) {
    const QVariant v = rs.Fields(campo).Value();
    if (v.isNull()) throw Nulo(tabla, campo);
    return v;
}

template <class T>
T NoNulo(const std::optional<T>& valor, const QString& campo) {
    if (!valor) throw Nulo("Bralto", campo);
    return *valor;
}

int Twips(double valor) { return int(std::lround(valor)); }

// Qt's own buttons in the user's language from the moment the configuration is open, so
// that the retry question of the later steps shows them so too. The language is read
// again, with its checks and messages, after the database steps.
void TraduceQtSegunConfig() {
    try {
        dao::Recordset rs = modulo::Estado().dbConfig.OpenRecordset("SELECT Idioma FROM Configuracion;");
        if (!rs.Eof()) modulo::TraduceQt(rs.Fields("Idioma").Value().toInt());
    } catch (const dao::DaoError&) {
    }
}

}  // namespace

void WPrincipal::Carga() {
    modulo::EstadoModulo& e = modulo::Estado();
    modulocb::EstadoCB& cb = modulocb::Estado();
    const QString programa = paths::CarpetaPrograma();

    e.CarpetaTrace = modulo::CarpetaTemporal();
    e.TraceActivo = false;
    e.TraceActivo = QFileInfo::exists(programa + "/TRACE.YES");
    modulo::TraceCallbook("Bralto  start");
    cb.Cargando = true;

    Imprimir->setEnabled(false);
    Imprimir->menuAction()->setEnabled(false);
    BEMail->setEnabled(false);
    BURL->setEnabled(false);
    BotonToolbar("Sobres")->setEnabled(false);
    BotonToolbar("Etiquetas")->setEnabled(false);

    modulo::ReiniciaCachePrefijos();
    CarpetaDatos = QFileInfo::exists(programa + "/tablas.mdb") ? programa : CarpetaDatosAlternativa;

    // The database steps: a failure goes to the handler, which may retry the step. A
    // damaged configuration is repaired where it is opened, when the user asks to retry.
    e.ReparaDanyada = mantenimiento::ReparaAlAbrir;
    dao::DBEngine* motor = nullptr;
    e.Contexto = "Creating Workspace for WRKConfig";
    PasoBaseDatos([&] { motor = &dao::DBEngine::Instance(); });
    PasoBaseDatos([&] { e.WRKConfig = motor->CreateWorkspace("Bralto1", "admin", "", 2); });
    e.Contexto = "Opening CONFIG database";
    PasoBaseDatos([&] { modulo::AbrirConfig(false); });
    TraduceQtSegunConfig();
    e.Contexto = "Creating Workspace for WRKTablas";
    PasoBaseDatos([&] { e.WRKTablas = motor->CreateWorkspace("Bralto2", "admin", "", 2); });
    e.Contexto = "Opening TABLAS database";
    const QString rutaTablas = CarpetaDatos + "/tablas.mdb";
    PasoBaseDatos([&] { e.dbTablas = modulo::AbrirSoloLectura(e.WRKTablas, rutaTablas); }, rutaTablas);
    const QString rutaIOTA = CarpetaDatos + "/awards/iota.mdb";
    HayIOTA = false;
    if (QFileInfo::exists(rutaIOTA)) {
        e.Contexto = "Creating Workspace for WRKIOTA";
        PasoBaseDatos([&] { WRKIOTA = motor->CreateWorkspace("Bralto3", "admin", "", 2); });
        e.Contexto = "Opening IOTA database " + rutaIOTA;
        PasoBaseDatos(
            [&] {
                // Beyond repair, as the user was told: the program goes on without it.
                if (modulo::EsIrreparable(rutaIOTA)) return;
                dbIOTA = modulo::AbrirSoloLectura(WRKIOTA, rutaIOTA);
                HayIOTA = true;
            },
            rutaIOTA);
    }

    // From here the start-up has no handler of its own: a failure ends the program with
    // a message that names it.
    try {
        PasosConfiguracion();
    } catch (const std::exception& fallo) {
        const auto* dao = dynamic_cast<const dao::DaoError*>(&fallo);
        const QString texto = "Error" + modulo::NumeroEnTexto(dao ? dao->Number : dao::ErrGeneric) +
                              " starting Bralto: " + (dao ? dao->Description : QString::fromLocal8Bit(fallo.what()));
        modulo::TraceCallbook(texto);
        prompt::MsgBox(texto, prompt::OKOnly, prompt::Critical, ErrorConfiguracion);
        SalirPrograma();
    }
    cb.Cargando = false;
}

void WPrincipal::PasosConfiguracion() {
    modulo::EstadoModulo& e = modulo::Estado();
    modulocb::EstadoCB& cb = modulocb::Estado();

    e.Idioma = modulo::LeeIdioma();
    modulo::TraduceQt(e.Idioma);
    if (e.Idioma == 4) {
        const QString fichero = modulo::LeeFicIdioma();
        e.dbIdioma = modulo::AbrirSoloLectura(dao::DBEngine::Instance().DefaultWorkspace(), fichero);
    }
    modulo::AsignaFicheroAyuda();
    modulo::AvisaTraceSinCarpeta(e.TraceActivo, e.CarpetaTrace, "Bralto");

    auto finSinRegistro = [] {
        modulocb::AvisaSinRegistro();
        SalirPrograma();
    };

    const modulocb::RegistroBralto r = modulocb::LeeRegistroBralto();
    cb.DriveCD = NoNulo(r.DriveCD, "DriveCD");
    cb.Origen = NoNulo(r.Origen, "Origen");
    cb.CB = NoNulo(r.CB, "CB");
    cb.UsarProxy = NoNulo(r.UsarProxy, "UsarProxy");
    cb.Proxy = NoNulo(r.Proxy, "Proxy");
    cb.Puerto = int(NoNulo(r.Puerto, "Puerto"));
    cb.Usuario = r.Usuario.value_or(QString());
    AplicaProxy();
    const int posY = Twips(NoNulo(r.PosY, "PosY"));
    const int posX = Twips(NoNulo(r.PosX, "PosX"));
    const double alto = NoNulo(r.Alto, "Alto");
    const double ancho = NoNulo(r.Ancho, "Ancho");
    PonPosicion(posX, posY);
    PonTamanyo(ancho < 2000 ? 5550 : Twips(ancho), alto < 2000 ? 8445 : Twips(alto));
    // The password lives in the desktop's secret store; the table keeps it no longer.
    cb.Password = clave::Lee(cb.Usuario, r.Password.value_or(QString()));
    {
        dao::Recordset rs = e.dbConfig.OpenRecordset("SELECT EstBralto FROM Configuracion2;");
        if (rs.Eof()) finSinRegistro();
        PonEstadoVentana(NoNulo(rs, "Configuracion2", "EstBralto").toInt());
    }
    {
        dao::Recordset rs = e.dbConfig.OpenRecordset("SELECT BarrarCero,SenyalAcustica FROM configuracion;");
        if (rs.Eof()) finSinRegistro();
        e.BarrarCero = NoNulo(rs, "Configuracion", "BarrarCero").toBool();
        e.SenyalAcustica = NoNulo(rs, "Configuracion", "SenyalAcustica").toInt();
        rs.Close();
    }

    InicializaGridManager();
    modulocb::CompruebaFormatoCB(cb.DriveCD);
    PonTextosIdioma();

    twips::PonTop(LBuscando, twips::De(TBIndicativo).Top);
    LVanityCall->hide();

    // Every text box but the callsign box: its text can be selected and copied, not changed.
    for (QLineEdit* c : findChildren<QLineEdit*>()) {
        if (c == TBIndicativo || !c->objectName().startsWith("TB")) continue;
        c->setEnabled(true);
        c->setReadOnly(true);
    }
    TBDireccion->setEnabled(true);
    TBDireccion->setReadOnly(true);

    cb.SesionQrz.clear();
    WebBio->setHtml(QString());
    TimerWebBrowser->start();
}

void WPrincipal::PonTextosIdioma() {
    auto T = [](const char* clave) { return modulo::TextoIdioma(QString::fromLatin1(clave)); };
    setWindowTitle(T("BRTWPrincipal"));
    LIndicativo->setText(T("Indicativo:"));
    LIndicativoA->setText(T("Indicativo:"));
    LDireccion->setText(T("Direccion:"));
    LApellido->setText(T("Apellido:"));
    LCiudad->setText(T("Ciudad:"));
    LEstado->setText(T("Estado:"));
    LClase->setText(T("Clase:"));
    LClaseA->setText(T("Clase:"));
    LEmision->setText(T("EmitidaEl:"));
    LCaduca->setText(T("CaducaEl:"));
    LUltCambio->setText(T("UltCambio:"));
    LTranType->setText(T("TranType:"));
    LLicId->setText(T("LicId:"));
    LFrn->setText(T("FRN:"));
    LLatitud->setText(T("Latitud:"));
    LLongitud->setText(T("Longitud:"));
    LLocator->setText(T("Locator") + ":");
    LCodArea->setText(T("Cod.Area:"));
    LZIP->setText(T("ZIPcode:"));
    LCondado->setText(T("Condado:"));
    LZonaHoraria->setText(T("ZonHor:"));
    LFechaNacimiento->setText(T("FechaNacim:"));
    LPais->setText(T("Pais:"));
    LComent->setText(T("Comentario:"));
    LTelefono->setText(T("Telefono:"));
    LFaxNr->setText(T("Fax:"));
    LeMail->setText(T("CorreoE:"));
    LURL->setText(T("WebPage:"));
    LNombre->setText(T("Nombre:"));
    FLocalizacion->setTitle(T("Localizacion"));
    FActual->setTitle(T("Actual"));
    FAnterior->setTitle(T("Anterior"));
    FVanity->setTitle(T("VanityElig"));
    SSTab1->setTabText(0, T("SSTPersonal"));
    SSTab1->setTabText(1, "QSL");
    SSTab1->setTabText(2, T("Licencia"));
    SSTab1->setTabText(3, T("Mas") + "..");
    LManager->setText(T("LQSLManager"));
    Ventana->setTitle(T("Ventana"));
    Cerrar->setText(T("SoloCerrar"));
    Editar->setTitle(T("PrincipalMenuEdicion"));
    Borrar->setText(T("Limpiar"));
    Opciones->setTitle(T("MenuOpciones"));
    Origen->setText("&" + T("OrigenDatos"));
    Imprimir->setTitle(T("MenuImprimir"));
    Etiquetas->setText(T("MenuEtiquetas"));
    Sobres->setText(T("BSobre"));
    Ayuda->setText(T("PrincipalMenuAyuda"));
    LBuscando->setText(T("Buscando") + "....");
    Lbm->setText(T("ByMail") + ":");
    LzCQ->setText(T("LCQZone"));
    LzITU->setText(T("LITUZone"));
    TBIndicativo->setToolTip(T("TTTIndicativoPGen"));
    CBAceptar->setToolTip(T("BRTTTTBuscar"));
    BotonToolbar("Cerrar")->setToolTip(T("TTTTBSalirV"));
    BotonToolbar("Borrar")->setToolTip(T("TTTTBLimpiar"));
    BotonToolbar("Ayuda")->setToolTip(T("TTTTBAyudaBralto"));
    BotonToolbar("Opciones")->setToolTip(T("OrigenDatos"));
    BotonToolbar("Sobres")->setToolTip(T("TTTBSobre2"));
    BotonToolbar("Etiquetas")->setToolTip(T("TTTBEtiqueta2"));
    BEMail->setToolTip(T("EnviarEmail"));
    BURL->setToolTip(T("IrAURL"));
    BGMaps->setToolTip(T("TTTCBGMaps"));
    GridManager->setToolTip(T("TTTFGLista"));
}

void WPrincipal::PasoBaseDatos(const std::function<void()>& paso, const QString& ruta) {
    for (;;) {
        int numero = 0;
        QString descripcion;
        try {
            paso();
            return;
        } catch (const dao::DaoError& fallo) {
            numero = fallo.Number;
            descripcion = fallo.Description;
        } catch (const std::exception& fallo) {
            numero = dao::ErrGeneric;
            descripcion = QString::fromLocal8Bit(fallo.what());
        }
        TrataFalloBaseDatos(numero, descripcion, ruta);
    }
}

void WPrincipal::TrataFalloBaseDatos(int numero, const QString& descripcion, const QString& ruta) {
    modulo::EstadoModulo& e = modulo::Estado();
    // The maintenance told the user this file is beyond repair and what follows: asking
    // again would find it as it is.
    if (dao::IsDamageError(numero) && !ruta.isEmpty() && modulo::EsIrreparable(ruta)) {
        modulo::TraceCallbook("Error" + modulo::NumeroEnTexto(numero) + " " + e.Contexto + " " + descripcion +
                              " (beyond repair)");
        SalirPrograma();
    }
    if (numero == dao::ErrAlreadyOpen) {
        prompt::MsgBox("DataBase already open. May be Bralto was already started", prompt::OKOnly, prompt::Critical,
                       Aviso);
        SalirPrograma();
    }
    if (numero == dao::ErrEngineCannotStart) modulo::TerminaYa();
    const QString fallo = "Error" + modulo::NumeroEnTexto(numero) + " " + e.Contexto + " " + descripcion;
    modulo::TraceCallbook(fallo);
    if (prompt::MsgBox(fallo + "\r\n" + " Do you want to retry?", prompt::YesNo, prompt::Critical, Aviso) != prompt::Yes)
        SalirPrograma();
    // A failure of the maintenance is told there; the step then runs again, so the
    // question comes again unless the cause has gone meanwhile.
    mantenimiento::CompactarLaBDDesdeArranque(CarpetaDatos + "/tablas.mdb");
    // The maintenance opens these two; the start-up does not keep them.
    for (dao::Database* db : {&e.dbDirecc, &e.dbLog}) {
        try {
            if (db->IsOpen()) db->Close();
        } catch (const dao::DaoError&) {
        }
    }
}

void WPrincipal::AvisoSalir() {
    modulo::EstadoModulo& e = modulo::Estado();
    dao::Recordset rs = e.dbConfig.OpenRecordset("SELECT SacarAvCallb FROM Configuracion;");
    if (rs.Eof()) {
        prompt::MsgBox("Configuration record missing", prompt::OKOnly, prompt::Critical, ErrorConfiguracion);
        modulo::TraceCallbook("Configuration record missing in AvisoSalir (Bralto)");
        SalirPrograma();
    }
    const QVariant sacar = rs.Fields("SacarAvCallb").Value();
    rs.Close();
    AvisoFrec->Cancelar = false;
    if (sacar.toBool()) {
        AvisoFrec->TextoAviso = modulo::TextoIdioma("WAvisoCallb");
        AvisoFrec->CampoConfig = "SacarAvCallb";
        AvisoFrec->Muestra();
    }
}

void WPrincipal::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Queued: the window is painted and the command link serving before a notice waits on the user.
    if (!SeHaMostrado) QTimer::singleShot(0, this, [] { fin::Guarda(clave::AvisaPendiente); });
    SeHaMostrado = true;
}

void WPrincipal::closeEvent(QCloseEvent* event) {
    // Once the program is ending the window goes; nothing more runs.
    event->accept();
    fin::Guarda([&] {
        try {
            AvisoSalir();
        } catch (const dao::DaoError& fallo) {
            // The notice cannot be read: the user asked to close, so the program ends.
            const QString texto = "Error" + modulo::NumeroEnTexto(fallo.Number) + " " + fallo.Description;
            modulo::TraceCallbook(texto + " in AvisoSalir");
            prompt::MsgBox(texto, prompt::OKOnly, prompt::Critical, Aviso);
        }
        if (AvisoFrec->Cancelar) {
            event->ignore();
            return;
        }
        SalirPrograma();
    });
}
