// Repairing a damaged log by salvage. What is saved is checked against two independent
// readings: the rows that SQLite's own program dumps from the damaged file (the floor),
// and the rows that lay on the pages left sound, as an undamaged copy of the file holds them.
#include "platform/db_repair.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <csignal>
#include <map>
#include <random>
#include <set>
#include <sys/stat.h>

using namespace dao;
using testsupport::TempDir;

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QString Esquema() { return QString::fromUtf8(testsupport::ReadFile(testsupport::SourceDir() + "/data/log.sql")); }

// Runs statements with SQLite alone; the first column of each row, as text.
QStringList Sqlite(const QString& path, const QString& sql) {
    sqlite3* db = nullptr;
    QStringList rows;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const QByteArray text = sql.toUtf8();
    const char* rest = text.constData();
    while (rest && *rest) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, rest, -1, &st, &rest) != SQLITE_OK) {
            rows << "error: " + QString::fromUtf8(sqlite3_errmsg(db));
            break;
        }
        while (st && sqlite3_step(st) == SQLITE_ROW) rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

// A log of the project's schema: QSOs with a text of their own each, a few of them with
// notes longer than a page.
QString Log(const QString& path, int qsos, const char* modo = "delete") {
    Sqlite(path, QString("PRAGMA journal_mode=%1;").arg(modo) + Esquema());
    Sqlite(path, QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                         "INSERT INTO log (FechaHora, Estacion, Frecuencia, Modo, Locator, Observacio, CodDXCC) "
                         "SELECT printf('2020-%02d-%02d %02d:%02d:00', 1 + i % 12, 1 + i % 28, i % 24, i % 60), "
                         "'EA' || (i % 10) || 'X' || i, 14.2 + i / 1000.0, 'SSB', 'JN11', "
                         "CASE WHEN i % 997 = 3 THEN 'nota ' || i || hex(randomblob(4000)) ELSE 'nota ' || i END, "
                         "i % 300 FROM n;")
               .arg(qsos));
    Sqlite(path, "INSERT INTO locators (Banda, Locator, TipoPropa) VALUES ('20M', 'JN11', 'T');");
    return path;
}

// Every QSO by rowid, each of its fields quoted as SQLite writes them.
std::map<qint64, QString> Qsos(const QString& path) {
    QStringList campos;
    for (const QString& c : Sqlite(path, "SELECT name FROM pragma_table_info('log')")) campos << "quote(\"" + c + "\")";
    std::map<qint64, QString> qsos;
    for (const QString& fila : Sqlite(path, "SELECT rowid || '|' || " + campos.join(" || '|' || ") + " FROM log"))
        qsos.emplace(fila.section('|', 0, 0).toLongLong(), fila.section('|', 1));
    return qsos;
}

// What the sqlite3 program dumps of the log's rows.
std::set<QString> Dump(const QString& path) {
    QProcess p;
    p.start("sqlite3", {path, ".dump log"});
    EXPECT_TRUE(p.waitForFinished(60000));
    std::set<QString> filas;
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split('\n'))
        if (l.startsWith("INSERT INTO log VALUES")) filas.insert(l);
    return filas;
}

void Rompe(const QString& path, qint64 pagina) { testsupport::TearPage(path, pagina); }

// Tears the offset-th leaf of the log's table: the QSOs it held.
std::function<long(const QString&)> RompeHoja(int offset) {
    return [offset](const QString& p) {
        const testsupport::Leaf hoja = testsupport::LeafPage(p, "log", offset);
        Rompe(p, hoja.page);
        return hoja.rows;
    };
}

ino_t Inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QStringList Copias(const QString& carpeta) {
    QStringList copias = QDir(carpeta).entryList({"log.mdb.damaged-*"}, QDir::Files);
    copias.removeIf([](const QString& n) { return n.endsWith("-wal") || n.endsWith("-journal"); });
    return copias;
}

qint64 Pagina(const QString& path, const QString& consulta) { return Sqlite(path, consulta).value(0).toLongLong(); }

struct Danyo {
    const char* nombre;
    const char* modo;
    // Damages the file; the QSOs of the pages it destroyed, by the sound file's own account.
    std::function<long(const QString& path)> rompe;
    bool reemplazado;  // the file cannot be written as a database: it is replaced
};

const Danyo kDanyos[] = {
    {"a leaf of the log's table", "delete", RompeHoja(40), false},
    {"a leaf of the log's table, in a write-ahead log", "wal", RompeHoja(70), false},
    {"the root of the log's table", "delete",
     [](const QString& p) {
         Rompe(p, Pagina(p, "SELECT rootpage FROM sqlite_master WHERE name = 'log'"));
         return 0L;
     },
     false},
    {"a page of an index", "delete",
     [](const QString& p) {
         Rompe(p, Pagina(p, "SELECT pageno FROM dbstat WHERE name = 'logEstacion' AND pagetype = 'leaf' "
                            "ORDER BY pageno LIMIT 1 OFFSET 3"));
         return 0L;
     },
     false},
    {"the schema page", "delete",
     [](const QString& p) {
         Rompe(p, 1);
         return 0L;
     },
     true},
    {"a file cut short", "delete",
     [](const QString& p) {
         const qint64 tamanyo = QFileInfo(p).size() * 6 / 10 + 1000;
         const long perdidos = Sqlite(p, QString("SELECT total(ncell) FROM dbstat WHERE name = 'log' AND "
                                                 "pagetype = 'leaf' AND pageno > %1").arg(tamanyo / 4096)).value(0).toDouble();
         EXPECT_TRUE(QFile::resize(p, tamanyo));
         return perdidos;
     },
     false},
};

}  // namespace

// Each damage, repaired: every QSO that SQLite's own dump reads is there, and every QSO
// of a sound page, each as it was; the damaged bytes are kept beside the file.
TEST(DbRepair, EveryQsoOfASoundPageIsSavedAndTheDamagedFileIsKeptBesideIt) {
    for (const Danyo& d : kDanyos) {
        SCOPED_TRACE(d.nombre);
        TempDir dir;
        const QString path = Log(dir.file("log.mdb"), 4000, d.modo);
        const std::map<qint64, QString> antes = Qsos(path);
        ASSERT_EQ(antes.size(), 4000u);
        const std::set<QString> todas = Dump(path);
        const long perdidos = d.rompe(path);
        const QByteArray danyado = testsupport::ReadFile(path);
        // What SQLite reads in the zeros it puts after a file's end is no row of the log.
        std::set<QString> suelo;
        for (const QString& fila : Dump(path))
            if (todas.count(fila)) suelo.insert(fila);
        ASSERT_TRUE(IsDamaged(path));
        const ino_t inode = Inode(path);

        const RepairReport r = RepairInPlace(path, Esquema());

        EXPECT_TRUE(r.repaired);
        EXPECT_EQ(r.replaced, d.reemplazado);
        if (!d.reemplazado) {
            EXPECT_EQ(Inode(path), inode) << "written in place";
        }
        EXPECT_FALSE(IsDamaged(path));
        EXPECT_EQ(Sqlite(path, "PRAGMA integrity_check"), QStringList{"ok"});
        const std::map<qint64, QString> despues = Qsos(path);
        EXPECT_GE(long(despues.size()), 4000 - perdidos);
        for (const auto& [fila, qso] : despues) {
            ASSERT_TRUE(antes.count(fila)) << fila;
            EXPECT_EQ(qso, antes.at(fila)) << fila;
        }
        const std::set<QString> salvado = Dump(path);
        EXPECT_TRUE(std::includes(salvado.begin(), salvado.end(), suelo.begin(), suelo.end()))
            << "of " << suelo.size() << " dumped rows";
        // The schema and the indexes are the log's, the table of statistics too.
        EXPECT_EQ(Sqlite(path, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'log%'"),
                  QStringList{"2"});
        EXPECT_EQ(Sqlite(path, "SELECT count(*) FROM locators"), QStringList{"1"});
        const auto log = std::find_if(r.tables.begin(), r.tables.end(), [](const auto& t) { return t.name == "log"; });
        ASSERT_NE(log, r.tables.end());
        EXPECT_EQ(log->rows, long(despues.size()));

        const QStringList copias = Copias(dir.path());
        ASSERT_EQ(copias.size(), 1) << copias.join(' ').toStdString();
        EXPECT_EQ(dir.file(copias[0]), r.copy);
        EXPECT_TRUE(testsupport::ReadFile(r.copy) == danyado) << "the copy holds the damaged bytes";
    }
}

// A crash left the newest QSOs in the write-ahead log only: they are read through it, past
// a torn page of the file, and the damaged file's log is kept with its copy.
TEST(DbRepair, RowsThatOnlyTheWriteAheadLogHoldsAreSavedAndTheLogIsKeptWithTheCopy) {
    TempDir dir;
    const QString vivo = Log(dir.file("vivo.mdb"), 4000, "wal");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(vivo).constData(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                     "WHERE i < 500) INSERT INTO log (Estacion, Observacio) SELECT 'WAL' || i, 'nueva ' || i FROM n;",
                 nullptr, nullptr, nullptr);
    // The files as the crash leaves them, the connection still open.
    const QString path = dir.file("log.mdb");
    ASSERT_TRUE(QFile::copy(vivo, path));
    ASSERT_TRUE(QFile::copy(vivo + "-wal", path + "-wal"));
    const std::map<qint64, QString> antes = Qsos(vivo);
    sqlite3_close(db);
    ASSERT_EQ(antes.size(), 4500u);
    const qint64 n = Pagina(vivo, "SELECT pageno FROM dbstat WHERE name = 'log' AND pagetype = 'leaf' "
                                  "ORDER BY pageno LIMIT 1 OFFSET 40");
    const long perdidos = Sqlite(vivo, QString("SELECT ncell FROM dbstat WHERE pageno = %1").arg(n)).value(0).toLong();
    Rompe(path, n);
    const QByteArray fichero = testsupport::ReadFile(path), wal = testsupport::ReadFile(path + "-wal");

    const RepairReport r = RepairInPlace(path, Esquema());

    ASSERT_TRUE(r.repaired);
    const std::map<qint64, QString> despues = Qsos(path);
    EXPECT_EQ(long(despues.size()), 4500 - perdidos);
    for (const auto& [fila, qso] : despues) EXPECT_EQ(qso, antes.at(fila)) << fila;
    EXPECT_TRUE(testsupport::ReadFile(r.copy) == fichero);
    EXPECT_TRUE(testsupport::ReadFile(r.copy + "-wal") == wal);
}

// A program of ours that holds the file exclusively keeps the repair out: the file as it was.
TEST(DbRepair, AFileHeldExclusivelyIsInUseAndLeftAsItWas) {
    TempDir dir;
    const QString path = Log(dir.file("log.mdb"), 2000);
    RompeHoja(10)(path);
    const QByteArray danyado = testsupport::ReadFile(path);
    testsupport::Helper holder("dbholder", {path, "exclusive"});
    ASSERT_EQ(holder.WaitReady(), "ready");
    int numero = 0;
    try {
        RepairInPlace(path, Esquema());
    } catch (const DaoError& e) {
        numero = e.Number;
    }
    EXPECT_EQ(numero, ErrAlreadyOpen);
    EXPECT_TRUE(testsupport::ReadFile(path) == danyado);
    EXPECT_TRUE(Copias(dir.path()).isEmpty());
    holder.Stop();
    EXPECT_TRUE(RepairInPlace(path, Esquema()).repaired);
}

TEST(DbRepair, ASoundFileIsNotDamagedAndAFileOfNoReadableContentIsLeftAsItWas) {
    TempDir dir;
    const QString sano = Log(dir.file("log.mdb"), 200);
    const QByteArray bytes = testsupport::ReadFile(sano);
    EXPECT_FALSE(IsDamaged(sano));
    EXPECT_TRUE(testsupport::ReadFile(sano) == bytes);
    EXPECT_FALSE(IsDamaged(dir.file("missing.mdb")));

    QByteArray ruido(64 * 1024, '\0');
    QRandomGenerator semilla(7);
    for (char& c : ruido) c = char(semilla.bounded(256));
    const QByteArray cabecera("SQLite format 3\0", 16);
    for (const QByteArray& contenido : {ruido, cabecera + ruido}) {
        const QString path = dir.file("ruido.mdb");
        testsupport::WriteFile(path, contenido);
        EXPECT_TRUE(IsDamaged(path));
        const RepairReport r = RepairInPlace(path, Esquema());
        EXPECT_FALSE(r.repaired);
        EXPECT_TRUE(r.copy.isEmpty());
        EXPECT_TRUE(testsupport::ReadFile(path) == contenido);
        EXPECT_TRUE(QDir(dir.path()).entryList({"ruido.mdb.*"}).isEmpty());
    }
}

// Repairs killed at random moments of a whole repair's time: after each the file is the
// damaged one or the repaired one, and every copy kept holds the damaged bytes. A last
// repair left to run then ends the work.
TEST(DbRepair, AKilledRepairLeavesTheDamagedFileOrTheRepairedOneAndTheCopy) {
    std::mt19937 azar(29);
    for (const bool pagina1 : {false, true}) {
        SCOPED_TRACE(pagina1 ? "the schema page" : "a leaf");
        TempDir dir;
        const QString path = Log(dir.file("log.mdb"), 30000);
        const qint64 n = pagina1 ? 1 : Pagina(path, "SELECT pageno FROM dbstat WHERE name = 'log' AND "
                                                    "pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET 200");
        const long perdidos = pagina1 ? 0 : Sqlite(path, QString("SELECT ncell FROM dbstat WHERE pageno = %1").arg(n)).value(0).toLong();
        Rompe(path, n);
        const QByteArray danyado = testsupport::ReadFile(path);
        const QString ficheroEsquema = dir.file("log.sql");
        testsupport::WriteFile(ficheroEsquema, Esquema().toUtf8());
        const QStringList reparar{"--repair", path, ficheroEsquema};

        // How long a whole repair takes on this machine now, on a copy.
        const QString prueba = dir.file("prueba.mdb");
        ASSERT_TRUE(QFile::copy(path, prueba));
        QElapsedTimer reloj;
        {
            testsupport::Helper entera("dbcompact", {"--repair", prueba, ficheroEsquema});
            ASSERT_EQ(entera.WaitReady(), "repairing");
            reloj.start();
            ASSERT_TRUE(entera.process().waitForFinished(60000));
        }
        const qint64 duracion = std::max<qint64>(reloj.nsecsElapsed() / 1000, 1);

        int matados = 0;
        bool reparado = false;
        for (int ronda = 0; ronda <= 12 && !reparado; ++ronda) {
            testsupport::Helper reparacion("dbcompact", reparar);
            ASSERT_EQ(reparacion.WaitReady(), "repairing");
            if (ronda < 12) {
                // From the first moments on, to the whole time.
                QThread::usleep(azar() % std::max<qint64>(duracion * (ronda + 1) / 12, 1));
                ::kill(reparacion.process().processId(), SIGKILL);
            }
            ASSERT_TRUE(reparacion.process().waitForFinished(60000));
            if (!reparacion.process().readAll().contains("done")) ++matados;
            reparado = !IsDamaged(path);
            if (reparado)
                EXPECT_EQ(Sqlite(path, "SELECT count(*) FROM log"), QStringList{QString::number(30000 - perdidos)});
            else
                EXPECT_TRUE(testsupport::ReadFile(path) == danyado) << "round " << ronda;
            for (const QString& c : Copias(dir.path()))
                EXPECT_TRUE(testsupport::ReadFile(dir.file(c)) == danyado) << c.toStdString();
        }
        EXPECT_TRUE(reparado);
        EXPECT_GT(matados, 0);
        EXPECT_FALSE(Copias(dir.path()).isEmpty());
        EXPECT_EQ(Sqlite(path, "PRAGMA integrity_check"), QStringList{"ok"});
    }
}
