// The window's start-up (its Load) and its shutdown (its Unload).
#include "spot/form1.h"

#include "spot/module1.h"
#include "spot/navegacion.h"
#include "spot/url_helper.h"
#include "platform/fin.h"
#include "platform/navegador.h"
#include "platform/paths.h"
#include "platform/prompt.h"
#include "shared/ignorando.h"
#include "shared/modulo.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRadioButton>
#include <QTextBrowser>
#include <QTimer>

#include <cmath>

#ifndef PEXWIN_VERSION_MAJOR
#define PEXWIN_VERSION_MAJOR 3
#define PEXWIN_VERSION_MINOR 1
#define PEXWIN_VERSION_REVISION 584
#endif

using module1::Trace;
using modulo::Ignorando;

namespace {

const QString Aviso = QStringLiteral("Warning !");
const QString Titulo = QStringLiteral("Pexwin");

// "3.1- 584": the revision keeps the blank its number's text form carries.
QString TextoVersion() {
    return QString::number(PEXWIN_VERSION_MAJOR) + "." + QString::number(PEXWIN_VERSION_MINOR) + "-" +
           modulo::NumeroEnTexto(PEXWIN_VERSION_REVISION);
}

// A message titled "Pexwin" with no icon, as the start-up's database checks show them.
void Mensaje(const QString& texto) { prompt::MsgBox(texto, prompt::OKOnly, prompt::NoIcon, Titulo); }

// A missing file is reported twice: the box adds a second line saying what to choose, while the
// trace keeps only the first line.
void NoExiste(const QString& ruta, const QString& segundaLinea) {
    prompt::MsgBox("File " + ruta + " does not exist." + "\r\n" + segundaLinea, prompt::OKOnly, prompt::Critical,
                   Aviso);
    Trace("File " + ruta + " does not exist.");
}

// A null field reads as an empty string, so an unset call or locator becomes empty text rather
// than a failure.
QString Texto(dao::Recordset& rs, const char* campo) {
    const QVariant v = rs.Fields(QString::fromLatin1(campo)).Value();
    return v.isNull() ? QString() : v.toString();
}

double Numero(dao::Recordset& rs, const char* campo) {
    const QVariant v = rs.Fields(QString::fromLatin1(campo)).Value();
    return v.isNull() ? 0.0 : v.toDouble();
}

// Rounds to the nearest twip, halves away from zero: 1234.5 gives 1235 and -0.5 gives -1.
int Twips(double valor) { return int(std::lround(valor)); }

// A number as the old runtime's text form writes it: a blank in front when not negative.
QString NumeroConBlanco(double n) {
    // Up to 15 significant digits: 3.1451 gives " 3.1451" and -2 gives "-2", so the version trace
    // line gets its separating blank from here.
    const QString t = QString::number(n, 'g', 15);
    return n < 0 ? t : " " + t;
}

// The start-up's end: what it has said is all the user hears.
[[noreturn]] void FinArranque() { fin::Termina(0, "Form1.Load"); }

// A DaoError gives its own number and description; any other exception gives ErrGeneric and its
// what() text, read in the local 8-bit encoding.
QString DescripcionDe(const std::exception& fallo, int& numero) {
    const auto* dao = dynamic_cast<const dao::DaoError*>(&fallo);
    numero = dao ? dao->Number : dao::ErrGeneric;
    return dao ? dao->Description : QString::fromLocal8Bit(fallo.what());
}

}  // namespace

// The order matters: tracing is set up first so every later step can write to it, the
// configuration is read before the log is opened, and the timer starts only at the very end, so no
// poll runs on a half-read state.
void Form1::Carga() {
    module1::EstadoModulo& e = module1::Estado();
    const QString programa = paths::CarpetaPrograma();

    // Tracing is on only while a file named TRACE.YES exists in the program folder; its contents
    // are not read.
    e.TraceActivo = QFileInfo::exists(programa + "/TRACE.YES");
    e.CarpetaTrace = module1::CarpetaTemporal();
    modulo::AvisaTraceSinCarpeta(e.TraceActivo, e.CarpetaTrace, "Pexwin");
    module1::BorraTrace();
    VersionPrograma = TextoVersion();
    Trace("Starting Pexwin" + VersionPrograma);

    try {
        // The configuration gets its own workspace, separate from the log's; Descarga closes it
        // and creates it again under the same name.
        WRKConfig = dao::DBEngine::Instance().CreateWorkspace("Pexwin2", "admin", "", 2);
        FicheroConfig = module1::LeeIniConfig();
        // Only an existing regular file passes; a folder or an empty path ends the start-up after
        // the message.
        if (!QFileInfo(FicheroConfig).isFile()) {
            NoExiste(FicheroConfig, "Please select a valid configuration file.");
            FinArranque();
        }
        dbConfig = WRKConfig.OpenDatabase(FicheroConfig, false);
        Trace("Using Config: " + FicheroConfig);

        {
            dao::Recordset rs = dbConfig.OpenRecordset("SELECT Numero FROM Version;");
            if (rs.Eof()) {
                Mensaje("Error in select Version");
                FinArranque();
            }
            const QVariant numero = rs.Fields("Numero").Value();
            // A version that says nothing is no newer than the oldest.
            if (numero.isNull() || numero.toDouble() < 3.1451) {
                // Anything below 3.1451 is refused, so 3.145 fails and 3.1451 passes.
                Mensaje("You must use Doruna 3.1 buid 451 or later in order to use Pexwin");
                FinArranque();
            }
            Trace("Doruna version" + NumeroConBlanco(numero.toDouble()));
            rs.Close();
        }
        {
            // Each query reads only the first row; an empty table ends the start-up with its own
            // message.
            dao::Recordset rs = dbConfig.OpenRecordset("SELECT IndicativoPrincipal,Locator,Idioma FROM Configuracion;");
            if (rs.Eof()) {
                Mensaje("Error in select CONFIG");
                FinArranque();
            }
            e.IndDefecto = Texto(rs, "IndicativoPrincipal");
            e.LocDefecto = Texto(rs, "Locator");
            const QVariant idioma = rs.Fields("Idioma").Value();
            const int n = idioma.isNull() ? 0 : idioma.toInt();
            // Idioma 1 or 3 selects the Spanish texts ("S"); 0, null and every other value fall
            // back to English ("E").
            e.Idioma = (n == 1 || n == 3) ? "S" : "E";
            modulo::TraduceQt(n);  // Qt's own buttons in the logging program's language
            rs.Close();
        }
        {
            dao::Recordset rs = dbConfig.OpenRecordset(
                "SELECT PosXPexwin,PosYPexwin,AltoPexwin,AnchoPexwin,EstPexwin,ModePexwin,WarnPexwin,LocatorPexwin "
                "FROM Configuracion2;");
            if (rs.Eof()) {
                Mensaje("Error in select CONFIG2");
                FinArranque();
            }
            const int posY = Twips(Numero(rs, "PosYPexwin"));
            const int posX = Twips(Numero(rs, "PosXPexwin"));
            const double alto = Numero(rs, "AltoPexwin");
            const double ancho = Numero(rs, "AnchoPexwin");
            PonPosicion(posX, posY);
            // A stored width or height under 3000 twips, including a null read as 0, is replaced
            // by 11955 wide and 9165 high; the position is used as stored.
            PonTamanyo(ancho < 3000 ? 11955 : Twips(ancho), alto < 3000 ? 9165 : Twips(alto));
            // The window-state coding is 0 normal, 1 minimized, 2 maximized; a null gives 0, and a
            // fraction is truncated.
            PonEstadoVentana(int(Numero(rs, "EstPexwin")));
            const bool avisar = rs.Fields("WarnPexwin").Value().toBool();
            const bool modo = rs.Fields("ModePexwin").Value().toBool();
            const QVariant locator = rs.Fields("LocatorPexwin").Value();
            // Closed before the controls change, because their handlers write to the same table.
            rs.Close();
            // The controls' handlers store what was just read.
            CBWarning->setChecked(avisar);
            CBMode->setChecked(modo);
            // A null option means 6, and any value other than 0 or 4, such as 5, also checks
            // OBLocator6.
            const int opcion = locator.isNull() ? 6 : locator.toInt();
            (opcion == 0 ? OBLocator0 : opcion == 4 ? OBLocator4 : OBLocator6)->setChecked(true);
        }
        LeeAjustesSpot();
        Trace("IndDefecto=" + e.IndDefecto + ", LocDefecto=" + e.LocDefecto + ", Idioma=" + e.Idioma);

        e.WRKLog = dao::DBEngine::Instance().CreateWorkspace("Pexwin", "admin", "", 2);
        const QString log = module1::LeeIniLog();
        if (!QFileInfo(log).isFile()) {
            NoExiste(log, "Please select a valid log file.");
            FinArranque();
        }
        // AbreLog also records the file's identity, so the poll can tell when the file at this
        // path has been replaced.
        module1::AbreLog(log);
        Trace("Using Log: " + log);
        {
            dao::Recordset rs = e.dbLog.OpenRecordset("SELECT FechaHora FROM Log ORDER BY FechaHora DESC;");
            // An empty log, a null date or a value of another type all leave UltFechaHora at
            // ZeroDate; otherwise the newest stored date becomes the mark the poll compares
            // against.
            const QVariant fecha = rs.Eof() ? QVariant() : rs.Fields("FechaHora").Value();
            e.UltFechaHora = fecha.typeId() == QMetaType::QDateTime ? fecha.toDateTime() : dao::ZeroDate();
            rs.Close();
        }
        const QLocale local = QLocale::system();
        Trace("UltFechaHora=" + local.toString(e.UltFechaHora.date(), QLocale::ShortFormat) + " " +
              e.UltFechaHora.time().toString("HH:mm:ss"));
    } catch (const fin::FinDelPrograma&) {
        CierraBasesDatos();
        throw;
    } catch (const std::exception& fallo) {
        int numero = 0;
        const QString descripcion = DescripcionDe(fallo, numero);
        const QString mensaje = "Error" + modulo::NumeroEnTexto(numero) + " starting Pexwin: " + descripcion;
        Trace(mensaje);
        prompt::MsgBox(mensaje, prompt::OKOnly, prompt::Critical, Titulo);
        CierraBasesDatos();
        FinArranque();
    }

    PonTextos();
    Timer1->start();
    Trace("Just about to end Form.Load");
}

// The spot settings, in a query of their own: a configuration database of an older
// logging program lacks them, and Pexwin then runs without sending spots.
void Form1::LeeAjustesSpot() {
    module1::EstadoModulo& e = module1::Estado();
    // Cleared first, so when the query fails the server stays empty and the poll traces that no
    // spot is sent.
    e.ServidorSpots.clear();
    e.IndYoMismo.clear();
    try {
        dao::Recordset rs = dbConfig.OpenRecordset("SELECT ServidorSpots,IndYoMismo FROM Configuracion2;");
        if (!rs.Eof()) {
            e.ServidorSpots = Texto(rs, "ServidorSpots").trimmed();
            e.IndYoMismo = Texto(rs, "IndYoMismo");
        }
        rs.Close();
    } catch (const std::exception& fallo) {
        int numero = 0;
        const QString descripcion = DescripcionDe(fallo, numero);
        const QString mensaje = "Error" + modulo::NumeroEnTexto(numero) +
                                " reading ServidorSpots and IndYoMismo of Configuracion2: " + descripcion +
                                "\r\nNo DX-Spot will be sent.";
        Trace(mensaje);
        prompt::MsgBox(mensaje, prompt::OKOnly, prompt::Critical, Titulo);
        return;
    }
    Trace("ServidorSpots=" + e.ServidorSpots + ", IndYoMismo=" + e.IndYoMismo);
}

void Form1::MuestraPaginaInicio() {
    // The page is chosen by Idioma: "S" takes Pexwin_e.html, and any other value takes
    // Pexwin.html.
    const QString pagina = paths::CarpetaPrograma() +
                           (module1::Estado().Idioma == QLatin1String("S") ? "/Pexwin_e.html" : "/Pexwin.html");
    QFile f(pagina);
    // A page that cannot be opened shows as empty, and PaginaMostrada is sent all the same.
    WebBrowser1->MuestraHtml(f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString());
    emit PaginaMostrada();
}

void Form1::CierraBasesDatos() {
    module1::EstadoModulo& e = module1::Estado();
    Ignorando([&] { WRKConfig.Close(); });
    Ignorando([&] { e.WRKLog.Close(); });
}

void Form1::Descarga() {
    // The flag is set before any other step, so a second close request during shutdown, or a timer
    // tick, returns at once.
    if (descargado_) return;
    descargado_ = true;
    // Stopped first, so no poll starts while the databases are being closed.
    Timer1->stop();
    // Not waited for: the window goes now.
    Navegador->AbortaTodo();

    // Read before the window is hidden, so the stored state is the one the window had at the close
    // request.
    const int estado = EstadoVentana();
    QString ruta;
    // The configuration is reopened in a fresh workspace from the INI path, each step wrapped
    // separately, so one failing step does not skip the next.
    Ignorando([&] { ruta = module1::LeeIniConfig(); });
    Ignorando([&] { WRKConfig.Close(); });
    Ignorando([&] { WRKConfig = dao::DBEngine::Instance().CreateWorkspace("Pexwin2", "admin", "", 2); });
    Ignorando([&] { dbConfig = WRKConfig.OpenDatabase(ruta, false); });
    // A minimized window keeps the position and size stored earlier; only its state 1 is written.
    if (estado != 1) {
        Ignorando([&] {
            dao::Recordset rs = dbConfig.OpenRecordset("SELECT PosXPexwin,PosYPexwin,AltoPexwin,AnchoPexwin FROM Configuracion2;");
            if (!rs.Eof()) {
                rs.Edit();
                rs.Fields("PosYPexwin") = float(PosY());
                rs.Fields("PosXPexwin") = float(PosX());
                rs.Fields("AltoPexwin") = float(Alto());
                rs.Fields("AnchoPexwin") = float(Ancho());
                rs.Update();
            }
            rs.Close();
        });
    }
    // The state is written in every case, so a window closed while minimized starts minimized
    // again.
    Ignorando([&] { dbConfig.Execute("UPDATE Configuracion2 SET EstPexwin = " + QString::number(estado) + ";"); });

    // Closed before the windows go: whoever waits for them may open the files exclusively.
    CierraBasesDatos();
    hide();
    DestruyeAplicacion();
    fin::Termina(0, "Form1.Unload");
}
