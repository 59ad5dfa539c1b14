// The logging program's INI file and the opening of its configuration and log databases.
#include "shared/modulo.h"

#include "platform/db_repair.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/prompt.h"

#include <QDir>
#include <QFileInfo>

namespace modulo {

namespace {

const QString Seccion = QStringLiteral("STARTUP");
const QString Aviso = QStringLiteral("Warning !");
const QString CRLF = QStringLiteral("\r\n");

QString LeeRuta(const QString& clave, const QString& sustituto) {
    const QString valor = ini::GetPrivateProfileString(Seccion, clave, "?", 1024, FicheroIni());
    if (valor.isEmpty() || valor.startsWith('?')) {
        prompt::MsgBox("Error accessing the INI file: " + FicheroIni() + CRLF + "Please report it to the author",
                       prompt::OKOnly, prompt::Critical, Aviso);
        return paths::CarpetaPrograma() + sustituto;
    }
    // A value beginning with "/" starts at the root; only one without a folder part is
    // a file of the program folder.
    if (valor.startsWith('/') || !ExtraeCarpeta(valor).isEmpty()) return valor;
    return paths::CarpetaPrograma() + "/" + valor;
}

bool EscribeRuta(const QString& clave, const QString& ruta) {
    if (ini::WritePrivateProfileString(Seccion, clave, ruta, FicheroIni())) return true;
    const QString texto = "Error" + NumeroEnTexto(ini::LastError()) + " writing the INI file: " + FicheroIni();
    prompt::MsgBox(texto + CRLF + "Please report it to the author", prompt::OKOnly, prompt::Critical, Aviso);
    Trace(texto);
    return false;
}

// What differs between opening the configuration and the log database.
struct Clase {
    QString (*leeIni)();
    bool (*escribeIni)(const QString&);
    std::optional<QString> (*pideArchivo)(const QString&);
    dao::Workspace EstadoModulo::*workspace;
    dao::Database EstadoModulo::*database;
    QString tabla, campo, segundaLinea, trazaExito, rutina, esquema;
    // SQLite's check of every page after the open. Only the maintenance opens the log, just
    // after its own check of it; the configuration is opened at every start, where a
    // damaged page would fail a later read that offers no repair.
    bool compruebaPaginas;
};

void Abrir(const Clase& c, bool exclusivo) {
    EstadoModulo& e = Estado();
    const QString rutaIni = c.leeIni();
    QString ruta = rutaIni;
    bool abierta = false;
    while (!abierta) {
        bool reintentar = false;
        if (!QFileInfo(ruta).isFile()) {  // a folder of that name is no file either
            prompt::MsgBox("File " + ruta + " does not exist." + CRLF + c.segundaLinea, prompt::OKOnly,
                           prompt::Critical, Aviso);
            Trace("File " + ruta + " does not exist.");
        } else {
            try {
                e.*c.database = (e.*c.workspace).OpenDatabase(ruta, exclusivo);
                (e.*c.database).TableDefFieldName(c.tabla, c.campo);
                            if (c.compruebaPaginas && dao::IsDamaged(ruta))
                    throw dao::DaoError(dao::ErrDamaged,
                                        "The database '" + ruta + "' is damaged and needs to be repaired.");
                abierta = true;
                Trace(c.trazaExito + ruta);
                if (ruta != rutaIni) c.escribeIni(ruta);
            } catch (const std::exception& error) {
                const auto* dao = dynamic_cast<const dao::DaoError*>(&error);
                const int n = dao ? dao->Number : dao::ErrGeneric;
                const QString descripcion = dao ? dao->Description : QString::fromLocal8Bit(error.what());
                Trace("Error" + NumeroEnTexto(n) + c.rutina + descripcion);
                try {
                    (e.*c.database).Close();
                } catch (const std::exception&) {
                }
                switch (n) {
                case dao::ErrAlreadyOpen:
                    prompt::MsgBox("File " + ruta + " already open. Make sure it's not locked by another program.",
                                   prompt::OKOnly, prompt::Critical, Aviso);
                    break;
                case dao::ErrCannotOpenFile:
                    prompt::MsgBox("File " + ruta + " cannot be open" + "." + CRLF +
                                       "Use Windows Explorer to check its properties and make sure that it's not "
                                       "marked as read-only",
                                   prompt::OKOnly, prompt::Critical, Aviso);
                    break;
                case dao::ErrFileNotFound:
                    prompt::MsgBox("File " + ruta + " not found.", prompt::OKOnly, prompt::Critical, Aviso);
                    break;
                case dao::ErrItemNotFound:
                    prompt::MsgBox("File " + ruta + " is not a valid database." + CRLF + c.segundaLinea,
                                   prompt::OKOnly, prompt::Information, Aviso);
                    break;
                default:
                    // The user was told the file is beyond repair: another one, then.
                    if (dao::IsDamageError(n) && EsIrreparable(ruta)) break;
                    // Yes tries the same file again at once; No lets the user pick another.
                    reintentar = prompt::MsgBox("Error" + NumeroEnTexto(n) + " " + e.Contexto + " " + descripcion +
                                                    CRLF + " Do you want to retry?",
                                                prompt::YesNo, prompt::Critical, Aviso) == prompt::Yes;
                    // A damaged file is found as damaged again: it is repaired first, and where
                    // that cannot make it usable, the user picks another.
                    if (reintentar && dao::IsDamageError(n))
                        reintentar = e.ReparaDanyada && e.ReparaDanyada(ruta, c.esquema);
                    break;
                }
            }
        }
        if (abierta || reintentar) continue;
        if (const std::optional<QString> elegido = c.pideArchivo(ruta))
            ruta = *elegido;
        else
            FinPrograma();  // no way on without a database; it writes no INI key nor window place
    }
}

// The dialog's part shared by both pickers.
std::optional<QString> Pide(const QString& titulo, const QString& actual) {
    prompt::FileDialog d;
    d.title = titulo;
    d.flags = 6148;
    d.defaultExtension = ".mdb";
    d.initialFolder = ExtraeCarpeta(actual);
    d.filter = "Database files (*.mdb)|*.mdb";
    d.fileName = QString();
    return prompt::ShowOpen(d);
}

}  // namespace

QString FicheroIni() { return paths::CarpetaPrograma() + "/Doruna.ini"; }

QString LeeIniConfig() { return LeeRuta("LastOpenConfig", "/config.mdb"); }
QString LeeIniLog() { return LeeRuta("LastOpenLog", "/log.mdb"); }
bool EscribeIniConfig(const QString& path) { return EscribeRuta("LastOpenConfig", path); }
bool EscribeIniLog(const QString& path) { return EscribeRuta("LastOpenLog", path); }

void AbrirConfig(bool exclusivo) {
    Abrir({LeeIniConfig, EscribeIniConfig, PideArchivoConfig, &EstadoModulo::WRKConfig, &EstadoModulo::dbConfig,
           "configuracion", "Idioma", "Please select a valid configuration file.", "Using Config: ",
           " in AbrirConfig ", "config", true},
          exclusivo);
}

void AbrirLog(bool exclusivo) {
    Abrir({LeeIniLog, EscribeIniLog, PideArchivoLog, &EstadoModulo::WRKLog, &EstadoModulo::dbLog, "log",
           "FechaHora", "Please select a valid log file.", "Using Log: ", " in AbrirLog ", "log", false},
          exclusivo);
}

dao::Database AbrirSoloLectura(dao::Workspace& workspace, const QString& ruta) {
    try {
        return workspace.OpenDatabase(ruta, false);
    } catch (const dao::DaoError& error) {
        if (error.Number != dao::ErrCannotOpenFile) throw;
    }
    return workspace.OpenDatabase(ruta, false, true);
}

namespace {
QString Absoluta(const QString& ruta) { return QFileInfo(ruta).absoluteFilePath(); }
}  // namespace

void MarcaIrreparable(const QString& ruta) {
    if (!EsIrreparable(ruta)) Estado().Irreparables << Absoluta(ruta);
}

bool EsIrreparable(const QString& ruta) { return Estado().Irreparables.contains(Absoluta(ruta)); }

std::optional<QString> PideArchivoConfig(const QString& actual) {
    const std::optional<QString> elegido = Pide("Select the configuration file to use", actual);
    // Back to the program folder; a failure here reaches the caller.
    if (!QDir::setCurrent(paths::CarpetaPrograma()))
        throw dao::DaoError(76, "Path not found: " + paths::CarpetaPrograma());
    return elegido;
}

std::optional<QString> PideArchivoLog(const QString& actual) {
    const std::optional<QString> elegido = Pide("Select the log file to use", actual);
    if (!QDir::setCurrent(paths::CarpetaPrograma()))
        Trace("PideArchivoLog: Error" + NumeroEnTexto(76) + " Path not found en ChDir " + paths::CarpetaPrograma());
    return elegido;
}

}  // namespace modulo
