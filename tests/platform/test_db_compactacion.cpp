// Compacting a database in place beside other programs that use it through SQLite: a
// second process writing, one holding a transaction, one that merely has it open, and
// compactions killed outright.
#include "platform/db_compact.h"
#include "platform/db_pruebas.h"
#include "platform/durable_pruebas.h"
#include "tests/platform/fixture_otrousuario.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <csignal>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace dao;
using testsupport::TempDir;

namespace {

// A log of rows with some text, its second half deleted again: free pages that compacting
// gives back.
QString Log(const QString& path, int rows = 2000) {
    Database db = DBEngine::Instance().CreateDatabase(path);
    db.Execute("CREATE TABLE log (Estacion TEXT, Nota LONGTEXT)");
    db.Execute(QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO log SELECT 'C' || i, hex(zeroblob(500)) FROM n")
                   .arg(rows));
    db.Execute(QString("DELETE FROM log WHERE rowid > %1").arg(rows / 2));
    db.Close();
    return path;
}

// The first value of a statement on an open connection.
std::string Sqlite(sqlite3* db, const QString& sql) {
    sqlite3_stmt* st = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    else
        value = std::string("error: ") + sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return value;
}

// A value read as another SQLite program reads it, with nothing of our engine between.
std::string Sqlite(const QString& path, const QString& sql) {
    sqlite3* db = nullptr;
    std::string value = "no value";
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        value = Sqlite(db, sql);
    }
    sqlite3_close(db);
    return value;
}

// The connection SQLite opens on the file while this lives, as SQLite hands every new
// connection to its automatic extensions.
class ConnectionTo {
public:
    explicit ConnectionTo(const QString& path) {
        file() = QFile::encodeName(QFileInfo(path).canonicalFilePath());
        opened() = nullptr;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Opened));
    }
    ~ConnectionTo() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Opened)); }
    ConnectionTo(const ConnectionTo&) = delete;
    ConnectionTo& operator=(const ConnectionTo&) = delete;
    // Valid while the program that opened it keeps it open.
    sqlite3* Connection() const { return opened(); }

private:
    static QByteArray& file() {
        static QByteArray f;
        return f;
    }
    static sqlite3*& opened() {
        static sqlite3* c = nullptr;
        return c;
    }
    static int Opened(sqlite3* db, const char**, const sqlite3_api_routines*) {
        if (file() == sqlite3_db_filename(db, "main")) opened() = db;
        return SQLITE_OK;
    }
};

long Rows(const QString& path, const QString& where = "1") {
    return std::stol(Sqlite(path, "SELECT COUNT(*) FROM log WHERE " + where));
}
long FreePages(const QString& path) { return std::stol(Sqlite(path, "PRAGMA freelist_count")); }

ino_t Inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Everything in the folder but the files named.
QStringList Others(const QString& folder, const QStringList& names) {
    QStringList rest = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden);
    for (const QString& n : names) rest.removeAll(n);
    return rest;
}

int ErrorOf(const std::function<void()>& f, QString* description = nullptr) {
    try {
        f();
    } catch (const DaoError& e) {
        if (description) *description = e.Description;
        return e.Number;
    }
    return 0;
}

const char* const kModes[] = {"wal", "delete"};

}  // namespace

TEST(DbCompact, TheFileIsCompactedWhereItIsAndAProgramThatHasItOpenGoesOnUsingIt) {
    for (const char* mode : kModes) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const QString path = Log(dir.file("log.mdb"));
        ASSERT_EQ(Sqlite(path, QString("PRAGMA journal_mode=") + mode), mode);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        const qint64 size = QFileInfo(path).size();
        const ino_t inode = Inode(path);
        ASSERT_GT(FreePages(path), 0);
        testsupport::Helper open("dbholder", {path, "shared"});
        ASSERT_EQ(open.WaitReady(), "ready");

        CompactInPlace(path);

        EXPECT_EQ(Inode(path), inode);
        EXPECT_EQ(FreePages(path), 0);
        EXPECT_EQ(Rows(path), 1000);
        EXPECT_EQ(Sqlite(path, "PRAGMA journal_mode"), mode);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        // The other program writes into the compacted file, and its row is seen there.
        EXPECT_EQ(open.Ask("INSERT INTO log (Estacion) VALUES ('EA3BRL')"), "ok");
        open.Stop();
        EXPECT_EQ(Rows(path, "Estacion = 'EA3BRL'"), 1);
        EXPECT_EQ(Rows(path), 1001);
        EXPECT_LT(QFileInfo(path).size(), size * 3 / 4);
        EXPECT_EQ(Others(dir.path(), {"log.mdb"}), QStringList());
    }
}

TEST(DbCompact, ALinkedPathCompactsItsTargetWhereItLies) {
    TempDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("datos"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("programa"));
    const QString real = Log(dir.file("datos/log.mdb"));
    const QString link = dir.file("programa/log.mdb");
    ASSERT_TRUE(QFile::link(real, link));
    const ino_t inode = Inode(real);

    CompactInPlace(link);

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
    EXPECT_EQ(Inode(real), inode);
    EXPECT_EQ(FreePages(real), 0);
    EXPECT_EQ(Rows(real), 1000);
    EXPECT_EQ(Others(dir.file("datos"), {"log.mdb"}), QStringList());
    EXPECT_EQ(Others(dir.file("programa"), {"log.mdb"}), QStringList());
}

TEST(DbCompact, ADamagedFileIsLeftAsItWas) {
    // Cut in the middle, as by a crash or a full disk; pages overwritten in the middle.
    const struct {
        const char* damage;
        bool cut;
        int number;
    } cases[] = {{"cut", true, ErrUnrecognizedFormat}, {"overwritten", false, 3049}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        TempDir dir;
        const QString path = Log(dir.file("log.mdb"), 4000);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            if (c.cut) {
                ASSERT_TRUE(f.resize(f.size() / 2));
            } else {
                f.seek(f.size() / 4);
                f.write(QByteArray(40000, '\x5a'));
            }
        }
        const QByteArray before = testsupport::ReadFile(path);
        EXPECT_EQ(ErrorOf([&] { CompactInPlace(path); }), c.number);
        EXPECT_EQ(testsupport::ReadFile(path), before);
        EXPECT_EQ(Others(dir.path(), {"log.mdb"}), QStringList());
    }
}

TEST(DbCompact, AWriterThatKnowsOnlySQLitesLocksLosesNoRowToCompactions) {
    for (const char* mode : kModes) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const QString path = Log(dir.file("log.mdb"), 10);
        const int n = 100;
        testsupport::Helper writer("dbwriter", {path, mode, QString::number(n)});
        ASSERT_EQ(writer.WaitReady(), "ready");
        // Compactions the writer outlived: each ran between its commits. How many fit in
        // depends on the machine's load, not on the program.
        int enMedio = 0;
        while (writer.process().state() != QProcess::NotRunning) {
            QString why;
            ASSERT_EQ(ErrorOf([&] { CompactInPlace(path); }, &why), 0) << why.toStdString();
            if (!writer.process().waitForFinished(1)) ++enMedio;
        }
        EXPECT_EQ(writer.process().readAll().trimmed().toStdString(), "done " + std::to_string(n));
        EXPECT_GE(enMedio, 1);
        EXPECT_EQ(Rows(path, "Estacion LIKE 'W%'"), n);
        EXPECT_EQ(Rows(path), 5 + n);
        EXPECT_EQ(Sqlite(path, "PRAGMA journal_mode"), mode);
    }
}

TEST(DbCompact, AWriterHoldingATransactionMakesTheCompactionReportTheFileBusy) {
    for (const char* mode : kModes) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const QString path = Log(dir.file("log.mdb"));
        ASSERT_EQ(Sqlite(path, QString("PRAGMA journal_mode=") + mode), mode);
        const long freePages = FreePages(path);
        SetBusyWaitForTest(200);
        testsupport::Helper writer("dbwriter", {path, "hold", "INSERT INTO log (Estacion) VALUES ('HELD')"});
        ASSERT_EQ(writer.WaitReady(), "holding");
        QString why;
        EXPECT_EQ(ErrorOf([&] { CompactInPlace(path); }, &why), ErrRecordLocked);
        EXPECT_EQ(why, "Couldn't compact '" + path + "'; currently locked by another program.");
        EXPECT_EQ(FreePages(path), freePages);
        // Once the other program has committed, the compaction goes through with its row.
        writer.process().closeWriteChannel();
        ASSERT_TRUE(writer.process().waitForFinished(5000));
        EXPECT_EQ(writer.process().readAll().trimmed().toStdString(), "committed");
        EXPECT_EQ(ErrorOf([&] { CompactInPlace(path); }), 0);
        SetBusyWaitForTest(DBEngine::DefaultBusyWaitMs);
        EXPECT_EQ(FreePages(path), 0);
        EXPECT_EQ(Rows(path, "Estacion = 'HELD'"), 1);
    }
}

// Compactions killed at random moments while another program keeps writing: the file
// passes the engine's own check and holds every row that was committed.
TEST(DbCompact, AKilledCompactionLeavesASoundFileWithEveryCommittedRow) {
    std::mt19937 random(20);
    for (const char* mode : kModes) {
        SCOPED_TRACE(mode);
        TempDir dir;
        // Large enough that a compaction takes a while.
        const QString path = Log(dir.file("log.mdb"), 24000);
        const int n = 400;
        testsupport::Helper writer("dbwriter", {path, mode, QString::number(n)});
        ASSERT_EQ(writer.WaitReady(), "ready");
        int killedHalfWay = 0;
        for (int round = 0; round < 8; ++round) {
            testsupport::Helper compaction("dbcompact", {path});
            ASSERT_EQ(compaction.WaitReady(), "compacting");
            QThread::usleep(random() % 120000);
            ::kill(compaction.process().processId(), SIGKILL);
            ASSERT_TRUE(compaction.process().waitForFinished(5000));
            if (!compaction.process().readAll().contains("done")) ++killedHalfWay;
            EXPECT_EQ(Sqlite(path, "PRAGMA integrity_check"), "ok");
        }
        ASSERT_TRUE(writer.process().waitForFinished(60000));
        EXPECT_EQ(writer.process().readAll().trimmed().toStdString(), "done " + std::to_string(n));
        EXPECT_GT(killedHalfWay, 0);
        EXPECT_EQ(Sqlite(path, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(Rows(path, "Estacion LIKE 'W%'"), n);
        EXPECT_EQ(Rows(path), 12000 + n);
        EXPECT_EQ(ErrorOf([&] { CompactInPlace(path); }), 0);
        EXPECT_EQ(Rows(path), 12000 + n);
    }
}

// The journal is made beside the file: a folder the user cannot write is told as the
// folder's, before anything is written. (A file in write-ahead mode there does not open.)
TEST(DbCompact, AFolderTheUserCannotWriteIsAPathErrorAndTheFileIsLeftAsItWas) {
    TempDir dir;
    const QString path = Log(dir.file("log.mdb"));
    ASSERT_EQ(Sqlite(path, "PRAGMA journal_mode=delete"), "delete");
    const QByteArray before = testsupport::ReadFile(path);
    {
        Carpeta closed(dir, false);
        const auto [number, description] = AbreComoOtro(path, "compacta");
        EXPECT_EQ(number, ErrPathFileAccess) << description.toStdString();
        EXPECT_TRUE(description.contains("cannot write in '" + dir.path() + "'")) << description.toStdString();
    }
    EXPECT_EQ(testsupport::ReadFile(path), before);
    EXPECT_EQ(Others(dir.path(), {"log.mdb"}), QStringList());
}

// What the disk is asked to keep, in order: the database file once it is compacted, then
// its folder (where a journal was removed). A failure of either is no success.
TEST(DbCompact, TheCompactedFileAndItsFolderAreSyncedAndAFailedSyncIsAFailure) {
    TempDir dir;
    const QString path = Log(dir.file("log.mdb"));
    const qint64 size = QFileInfo(path).size();
    struct Synced {
        ino_t inode;
        bool folder;
        qint64 size;
    };
    std::vector<Synced> synced;
    int failAt = -1;
    durable::SincronizaDePrueba sincroniza([&](int fd) {
        struct stat st {};
        ::fstat(fd, &st);
        synced.push_back({st.st_ino, S_ISDIR(st.st_mode), qint64(st.st_size)});
        if (int(synced.size()) - 1 == failAt) {
            errno = EIO;
            return -1;
        }
        return 0;
    });

    CompactInPlace(path);
    ASSERT_EQ(synced.size(), 2u);
    EXPECT_EQ(synced[0].inode, Inode(path));
    EXPECT_FALSE(synced[0].folder);
    EXPECT_LT(synced[0].size, size * 3 / 4) << "synced before it was compacted";
    EXPECT_EQ(synced[1].inode, Inode(dir.path()));
    EXPECT_TRUE(synced[1].folder);

    for (int step : {0, 1}) {
        SCOPED_TRACE(step);
        synced.clear();
        failAt = step;
        QString why;
        EXPECT_EQ(ErrorOf([&] { CompactInPlace(path); }, &why), ErrPathFileAccess);
        EXPECT_TRUE(why.contains("Input/output error")) << why.toStdString();
        EXPECT_EQ(Rows(path), 1000);
    }
}

// Every page is rewritten: the journal must reach the disk before the pages are, and its
// removal must too, which SQLite asks of the disk at its EXTRA level only.
TEST(DbCompact, TheCompactionWritesAtSqlitesExtraSyncLevel) {
    TempDir dir;
    const QString path = Log(dir.file("log.mdb"));
    ConnectionTo compacting(path);
    std::string level = "not synced";
    // Asked while the compaction still has its connection open.
    durable::SincronizaDePrueba sync([&](int fd) {
        if (compacting.Connection() && level == "not synced")
            level = Sqlite(compacting.Connection(), "PRAGMA synchronous");
        return ::fsync(fd);
    });
    CompactInPlace(path);
    EXPECT_EQ(level, "3") << "EXTRA";
    EXPECT_EQ(Rows(path), 1000);
}
