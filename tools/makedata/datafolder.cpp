/*
 * Builds the logging program's SQLite files from SQL scripts in the data folder, and assembles a
 * whole program folder from them. CreaBaseDatos opens a ".part" file through Conexion and runs the
 * schema, the optional seed, the texts and the country tables inside one BEGIN/COMMIT. It then
 * renames the file into place; on any exception it deletes the partial file and its journal.
 * CreaCarpetaPrograma first checks that none of its targets exist. It then builds each entry of
 * kEsquemas in order, writes the folder's own paths into config.mdb, copies the pages and writes
 * the ini file. If a later step throws, it removes the files it had already made.
 */
#include "datafolder.h"

#include "callbooks/callbookwriter.h"
#include "ctyconv.h"
#include "platform/fichero.h"

#include "sentencia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

#include <vector>

namespace datafolder {

Error::Error(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

// Pairs a schema name, which is the base of data/<nombre>.sql and data/seed/<nombre>.sql, with its
// path relative to the program folder.
struct Esquema {
    const char* nombre;
    const char* fichero;
};

// Creation order: config first, because the folder's own paths are written into it.
constexpr Esquema kEsquemas[] = {
    {"config", "config.mdb"}, {"tablas", "tablas.mdb"}, {"log", "log.mdb"},
    {"vhf", "vhf.mdb"},       {"direcc", "direcc.mdb"}, {"work", "work.mdb"},
    {"iota", "awards/iota.mdb"}, {"idioma", "idioma.mdb"},
};

// Copied from the data folder: Pexwin's start pages and Bralto's help, Spanish (also
// for Catalan) and English.
constexpr const char* kPaginas[] = {"Pexwin.html", "Pexwin_e.html", "doruna.html", "doruna_e.html"};

// A folder counts as the data folder only when it holds config.sql.
bool TieneDatos(const QString& dir) { return QFileInfo::exists(dir + "/config.sql"); }

QByteArray LeeFichero(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read %1: %2").arg(path, f.errorString()));
    return f.readAll();
}

// The open database of one build; closed whatever happens.
class Conexion {
public:
    // On failure SQLite may still hand back a handle. The message is taken from that handle when
    // there is one, and the handle is closed before the throw, since sqlite3_close accepts null.
    explicit Conexion(const QString& path) {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_close(db_);
            throw Error(QStringLiteral("Cannot create %1: %2").arg(path, msg));
        }
    }
    // The connection is closed even when a script throws mid-transaction, so an uncommitted build
    // is never kept.
    ~Conexion() { sqlite3_close(db_); }
    Conexion(const Conexion&) = delete;
    Conexion& operator=(const Conexion&) = delete;
    sqlite3* db() const { return db_; }

    // Runs a whole script; where names the script in the message.
    void Ejecuta(const QByteArray& sql, const QString& where) {
        char* err = nullptr;
        // sqlite3_exec runs each statement of the script in turn and stops at the first error,
        // whose message SQLite allocates and sqlite3_free releases.
        if (sqlite3_exec(db_, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString msg = err ? QString::fromUtf8(err) : QStringLiteral("unknown error");
            sqlite3_free(err);
            throw Error(QStringLiteral("%1: %2").arg(where, msg));
        }
    }

private:
    sqlite3* db_ = nullptr;
};

// Rows of a tab-separated file whose first line must be the given header. Every row has
// the header's number of fields and none of them is empty; the first is a unique key
// in any letter case.
std::vector<QStringList> LeeTsv(const QString& path, const QStringList& cabecera) {
    // The whole file is read as UTF-8. A trailing "\r" is stripped, so CRLF files read the same as
    // LF files, and line numbers in messages start at 1. Blank lines after the header, including
    // the one left by a final newline, are skipped. For example, a key "Hola" followed later by
    // "HOLA" is reported as repeated at the second one.
    const QString texto = QString::fromUtf8(LeeFichero(path));
    const QStringList lineas = texto.split('\n');
    std::vector<QStringList> filas;
    QSet<QString> claves;
    for (int n = 0; n < lineas.size(); ++n) {
        QString linea = lineas[n];
        if (linea.endsWith('\r')) linea.chop(1);
        const QString donde = QStringLiteral("%1:%2").arg(path).arg(n + 1);
        if (n == 0) {
            if (linea.split('\t') != cabecera)
                throw Error(QStringLiteral("%1: the header must be \"%2\"").arg(donde, cabecera.join("<TAB>")));
            continue;
        }
        if (linea.isEmpty()) continue;
        const QStringList campos = linea.split('\t');
        if (campos.size() != cabecera.size())
            throw Error(QStringLiteral("%1: %2 fields, expected %3").arg(donde).arg(campos.size()).arg(cabecera.size()));
        for (int i = 0; i < campos.size(); ++i)
            if (campos[i].isEmpty())
                throw Error(QStringLiteral("%1: empty %2").arg(donde, cabecera[i]));
        // Keys compare without regard to case, as in the tables they fill.
        const QString clave = campos[0].toLower();
        if (claves.contains(clave))
            throw Error(QStringLiteral("%1: key \"%2\" repeated").arg(donde, campos[0]));
        claves.insert(clave);
        filas.push_back(campos);
    }
    return filas;
}

void LlenaTablaTextos(sqlite3* db, const QString& tabla, const std::vector<QStringList>& filas, int columna) {
    // The statement is built once and bound anew for each row. Nombre comes from field 0 and Texto
    // from the given column.
    Sentencia ins(db, QStringLiteral("INSERT INTO %1 (Nombre, Texto) VALUES (?, ?)").arg(tabla));
    for (const QStringList& f : filas) ins.Texto(1, f[0]).Texto(2, f[columna]).Ejecuta();
}

// Opens its own connection for one single-parameter statement and closes it at the end of the
// scope.
void EscribeValor(const QString& path, const QString& sql, const QString& valor) {
    Conexion c(path);
    Sentencia(c.db(), sql).Texto(1, valor).Ejecuta();
}

// A link counts as there even when it names nothing: what it names is not ours to make.
bool Existe(const QString& path) {
    const QFileInfo info(path);
    // exists() follows the link, so a dangling link reads as missing; isSymLink still catches it.
    return info.exists() || info.isSymLink();
}

}  // namespace

// The environment variable wins whenever it is set. The compile-time folder is used only when it
// holds config.sql. Otherwise the result is the "data" folder beside the executable's resolved
// path.
QString DataDir() {
    const QString env = qEnvironmentVariable("DORUNA_DATA_DIR");
    if (!env.isEmpty()) return QDir::cleanPath(env);
#ifdef DATA_DIR
    if (TieneDatos(QStringLiteral(DATA_DIR))) return QDir::cleanPath(QStringLiteral(DATA_DIR));
#endif
    // /proc/self/exe works without a QCoreApplication.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(exe).absolutePath() + "/data";
}

QStringList Esquemas() {
    QStringList r;
    for (const Esquema& e : kEsquemas) r << QString::fromLatin1(e.nombre);
    return r;
}

// Matching is exact and case-sensitive: "IOTA" throws.
QString FicheroDe(const QString& schemaName) {
    for (const Esquema& e : kEsquemas)
        if (schemaName == QLatin1String(e.nombre)) return QString::fromLatin1(e.fichero);
    throw Error(QStringLiteral("Unknown database \"%1\"").arg(schemaName));
}

void LlenaTextos(sqlite3* db) {
    const QString dir = DataDir();
    // Each of the three language columns fills its own table under the same Nombre keys.
    const auto textos = LeeTsv(dir + "/textos.tsv", {"Nombre", "Espanyol", "Ingles", "Catalan"});
    LlenaTablaTextos(db, "Espanyol", textos, 1);
    LlenaTablaTextos(db, "Ingles", textos, 2);
    LlenaTablaTextos(db, "Catalan", textos, 3);
    LlenaTablaTextos(db, "URL", LeeTsv(dir + "/urls.tsv", {"Nombre", "Texto"}), 1);
}

void CreaBaseDatos(const QString& path, const QString& schemaName, Contenido contenido) {
    FicheroDe(schemaName);  // refuses an unknown name before anything is made
    if (Existe(path)) throw Error(QStringLiteral("%1 already exists: not replaced").arg(path));

    const QString dir = DataDir();
    const QString esquema = dir + "/" + schemaName + ".sql";
    const QString muestra = dir + "/seed/" + schemaName + ".sql";
    // Built under a temporary name and renamed when complete.
    const QString parcial = path + ".part";
    // A .part file left by an earlier failed run is removed, so the new build starts from an empty
    // file.
    QFile::remove(parcial);
    try {
        {
            // This inner block closes the connection before the rename.
            Conexion c(parcial);
            // BEGIN makes the schema, seed, texts and countries a single transaction; the country
            // writer runs inside it.
            c.Ejecuta("BEGIN", parcial);
            c.Ejecuta(LeeFichero(esquema), esquema);
            if (contenido == Contenido::ConDatos) {
                if (QFileInfo::exists(muestra)) c.Ejecuta(LeeFichero(muestra), muestra);
                if (schemaName == QLatin1String("tablas")) {
                    LlenaTextos(c.db());
                    // A folder without countries would resolve nothing: no quiet stand-in.
                    if (!QFileInfo::exists(ctyconv::FicheroCtyDebian()))
                        throw Error(QStringLiteral("%1 is missing: install the Debian package hamradio-files "
                                                   "(./test.sh and ./run.sh do it)")
                                        .arg(ctyconv::FicheroCtyDebian()));
                    ctyconv::LlenaPaisesDesdeCty(c.db(), ctyconv::FicheroCtyDebian(), true);
                }
            }
            // Until COMMIT runs, a throw leaves the transaction uncommitted, and the file is then
            // deleted by the catch below.
            c.Ejecuta("COMMIT", parcial);
        }
        if (!QFile::rename(parcial, path))
            throw Error(QStringLiteral("Cannot rename %1 to %2").arg(parcial, path));
    } catch (...) {
        // The partial file and its rollback journal are both deleted, and the same exception is
        // rethrown.
        QFile::remove(parcial);
        QFile::remove(parcial + "-journal");
        throw;
    }
}

void CreaCarpetaPrograma(const QString& dir) {
    QStringList ficheros;
    for (const Esquema& e : kEsquemas) ficheros << QString::fromLatin1(e.fichero);
    ficheros << QStringLiteral("Doruna.ini");
    for (const char* p : kPaginas) ficheros << QString::fromLatin1(p);
    // Every target is checked before anything is made, so a refusal leaves the folder untouched.
    for (const QString& f : ficheros)
        if (Existe(dir + "/" + f))
            throw Error(QStringLiteral("%1/%2 already exists: the folder is left as it is").arg(dir, f));

    if (!QDir().mkpath(dir + "/awards"))
        throw Error(QStringLiteral("Cannot create the folder %1/awards").arg(dir));
    // The absolute form keeps the paths written into config.mdb valid even when dir was given
    // relative.
    const QString carpeta = QFileInfo(dir).absoluteFilePath();

    // Each file is recorded here once it is made, so the catch deletes only what this call
    // created.
    QStringList hechos;
    try {
        for (const Esquema& e : kEsquemas) {
            const QString path = dir + "/" + QString::fromLatin1(e.fichero);
            // config comes first in kEsquemas, so config.mdb exists before EscribeValor writes
            // into it.
            CreaBaseDatos(path, QString::fromLatin1(e.nombre));
            hechos << path;
        }
        const QString config = dir + "/config.mdb";
        EscribeValor(config, "UPDATE Configuracion SET FicIdioma = ?", carpeta + "/idioma.mdb");
        const callbookwriter::CarpetasDemo demos = callbookwriter::EscribeDemos(carpeta);
        EscribeValor(config, "UPDATE Bralto SET DriveCD = ?", demos.arcb);
        for (const char* p : kPaginas) {
            const QString destino = dir + "/" + QString::fromLatin1(p);
            if (!QFile::copy(DataDir() + "/" + QString::fromLatin1(p), destino))
                throw Error(QStringLiteral("Cannot copy %1 to %2").arg(QString::fromLatin1(p), dir));
            hechos << destino;
        }

        const QString ini = dir + "/Doruna.ini";
        // A nonzero return is an error code, which DescripcionError turns into text.
        if (const int error = fichero::Sustituye(ini, "[STARTUP]\nLastOpenConfig=config.mdb\nLastOpenLog=log.mdb\n"))
            throw Error(QStringLiteral("Cannot write %1: %2").arg(ini, fichero::DescripcionError(error)));
    } catch (...) {
        for (const QString& h : hechos) QFile::remove(h);
        throw;
    }
}

}  // namespace datafolder
