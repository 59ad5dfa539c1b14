// The program folder that makedata builds: its databases, texts, settings and sample data.
#include "tests/support/testsupport.h"
#include "datafolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <vector>

using testsupport::TempDir;

// Readable QString values in failure messages.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Plain SQLite, so these tests depend on nothing but the files.
class Db {
public:
    // The file is opened read-only, so no test can change the folder built for the suite. A failed
    // open is a non-fatal failure: the test goes on, and its queries then report their own errors.
    explicit Db(const QString& path) {
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK) << path.toStdString();
    }
    // sqlite3_close accepts a null handle, so this also holds when the open produced none.
    ~Db() { sqlite3_close(db_); }

    // Every row of a query as texts (NULL as a null QString).
    std::vector<QStringList> Rows(const QString& sql, const QStringList& params = {}) {
        std::vector<QStringList> rows;
        sqlite3_stmt* st = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        // A query that fails to prepare is a test failure that names the SQL and SQLite's message.
        // It yields no rows, so Value returns a null string and the caller's own check fails too.
        if (sqlite3_prepare_v2(db_, utf8.constData(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql.toStdString() << ": " << sqlite3_errmsg(db_);
            return rows;
        }
        // Parameters are bound in order to the positional "?" marks, which SQLite numbers from 1.
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because p is destroyed at the end of each
        // pass.
        for (int i = 0; i < params.size(); ++i) {
            const QByteArray p = params[i].toUtf8();
            sqlite3_bind_text(st, i + 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
        }
        // The loop stops at the first result other than SQLITE_ROW, whether that is SQLITE_DONE or
        // an error, and returns the rows read so far.
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // Every column is read as text, so SQLite renders numbers in text form. A COUNT(*)
                // of one comes back as "1", and the tests compare against that string.
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                // A NULL column gives a null pointer, kept as a null QString and not as an empty
                // one; SettingsTablesHoldOneRecord relies on isNull() to tell the two apart.
                row << (t ? QString::fromUtf8(t) : QString());
            }
            rows.push_back(row);
        }
        sqlite3_finalize(st);
        return rows;
    }
    QString Value(const QString& sql, const QStringList& params = {}) {
        const auto rows = Rows(sql, params);
        // Value takes the first column of the first row. With no rows it gives a null string, so a
        // key that is not found reads as isEmpty().
        return rows.empty() || rows[0].isEmpty() ? QString() : rows[0][0];
    }
    QStringList Tables() {
        QStringList r;
        // Tables are listed from sqlite_master, which also holds indexes and views; the type
        // filter keeps only tables.
        for (const auto& row : Rows("SELECT name FROM sqlite_master WHERE type = 'table'")) r << row[0];
        return r;
    }
    // The collating sequence a column compares with ("BINARY" unless declared).
    QString Collation(const QString& table, const QString& column) {
        const char* coll = nullptr;
        // A null database name searches every attached database. SQLite sets coll to the declared
        // collating sequence of the column.
        if (sqlite3_table_column_metadata(db_, nullptr, table.toUtf8().constData(), column.toUtf8().constData(),
                                          nullptr, &coll, nullptr, nullptr, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << table.toStdString() << "." << column.toStdString() << ": " << sqlite3_errmsg(db_);
            return {};
        }
        // The string coll points to belongs to SQLite, so it is copied into a QString at once.
        return QString::fromUtf8(coll);
    }

private:
    sqlite3* db_ = nullptr;
};

// Sets an environment variable for one scope.
class EnvVar {
public:
    // The constructor records whether the variable was set at all as well as its old value. This
    // lets the destructor tell "unset" from "set to empty".
    EnvVar(const char* name, const QString& value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value.toUtf8());
    }
    // The variable is put back as it was, or removed if it had not been set, so the next iteration
    // or test starts from the caller's environment.
    ~EnvVar() { had_ ? qputenv(name_, old_) : qunsetenv(name_); }
private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

// Tab-separated rows of a data file, header first, read independently of the builder.
std::vector<QStringList> ReadTsv(const QString& path) {
    std::vector<QStringList> rows;
    // Empty lines are dropped, so a trailing newline adds no row; rows[0] is the header line.
    for (const QString& line : QString::fromUtf8(testsupport::ReadFile(path)).split('\n'))
        if (!line.isEmpty()) rows.push_back(line.split('\t'));
    return rows;
}

// CopyTree recurses into subfolders, so files such as seed/log.sql keep their relative paths in
// the copy.
void CopyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (fi.isDir()) CopyTree(fi.filePath(), to + "/" + fi.fileName());
        else QFile::copy(fi.filePath(), to + "/" + fi.fileName());
    }
}

// One folder built by the real program for the whole suite.
class MakeData : public ::testing::Test {
protected:
    // makedata runs once for every test of the fixture. Its exit code and standard error are
    // stored rather than asserted here, so SetUp can fail each test with the builder's output.
    static void SetUpTestSuite() {
        // The temporary dir is on the heap so it lives across all tests; TearDownTestSuite deletes
        // it, which removes the folder.
        dir_ = new QTemporaryDir;
        folder_ = dir_->path() + "/demo";
        QProcess p;
        // The built binary is run from BinDir, not the library functions, so the tests also cover
        // how the program takes its folder argument.
        p.start(testsupport::BinDir() + "/makedata", {folder_});
        // If the run does not finish within 60 s, the assertion returns before exitCode_ is set.
        // exitCode_ then stays -1, and every test fails in SetUp.
        ASSERT_TRUE(p.waitForFinished(60000));
        exitCode_ = p.exitCode();
        output_ = p.readAllStandardError();
    }
    static void TearDownTestSuite() { delete dir_; dir_ = nullptr; }
    // A non-zero exit fails each test at once and prints what makedata wrote to standard error.
    void SetUp() override { ASSERT_EQ(exitCode_, 0) << output_.toStdString(); }

    // File takes a path relative to the built folder, such as "awards/iota.mdb".
    static QString File(const QString& name) { return folder_ + "/" + name; }

    static QTemporaryDir* dir_;
    static QString folder_;
    static int exitCode_;
    static QByteArray output_;
};
QTemporaryDir* MakeData::dir_ = nullptr;
QString MakeData::folder_;
// -1 stands for "never ran", so a suite whose setup stopped early cannot pass SetUp.
int MakeData::exitCode_ = -1;
QByteArray MakeData::output_;

}  // namespace

// The test checks that every schema has its database file, that the iota award database exists,
// that the HTML pages exist with their phrases, and that the ini has the exact lines.
TEST_F(MakeData, TheFolderHoldsEveryDatabaseAndAnIniNamingConfigAndLog) {
    for (const QString& schema : datafolder::Esquemas())
        EXPECT_TRUE(QFileInfo::exists(File(datafolder::FicheroDe(schema)))) << schema.toStdString();
    EXPECT_TRUE(QFileInfo::exists(File("awards/iota.mdb")));
    // Pexwin's start pages, English and Spanish.
    EXPECT_TRUE(QString::fromUtf8(testsupport::ReadFile(File("Pexwin.html"))).contains("spot service"));
    EXPECT_TRUE(QString::fromUtf8(testsupport::ReadFile(File("Pexwin_e.html"))).contains("servicio de spots"));
    // Bralto's help, under the names its language chooses.
    EXPECT_TRUE(QString::fromUtf8(testsupport::ReadFile(File("doruna.html"))).contains("Buscar un indicativo"));
    EXPECT_TRUE(QString::fromUtf8(testsupport::ReadFile(File("doruna_e.html"))).contains("Looking a callsign up"));

    // Skipping empty parts and joining with '|' compares the ini's lines exactly and in order,
    // ignoring blank lines and the final newline.
    const QStringList lines = QString::fromUtf8(testsupport::ReadFile(File("Doruna.ini"))).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.join('|').toStdString(), "[STARTUP]|LastOpenConfig=config.mdb|LastOpenLog=log.mdb");
    // A config.mdb.part left beside the finished database fails the test.
    EXPECT_FALSE(QFileInfo::exists(File("config.mdb.part")));
}

TEST_F(MakeData, EveryDatabaseIsInARollbackJournalSoItServesFromAFolderNoOneWrites) {
    // WAL would need side files beside a database even to read it.
    for (const QString& schema : datafolder::Esquemas()) {
        // Bytes 18 and 19 of a SQLite header are the file format's write and read versions. The
        // value 1 means the rollback journal, and 2 would mean WAL.
        const QByteArray header = testsupport::ReadFile(File(datafolder::FicheroDe(schema))).left(20);
        // The assertion stops the test before a file shorter than a header is indexed at 18 and
        // 19.
        ASSERT_EQ(header.size(), 20) << schema.toStdString();
        EXPECT_EQ(int(header[18]), 1) << schema.toStdString();
        EXPECT_EQ(int(header[19]), 1) << schema.toStdString();
    }
    // Leftover journal or WAL side files in the folder also fail the test, whatever database they
    // belong to.
    for (const QString& f : QDir(folder_).entryList(QDir::Files))
        EXPECT_FALSE(f.endsWith("-wal") || f.endsWith("-shm") || f.endsWith("-journal")) << f.toStdString();
}

TEST_F(MakeData, TheFieldsTheProgramsReadHaveTheirDeclaredTypes) {
    struct Case { const char* db; const char* table; const char* field; const char* type; };
    const Case cases[] = {
        {"config.mdb", "Configuracion", "Idioma", "SMALLINT"},
        {"config.mdb", "Configuracion", "FicIdioma", "TEXT"},
        {"config.mdb", "Configuracion", "BarrarCero", "BOOLEAN"},
        {"config.mdb", "Configuracion", "SenyalAcustica", "SMALLINT"},
        {"config.mdb", "Configuracion", "SacarAvCallb", "BOOLEAN"},
        {"config.mdb", "Configuracion", "CIDIndicativoFontColor", "INTEGER"},
        {"config.mdb", "Configuracion", "CIEDPaisYdImpr", "BOOLEAN"},
        {"config.mdb", "Configuracion", "CIEDAltoEtiqU", "SINGLE"},
        {"config.mdb", "Configuracion", "CIEDPapelU", "SMALLINT"},
        {"config.mdb", "Configuracion2", "EstBralto", "SMALLINT"},
        {"config.mdb", "Configuracion2", "WarnPexwin", "BOOLEAN"},
        {"config.mdb", "Configuracion2", "AltoPexwin", "SINGLE"},
        {"config.mdb", "Configuracion2", "LocatorPexwin", "SMALLINT"},
        {"config.mdb", "Configuracion2", "ServidorSpots", "TEXT"},
        {"config.mdb", "Configuracion2", "IndYoMismo", "TEXT"},
        {"config.mdb", "Version", "Numero", "DOUBLE"},
        {"config.mdb", "Bralto", "Puerto", "INTEGER"},
        {"config.mdb", "Bralto", "UsarProxy", "BOOLEAN"},
        {"config.mdb", "Bralto", "Ancho", "SINGLE"},
        {"config.mdb", "Bralto", "Activo", "BOOLEAN"},
        {"tablas.mdb", "Ingles", "Texto", "LONGTEXT"},
        {"tablas.mdb", "URL", "Nombre", "TEXT"},
        {"tablas.mdb", "Paises", "Codigo", "SMALLINT"},
        {"tablas.mdb", "Paises", "Latitud", "DOUBLE"},
        {"tablas.mdb", "Exceptions", "End", "DATETIME"},
        {"tablas.mdb", "CallBook", "FechAct", "DATETIME"},
        {"tablas.mdb", "TPEA", "TPEA_PRO", "TEXT"},
        {"log.mdb", "log", "FechaHora", "DATETIME"},
        {"log.mdb", "log", "Frecuencia", "DOUBLE"},
        {"log.mdb", "log", "SWL", "BOOLEAN"},
        {"log.mdb", "log", "CodDXCC", "SMALLINT"},
        {"log.mdb", "log", "EQSL_QSLRDATE", "DATETIME"},
        {"log.mdb", "log", "Diploma30", "TEXT"},
        {"log.mdb", "locators", "NroConfirmaciones", "INTEGER"},
        {"log.mdb", "EntidadesDxcc", "DXCC", "TEXT"},
        {"vhf.mdb", "vhf", "UpDate", "TEXT"},
        {"awards/iota.mdb", "References", "Description", "TEXT"},
        {"idioma.mdb", "Language", "Texto", "LONGTEXT"},
    };
    for (const Case& c : cases) {
        // Each case opens its own read-only connection, which closes at the end of the pass.
        Db db(File(c.db));
        EXPECT_EQ(db.Value("SELECT type FROM pragma_table_info(?) WHERE name = ?", {c.table, c.field}).toStdString(),
                  c.type) << c.db << " " << c.table << "." << c.field;
    }
}

TEST_F(MakeData, EveryColumnIsDeclaredWithAFieldTypeOfTheEngine) {
    // A misspelt type would fall back to SQLite's affinity rules and to the wrong field type.
    const QSet<QString> known = {"BOOLEAN", "BYTE", "SMALLINT", "INTEGER", "CURRENCY", "SINGLE", "DOUBLE",
                                 "DATETIME", "TEXT", "LONGTEXT", "LONGBINARY"};
    // Every table of every schema is checked. A database with no tables fails outright, so the
    // loop cannot pass on nothing.
    for (const QString& schema : datafolder::Esquemas()) {
        Db db(File(datafolder::FicheroDe(schema)));
        const QStringList tables = db.Tables();
        EXPECT_FALSE(tables.isEmpty()) << schema.toStdString();
        for (const QString& table : tables)
            for (const auto& row : db.Rows("SELECT name, type FROM pragma_table_info(?)", {table}))
                EXPECT_TRUE(known.contains(row[1]))
                    << schema.toStdString() << " " << table.toStdString() << "." << row[0].toStdString() << " " << row[1].toStdString();
    }
}

TEST_F(MakeData, EveryTextKeyHasItsTextInTheThreeLanguages) {
    // textos.tsv is read from the data dir itself, so the three text tables are compared with the
    // source file cell by cell.
    const auto rows = ReadTsv(datafolder::DataDir() + "/textos.tsv");
    // More than 100 rows are required, so an empty or cut-short file cannot pass.
    ASSERT_GT(rows.size(), 100u);
    EXPECT_EQ(rows[0], (QStringList{"Nombre", "Espanyol", "Ingles", "Catalan"}));
    Db db(File("tablas.mdb"));
    const char* tables[] = {"Espanyol", "Ingles", "Catalan"};
    // Indexing starts at 1 to skip the header; the message prints i + 1 because file lines count
    // from 1.
    for (size_t i = 1; i < rows.size(); ++i) {
        // The assertion stops the test on a short row before rows[i][3] is read.
        ASSERT_EQ(rows[i].size(), 4) << "line " << i + 1;
        for (int l = 0; l < 3; ++l) {
            // The table name is put in with arg() because SQL cannot bind an identifier; the key
            // is bound as a parameter.
            const QString text = db.Value(QStringLiteral("SELECT Texto FROM %1 WHERE Nombre = ?").arg(tables[l]), {rows[i][0]});
            EXPECT_FALSE(text.isEmpty()) << tables[l] << " " << rows[i][0].toStdString();
            EXPECT_EQ(text.toStdString(), rows[i][l + 1].toStdString());
        }
    }
    EXPECT_EQ(db.Value("SELECT Texto FROM Ingles WHERE Nombre = 'BRTWPrincipal'"), "Bralto");
    EXPECT_EQ(db.Value("SELECT Texto FROM Catalan WHERE Nombre = 'Buscando'"), "Cercant");
    // A text that reads as a number stays as written (text affinity of the Memo column).
    EXPECT_EQ(db.Value("SELECT typeof(Texto) FROM Espanyol WHERE Nombre = 'FRN:'"), "text");
}

TEST_F(MakeData, UrlTemplatesAreWebAddressesWithTheirPlaceholders) {
    Db db(File("tablas.mdb"));
    const auto urls = db.Rows("SELECT Nombre, Texto FROM URL");
    // There is one URL row for each line of urls.tsv after its header.
    EXPECT_EQ(urls.size(), ReadTsv(datafolder::DataDir() + "/urls.tsv").size() - 1);
    for (const auto& u : urls) EXPECT_TRUE(u[1].startsWith("https://")) << u[0].toStdString();

    // Each template must contain each of its placeholders, which are filled in when the URL is
    // used.
    struct Case { const char* key; QStringList placeholders; };
    const Case cases[] = {
        {"UrlSesQrzNew", {"%%username%%", "%%password%%"}},
        {"UrlQrzLookUpNew", {"%%sessionkey%%", "%%callsign%%"}},
        {"UrlQrzBioNew", {"%%sessionkey%%", "%%callsign%%"}},
    };
    for (const Case& c : cases) {
        const QString t = db.Value("SELECT Texto FROM URL WHERE Nombre = ?", {c.key});
        for (const QString& p : c.placeholders) EXPECT_TRUE(t.contains(p)) << c.key << " " << p.toStdString();
    }
    // The map button appends "&Loc=" and the locator: the template ends inside a query.
    for (const char* key : {"URL_GMAPS_E", "URL_GMAPS_I"})
        EXPECT_TRUE(db.Value("SELECT Texto FROM URL WHERE Nombre = ?", {key}).contains('?')) << key;
}

// Each settings table must hold exactly one record; COUNT(*) is compared as the text "1".
TEST_F(MakeData, SettingsTablesHoldOneRecordThatTheProgramsCanRead) {
    Db db(File("config.mdb"));
    for (const char* t : {"Configuracion", "Configuracion2", "Version", "Bralto"})
        EXPECT_EQ(db.Value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)), "1") << t;
    EXPECT_EQ(db.Value("SELECT Idioma FROM Configuracion"), "2");
    // The version must be at least 3.1451; it is compared as a number, not as text.
    EXPECT_GE(db.Value("SELECT Numero FROM Version").toDouble(), 3.1451);

    // The print dialogs read their format by position: 55 fields for the envelope, 56 for labels.
    for (const QString prefix : {"CID", "CIED"}) {
        // The field list is built in the order the dialogs read it: 6 head fields, then 6 lines of
        // 8 attributes each (48), then 1 field for CID or 2 for CIED. That gives 6 + 48 + 1 = 55
        // and 6 + 48 + 2 = 56.
        QStringList fields = {"IndicativoPrincipal", "Nombre", "DirSecLinea1", "DirSecLinea2", "DirSecLinea3", "DirSecPais"};
        for (const char* line : {"Indicativo", "Nombre", "Linea1", "Linea2", "Linea3", "Pais"})
            for (const char* a : {"YdImpr", "FontName", "FontSize", "FontBold", "FontItalic", "FontUnderline", "FontStrikethru", "FontColor"})
                fields << prefix + line + a;
        fields << (prefix == "CID" ? QStringList{"CIDOrientacion"} : QStringList{"CIEDTipoEtiq", "CIEDUltimaLinea"});
        const auto rows = db.Rows("SELECT " + fields.join(',') + " FROM Configuracion");
        ASSERT_EQ(rows.size(), 1u) << prefix.toStdString();
        ASSERT_EQ(rows[0].size(), prefix == "CID" ? 55 : 56);
        // A NULL in any of these positions fails, naming the field, because Rows keeps NULL as a
        // null QString.
        for (int i = 0; i < rows[0].size(); ++i) EXPECT_FALSE(rows[0][i].isNull()) << fields[i].toStdString();
    }
    const auto sheet = db.Rows("SELECT CIEDMargenIzqU, CIEDMargenSupU, CIEDNroEtiqHU, CIEDNroEtiqVU, CIEDAltoEtiqU,"
                               " CIEDAnchoEtiqU, CIEDSepHU, CIEDSepVU, CIEDPapContinuoU, CIEDPapelU FROM Configuracion");
    ASSERT_EQ(sheet.size(), 1u);
    // Index 2 is CIEDNroEtiqHU; at least one label across the sheet is required.
    EXPECT_GE(sheet[0][2].toInt(), 1);

    // Paths that depend on the folder point into it.
    const QString folder = QFileInfo(folder_).absoluteFilePath();
    // The stored paths are absolute, built from the folder's absolute path, so they hold wherever
    // the programs are started from.
    EXPECT_EQ(db.Value("SELECT FicIdioma FROM Configuracion"), folder + "/idioma.mdb");
    EXPECT_EQ(db.Value("SELECT DriveCD FROM Bralto"), folder + "/callbooks/rac");
    EXPECT_TRUE(QFileInfo(folder + "/callbooks/rac/DATA").isDir());
    // The language file named in the config is a database of its own, with its own Language table.
    EXPECT_EQ(Db(folder + "/idioma.mdb").Value("SELECT Texto FROM Language WHERE Nombre = 'Buscando'"), "Recherche");
}

TEST_F(MakeData, SampleDataIsConsistentWithTheReferenceTables) {
    Db log(File("log.mdb"));
    Db tablas(File("tablas.mdb"));
    // The QSOs are sorted by FechaHora; the loop checks each one against the reference tables.
    const auto qsos = log.Rows("SELECT FechaHora, HoraFin, Estacion, CodDXCC FROM log ORDER BY FechaHora");
    EXPECT_GE(qsos.size(), 12u);
    // The pattern is "YYYY-MM-DD hh:mm:ss", a fixed width, so text order matches time order.
    const QRegularExpression date("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$");
    // The rebuild resolves a code above the highest one of table DXCC again.
    const int maxCodigo = tablas.Value("SELECT MAX(Codigo) FROM DXCC").toInt();
    for (const auto& q : qsos) {
        EXPECT_TRUE(date.match(q[0]).hasMatch()) << q[0].toStdString();
        // HoraFin is compared with FechaHora as text. This orders like time only when both use the
        // fixed-width layout checked above.
        EXPECT_GE(q[1], q[0]) << q[2].toStdString();
        EXPECT_LE(q[3].toInt(), maxCodigo) << q[2].toStdString();
        // Each code must name exactly one DXCC row: a code that is missing or listed twice fails.
        EXPECT_EQ(tablas.Value("SELECT COUNT(*) FROM DXCC WHERE Codigo = ?", {q[3]}), "1") << q[2].toStdString();
    }
    EXPECT_GT(log.Value("SELECT COUNT(*) FROM locators").toInt(), 0);
    EXPECT_GT(log.Value("SELECT COUNT(*) FROM EntidadesDxcc").toInt(), 0);
    EXPECT_GT(tablas.Value("SELECT COUNT(*) FROM Paises WHERE Indicat LIKE 'E%'").toInt(), 0);
    EXPECT_GT(tablas.Value("SELECT COUNT(*) FROM Exceptions").toInt(), 0);
    // Two keyword names are written quoted.
    EXPECT_EQ(Db(File("awards/iota.mdb")).Value("SELECT Description FROM [References] WHERE Code = 'EU-004'"), "Baleares");
    EXPECT_EQ(Db(File("vhf.mdb")).Value("SELECT [UpDate] FROM vhf WHERE Call = 'EA4ABC'"), "05/2023");
}

TEST_F(MakeData, EveryTextColumnAndTheIndexesOnItCompareWithoutRegardToCase) {
    // As the old engine did: "kh6xyz" is KH6XYZ in "=", LIKE, ORDER BY and in each index.
    for (const QString& schema : datafolder::Esquemas()) {
        Db db(File(datafolder::FicheroDe(schema)));
        // The set collects "table.column" keys of text columns, so the index check below can pick
        // out the keys that are text.
        QSet<QString> texts;  // "table.column"
        for (const QString& table : db.Tables())
            for (const auto& row : db.Rows("SELECT name, type FROM pragma_table_info(?)", {table}))
                if (row[1] == "TEXT" || row[1] == "LONGTEXT") {
                    texts.insert(table + "." + row[0]);
                    EXPECT_EQ(db.Collation(table, row[0]), "NOCASE")
                        << schema.toStdString() << " " << table.toStdString() << "." << row[0].toStdString();
                }
        for (const auto& index : db.Rows("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index'"))
            for (const auto& key : db.Rows("SELECT name, coll FROM pragma_index_xinfo(?) WHERE key = 1", {index[0]}))
                if (texts.contains(index[1] + "." + key[0])) {
                    EXPECT_EQ(key[1], "NOCASE") << schema.toStdString() << " " << index[0].toStdString();
                }
    }
}

TEST_F(MakeData, TheQueriesOfThePollAndTheLookupsUseAnIndex) {
    // params defaults to empty, so cases written with literals bind nothing.
    struct Case { const char* db; const char* sql; const char* index; QStringList params = {}; };
    // Table names differ in case, as in Log and log, because SQLite matches names without regard
    // to case; each case still has to reach the index named.
    const Case cases[] = {
        // The lookups as the programs write them, with their parameters bound.
        {"tablas.mdb", "SELECT Texto FROM Espanyol WHERE Nombre = ?", "EspanyolNombre", {"Atencion"}},
        {"tablas.mdb", "SELECT Texto FROM URL WHERE Nombre = ?", "URLNombre", {"URL_GMAPS_E"}},
        {"idioma.mdb", "SELECT Texto FROM Language WHERE Nombre = ?", "LanguageNombre", {"Atencion"}},
        {"tablas.mdb",
         "SELECT Indicat, Equiv, DXCC, CQ, Contin, Latitud, Longitud, ITU, NomArea, Codigo FROM Paises "
         "WHERE Indicat LIKE ? ESCAPE '\\' ORDER BY rowid", "PaisesIndicat", {"E%"}},
        {"tablas.mdb", "SELECT Indicat, NomArea FROM Paises WHERE DXCC = ? ORDER BY rowid", "PaisesDXCC", {"EA"}},
        {"tablas.mdb", "SELECT CQ FROM Paises WHERE Codigo = ? LIMIT 1", "PaisesCodigo", {"281"}},
        {"tablas.mdb",
         "SELECT DXCC, CQZ, Cont, Lat, Lon FROM Exceptions WHERE Call = ? AND "
         "(\"End\" IS NULL OR \"End\" = '' OR \"End\" > ?) ORDER BY \"End\" DESC LIMIT 1", "ExceptionsCall",
         {"EF8R", "2024-01-01 00:00:00"}},
        {"tablas.mdb", "SELECT locator, FechAct FROM CallBook WHERE indicativo = ? LIMIT 1", "CallBookIndicativo",
         {"KH6ABC"}},
        {"vhf.mdb", "SELECT Locator, \"UpDate\" FROM vhf WHERE Call = ? LIMIT 1", "vhfCall", {"EA4ABC"}},
        {"log.mdb",
         "SELECT Locator FROM log WHERE Estacion = ? AND Locator IS NOT NULL AND Locator <> '' "
         "ORDER BY FechaHora DESC LIMIT 1", "logEstacion", {"EA4ABC"}},
        {"log.mdb", "SELECT * FROM EntidadesDxcc WHERE Banda = ? AND DXCC = ? AND TipoPropa = ? AND Modo = ?",
         "EntidadesDxccClave", {"20m", "230", "T", "CW"}},
        {"direcc.mdb", "SELECT * FROM direcc WHERE Indicativo = ?", "direccIndicativo", {"DL1ABC"}},
        {"awards/iota.mdb", "SELECT Description FROM \"References\" WHERE Code = ?", "ReferencesCode", {"EU-004"}},
        {"log.mdb", "SELECT FechaHora FROM Log ORDER BY FechaHora DESC", "logFechaHora"},
        {"log.mdb",
         "SELECT FechaHora,HoraFin,Estacion,Frecuencia,TipoPropa,Locator,Observacio,IndUsado,MiLocator,Completado,"
         "FrecDown,Modo FROM Log ORDER BY FechaHora DESC;", "logFechaHora"},
        {"log.mdb", "SELECT Locator FROM log WHERE Estacion = 'EA4ABC' ORDER BY FechaHora DESC", "log"},
        {"tablas.mdb", "SELECT Texto FROM Ingles WHERE Nombre = 'Buscando'", "InglesNombre"},
        {"tablas.mdb", "SELECT * FROM Paises WHERE Indicat LIKE 'E%'", "PaisesIndicat"},
        {"tablas.mdb", "SELECT * FROM Exceptions WHERE Call = 'EF8R' ORDER BY End DESC", "ExceptionsCall"},
        {"tablas.mdb", "SELECT TPEA_LOC, TPEA_PRO FROM TPEA WHERE TPEA_LOC >= 'JN11CJ'", "TPEALoc"},
        {"log.mdb", "SELECT * FROM locators WHERE Banda = '20m' AND Locator = 'JO62' AND TipoPropa = 'T'", "locatorsClave"},
    };
    for (const Case& c : cases) {
        Db db(File(c.db));
        QString plan;
        // The last column of each plan row is its detail text, such as "SEARCH Paises USING INDEX
        // PaisesIndicat (...)". The rows are joined so one substring search covers the whole plan.
        for (const auto& row : db.Rows(QStringLiteral("EXPLAIN QUERY PLAN ") + c.sql, c.params)) plan += row.last() + "\n";
        // "INDEX name" appears in both SEARCH and SCAN ... USING INDEX, so an ORDER BY served by
        // walking an index passes too. The match is a substring, so the name "log" is met by any
        // index whose name begins with it.
        EXPECT_TRUE(plan.contains("INDEX " + QString(c.index))) << c.sql << "\n" << plan.toStdString();
    }
}

// An existing database file makes folder creation throw. The file stays byte for byte as it was,
// and nothing else is created beside it.
TEST(MakeDataFolder, AFolderAlreadyHoldingADatabaseIsLeftAsItIs) {
    TempDir dir;
    testsupport::WriteFile(dir.file("log.mdb"), "the user's log");
    EXPECT_THROW(datafolder::CreaCarpetaPrograma(dir.path()), datafolder::Error);
    EXPECT_EQ(testsupport::ReadFile(dir.file("log.mdb")), "the user's log");
    // The folder must hold only the user's file afterwards: no ini, no other database, no partial
    // file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"log.mdb"});
    EXPECT_THROW(datafolder::CreaBaseDatos(dir.file("log.mdb"), "log"), datafolder::Error);
    EXPECT_EQ(testsupport::ReadFile(dir.file("log.mdb")), "the user's log");
}

// A link holding a name the folder gets counts as a file there, even when it names
// nothing: nothing is written where it points and the link stays.
TEST(MakeDataFolder, ALinkAtANameOfTheFolderIsLeftAsItIsAndNotFollowed) {
    // Each name is tried with a link to an existing file and with a link to nothing.
    for (const char* nombre : {"Doruna.ini", "log.mdb", "Pexwin.html"}) {
        for (bool apuntaAAlgo : {true, false}) {
            SCOPED_TRACE(std::string(nombre) + (apuntaAAlgo ? " to a file" : " to nothing"));
            TempDir dir, fuera;
            const QString objetivo = fuera.file("importante");
            if (apuntaAAlgo) testsupport::WriteFile(objetivo, "lo que importa");
            // On Unix, QFile::link makes a symbolic link at the folder's name.
            ASSERT_TRUE(QFile::link(objetivo, dir.file(nombre)));
            EXPECT_THROW(datafolder::CreaCarpetaPrograma(dir.path()), datafolder::Error);
            EXPECT_TRUE(QFileInfo(dir.file(nombre)).isSymLink());
            // When the link pointed to nothing, its target must still not exist, so nothing was
            // created through the link.
            EXPECT_EQ(QFileInfo::exists(objetivo), apuntaAAlgo);
            if (apuntaAAlgo) EXPECT_EQ(testsupport::ReadFile(objetivo), "lo que importa");
            // QDir::System is added so that a link to nothing is listed as well.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                      QStringList{nombre});
        }
    }
    TempDir dir, fuera;
    ASSERT_TRUE(QFile::link(fuera.file("nada"), dir.file("log.mdb")));
    // CreaBaseDatos alone must refuse the same dangling link and create nothing where it points.
    EXPECT_THROW(datafolder::CreaBaseDatos(dir.file("log.mdb"), "log"), datafolder::Error);
    EXPECT_FALSE(QFileInfo::exists(fuera.file("nada")));
}

TEST(MakeDataFolder, ASchemaOnlyDatabaseHasTheTablesAndNoRows) {
    TempDir dir;
    // SoloEsquema creates every table of the schema but fills none.
    datafolder::CreaBaseDatos(dir.file("t.mdb"), "tablas", datafolder::Contenido::SoloEsquema);
    Db db(dir.file("t.mdb"));
    EXPECT_TRUE(db.Tables().contains("Paises"));
    EXPECT_EQ(db.Value("SELECT COUNT(*) FROM Ingles"), "0");
    // An unknown schema name throws before any file is created.
    EXPECT_THROW(datafolder::CreaBaseDatos(dir.file("x.mdb"), "nosuch"), datafolder::Error);
    EXPECT_FALSE(QFileInfo::exists(dir.file("x.mdb")));
}

TEST(MakeDataFolder, BrokenDataFilesGiveAnErrorNamingTheFileAndLeaveNoDatabase) {
    struct Case { const char* file; QByteArray content; const char* schema; const char* message; };
    const Case cases[] = {
        {"textos.tsv", "Nombre\tEspanyol\tIngles\tCatalan\nBuscando\tBuscando\tSearching\n", "tablas", "textos.tsv:2"},
        {"textos.tsv", "Nombre\tEspanyol\tIngles\tCatalan\nA\ta\tb\tc\nA\ta\tb\tc\n", "tablas", "textos.tsv:3"},
        // Keys compare without regard to case, as every text of the databases does.
        {"urls.tsv", "Nombre\tTexto\nUrl_A\thttps://a.example\nURL_A\thttps://b.example\n", "tablas", "urls.tsv:3"},
        {"textos.tsv", "Key\tText\n", "tablas", "textos.tsv:1"},
        {"urls.tsv", "Nombre\tTexto\nUrlQrzBioNew\t\n", "tablas", "urls.tsv:2"},
        {"seed/log.sql", "INSERT INTO log (NoSuchField) VALUES (1);", "log", "seed/log.sql"},
        {"vhf.sql", "CREATE TABLE vhf (Call TEXT,", "vhf", "vhf.sql"},
    };
    for (const Case& c : cases) {
        TempDir data;
        // The whole data dir is copied, then one file is overwritten, so each case breaks exactly
        // one file.
        CopyTree(datafolder::DataDir(), data.path());
        testsupport::WriteFile(data.file(c.file), c.content);
        // The builder reads from the copy for this pass only; the destructor restores the variable
        // before the next case.
        EnvVar env("DORUNA_DATA_DIR", data.path());
        TempDir out;
        try {
            datafolder::CreaBaseDatos(out.file("db.mdb"), c.schema);
            ADD_FAILURE() << c.file << ": no error";
        } catch (const datafolder::Error& e) {
            // The message must contain the file name and, for the TSV cases, its line, as in
            // "textos.tsv:3".
            EXPECT_TRUE(QString(e.what()).contains(c.message)) << e.what();
        }
        // A failed build must leave the output folder empty, with no partial database.
        EXPECT_TRUE(QDir(out.path()).isEmpty()) << c.file;
    }
    // A missing data file is named too.
    TempDir empty;
    // With an empty data dir, every data file is missing.
    EnvVar env("DORUNA_DATA_DIR", empty.path());
    TempDir out;
    try {
        datafolder::CreaCarpetaPrograma(out.path());
        ADD_FAILURE() << "no error";
    } catch (const datafolder::Error& e) {
        // The error must name config.sql, the data file that is missing.
        EXPECT_TRUE(QString(e.what()).contains("config.sql")) << e.what();
    }
    // Neither the config database nor the ini may be left behind after the failure.
    EXPECT_FALSE(QFileInfo::exists(out.file("config.mdb")));
    EXPECT_FALSE(QFileInfo::exists(out.file("Doruna.ini")));
}
