// The shared module of both programs' Bralto side: the logging program's INI file and
// databases, language texts and URL templates, trace files, small helpers, locators,
// and the program ends. Its module-level variables live in one state object, Estado(),
// so a test can start from a fresh one with ReiniciaEstado().
#pragma once

#include "platform/db.h"
#include "shared/pais_estado.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;

namespace modulo {

// Memory of FiltraTextoNumerico, one entry per text box.
struct TextoNumerico {
    QString Nombre;
    int PosPunto = 0;
    QString UltimoTexto;
};

struct EstadoModulo {
    // Databases and their workspaces.
    dao::Workspace WRKConfig, WRKTablas, WRKLog, WRKDirecc;
    dao::Database dbConfig, dbTablas, dbIdioma, dbLog, dbVhf, dbDirecc;

    // Language, display options, help.
    int Idioma = 0;
    bool BarrarCero = false;
    int SenyalAcustica = 0;
    QString FicheroAyuda;

    // Trace.
    bool TraceActivo = false;
    QString CarpetaTrace;

    // The step under way, for error messages.
    QString Contexto;

    // FiltraTextoNumerico.
    std::vector<TextoNumerico> TextosNumericos;

    // Country resolution.
    EstadoPais pais;

    // Program end: the title fragment TerminateTaskEnum looks for, and the reader of the
    // main window's callsign box (none until the main window sets it).
    QString TituloATerminar;
    std::function<QString()> LectorIndicativo;

    // Damaged databases: the repair the program offers for one (the maintenance's, set by
    // Bralto; it tells the user what came of it), given the file and its schema's name
    // ("config", "log"...); true when the file is usable now. And the files found beyond
    // repair in this run, by their absolute paths: no question is asked again for them.
    std::function<bool(const QString& ruta, const QString& esquema)> ReparaDanyada;
    QStringList Irreparables;
};

EstadoModulo& Estado();
void ReiniciaEstado();

// ---- INI file and opening the databases --------------------------------------------

QString FicheroIni();  // program folder + "/Doruna.ini"
QString LeeIniConfig();
QString LeeIniLog();
bool EscribeIniConfig(const QString& path);
bool EscribeIniLog(const QString& path);
// Return only with the database open and valid (dbConfig in WRKConfig, dbLog in WRKLog).
// Cancel in the file picker ends the program (FinPrograma), writing nothing; when that
// returns (the user keeps a QSO going) the same file is tried again.
void AbrirConfig(bool exclusivo = false);
void AbrirLog(bool exclusivo = false);
// A database the program only reads ("tablas.mdb", the IOTA and the user's language
// database): shared, read-write when the file can be written, else read-only, so that
// a copy installed for every user (owned by root, in a folder the user cannot write)
// serves as well. Failures throw dao::DaoError as OpenDatabase does.
dao::Database AbrirSoloLectura(dao::Workspace& workspace, const QString& ruta);
// A file found beyond repair in this run, and whether one is.
void MarcaIrreparable(const QString& ruta);
bool EsIrreparable(const QString& ruta);
// The file chosen, nothing when the user cancels.
std::optional<QString> PideArchivoConfig(const QString& actual);
std::optional<QString> PideArchivoLog(const QString& actual);

// ---- Language texts, URL templates, trace -----------------------------------------

QString TextoIdioma(const QString& clave);
QString TextoURL(const QString& clave);
// A text of this program's own: TextoIdioma, or `ingles` where the tables lack the key
// (a logging program's tables older than the text) or the language is not read yet.
QString TextoPropio(const char* clave, const char* ingles);
// Qt's own buttons and dialogs in the language numbered as `Idioma` is (1 Spanish,
// 2 English, 3 Catalan); the user's language file (4), or any other number, takes the
// system's language.
void TraduceQt(int idioma);
int LeeIdioma();
QString LeeFicIdioma();
void AsignaFicheroAyuda();
// The help file, handed to the desktop's opener (no viewer here opens it at a topic);
// a missing one is told, as AbrirConShell tells it.
void AbreAyuda();
void Trace(const QString& texto);
void TraceCallbook(const QString& texto);
QString CarpetaTemporal();
// Tracing is on but the trace has no folder (the user has none of their own): the user is
// told, in a message box under titulo and on stderr. Called once, at the start.
void AvisaTraceSinCarpeta(bool traceActivo, const QString& carpeta, const QString& titulo);
// The line as Trace writes it, without CR LF (for tests and for Pexwin's own trace).
QString LineaTrace(const QDateTime& momento, const QString& texto, const QLocale& local = QLocale::system());
// Appends that line, now, to a trace file: created for the user alone, a link in its
// place not followed, every failure ignored (for Pexwin's own trace as well).
void AnyadeLineaTrace(const QString& fichero, const QString& texto);
// " 3024" / "-1": a number as messages quote it, one blank before a non-negative one.
QString NumeroEnTexto(long long n);

// ---- Small helpers ------------------------------------------------------------------

inline constexpr QChar CeroBarrado = QChar(0x00D8);       // character 216 of Windows-1252
inline constexpr QChar CeroBarradoMinus = QChar(0x00F8);  // character 248

QString MuestraCeroBarrado(const QVariant& valor);
QString QuitaCeroBarrado(const QString& texto);
QString ExtraeSoloIndicativo(const QString& indicativo);
bool EsTextoLetras(const QString& texto);
QString PrimerDigito(const QString& texto);
QString ExtraeLinea(const QString& texto, int n, QChar separador);
QString ValorEtiquetaXML(const QString& etiqueta, const QString& texto);
QDateTime CDateInt(const QString& texto, bool avisar);
QString ExtraeCarpeta(const QString& path);
QString QuitaBarraFinal(const QString& texto);
QString SustituyeCaracter(const QString& texto, const QString& caracter, const QString& sustituto);
QString ReemplazaCaracter(const QString& caracter, const QString& sustituto, const QString& texto);
// Hands the target to the desktop's opener. A file that is not there, or an opener that
// reports a failure (now or once it has ended), is told in a message naming the target.
void AbrirConShell(const QString& destino);

// ---- Locators and numbers -----------------------------------------------------------

bool EsLocatorValido(const QString& texto);
bool EsLocator4Valido(const QString& texto);
bool EsLocator6Valido(const QString& texto);
QString LocatorDeCoordenadas(double latitud, double longitud);
// Throws std::invalid_argument when the text is not a number.
double ConvierteNumero(const QString& texto);
void FiltraTextoNumerico(QLineEdit* caja, int maxEnteros, int maxDecimales);

// ---- Program ends -------------------------------------------------------------------

// The end after a failure the program cannot recover from. While the main window's
// callsign box holds text it first asks whether to end: No returns at once and the
// caller goes on. Then it marks Bralto not running (table Bralto, Activo) when no Bralto
// main window is found, closes a running Pexwin, closes the workspaces and ends the
// program (fin::Termina, exit code 0). Every failure after the question is skipped.
void FinPrograma();
// The main window tells FinPrograma what its callsign box TBIndicativo holds.
void PonLectorIndicativo(std::function<QString()> lector);
// Unloads (closes) every window of ours except the main window (objectName "WPrincipal"),
// asking one that refuses again on each pass, then closes a running Pexwin.
void DescargaFormularios();
// Asks every top-level window whose title contains the text (case counting) to close,
// and returns when each is gone or its wait (windows::EsperaCierreMs) ran out.
void TerminateTask(const QString& titulo);
}  // namespace modulo
namespace windows { struct Ventana; }
namespace modulo {
// The per-window step of TerminateTask, over Estado().TituloATerminar; always 1 (go on).
int TerminateTaskEnum(const windows::Ventana& ventana, long extra);
// The warning that the program lacks the rights to replace a file: traces the error,
// offers the help page, then FinPrograma. Without arguments it reads the exception being
// handled (call it inside a catch block; outside one the error is 0 with no description).
void ControlAdminVista();
void ControlAdminVista(int numero, const QString& descripcion);
// Ends the program at once, without the ordered end.
[[noreturn]] void TerminaYa(int codigo = 1);

}  // namespace modulo
