// Compacting a database in place: the copy beside the file takes its place by rename, and
// from the test that no one has the file to the rename no other process gets in.
#include "platform/db_replace.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace dao;
using testsupport::TempDir;

namespace {

// A log of rows with some text, half of them deleted again, so compacting shrinks it.
QString Log(const QString& path, int rows = 2000) {
    // Writes 'C' plus the row number and a 1000-character hex note into each row, then deletes
    // every even rowid, so rows=2000 leaves 1000 rows and rows=10 leaves 5, with the freed pages
    // giving compaction something to reclaim.
    Database db = DBEngine::Instance().CreateDatabase(path);
    db.Execute("CREATE TABLE log (Estacion TEXT, Nota LONGTEXT)");
    db.Execute(QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO log SELECT 'C' || i, hex(zeroblob(500)) FROM n")
                   .arg(rows));
    db.Execute("DELETE FROM log WHERE rowid % 2 = 0");
    db.Close();
    return path;
}

long Rows(const QString& path, const QString& where = "1") {
    // Opens and closes a workspace of its own on each call, so no connection is left open on the
    // file when later checks or compactions run.
    Workspace ws = DBEngine::Instance().CreateWorkspace("count", "admin", "", 2);
    Recordset rs = ws.OpenDatabase(path).OpenRecordset("SELECT COUNT(*) FROM log WHERE " + where);
    const long n = rs.Fields(0).Value().toLongLong();
    ws.Close();
    return n;
}

ino_t Inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Everything in the folder but the files named.
QStringList Others(const QString& folder, const QStringList& names) {
    // System and hidden entries are listed too, so any journal, write-ahead log or leftover copy
    // beside the database shows up as an extra name.
    QStringList rest = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden);
    for (const QString& n : names) rest.removeAll(n);
    return rest;
}

}  // namespace

TEST(DbReplace, TheCompactedCopyTakesTheFilesPlaceWithItsRowsItsModeAndNothingBeside) {
    TempDir dir;
    const QString path = Log(dir.file("log.mdb"));
    // An unusual mode (0640) is set so the check further down can show that the replacing file
    // takes on the old file's permissions.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    const qint64 size = QFileInfo(path).size();
    const ino_t inode = Inode(path);
    {
        // An open connection leaves a write-ahead log beside the file until it closes.
        Workspace ws = DBEngine::Instance().CreateWorkspace("w", "admin", "", 2);
        // This row makes the expected count 1001 and must survive compaction even though it was
        // written through a connection that has since closed.
        ws.OpenDatabase(path).Execute("INSERT INTO log VALUES ('EA3BRL', 'last')");
        ws.Close();
    }

    ExclusiveHold hold(path);
    hold.CompactAndReplace("Wlog.mdb");
    hold.Release();

    // A new inode shows the file was replaced by rename rather than rewritten; halving the rows
    // should bring the size under three quarters.
    EXPECT_NE(Inode(path), inode);
    EXPECT_LT(QFileInfo(path).size(), size * 3 / 4);
    EXPECT_EQ(Rows(path), 1001);
    EXPECT_EQ(Rows(path, "Estacion = 'EA3BRL'"), 1);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Others(dir.path(), {"log.mdb"}), QStringList());
}

TEST(DbReplace, NoOtherProcessGetsInFromTheTestThroughTheRename) {
    TempDir dir;
    const QString path = Log(dir.file("log.mdb"));
    // Starts a helper that opens the file shared and returns its first report: "error 3356" while
    // the hold keeps it out, "ready" once it can open.
    auto other = [&] {
        testsupport::Helper holder("dbholder", {path, "shared"});
        return holder.WaitReady();
    };
    ExclusiveHold hold(path);
    EXPECT_EQ(other(), "error 3356");
    QString between;
    // The callback runs inside CompactAndReplace, between its check and the rename, so another
    // process is tried at exactly that moment.
    hold.CompactAndReplace("Wlog.mdb", [&] { between = other(); });
    EXPECT_EQ(between, "error 3356");
    EXPECT_EQ(other(), "error 3356") << "the new file is free before the hold ends";
    hold.Release();
    EXPECT_EQ(other(), "ready");
}

TEST(DbReplace, ALeftoverCopyIsRemovedAndTheCopyIsMadeBesideTheRealFile) {
    TempDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("datos"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("programa"));
    const QString real = Log(dir.file("datos/log.mdb"));
    const QString link = dir.file("programa/log.mdb");
    // The compaction is given the link, yet its copy must be made in the real file's folder and
    // the link must stay a link.
    ASSERT_TRUE(QFile::link(real, link));
    // A half copy and its journal from an earlier run must be gone afterwards, which the empty
    // folder listings confirm.
    testsupport::WriteFile(dir.file("datos/Wlog.mdb"), "half a copy of an earlier run");
    testsupport::WriteFile(dir.file("datos/Wlog.mdb-journal"), "its journal");
    const ino_t inode = Inode(real);

    CompactAndReplace(link, "Wlog.mdb");

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_NE(Inode(real), inode);
    EXPECT_EQ(Rows(link), 1000);
    EXPECT_EQ(Others(dir.file("datos"), {"log.mdb"}), QStringList());
    EXPECT_EQ(Others(dir.file("programa"), {"log.mdb"}), QStringList());
}

TEST(DbReplace, ADamagedFileIsLeftAsItWasWithNoCopyBesideIt) {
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
                f.seek(f.size() / 2);
                f.write(QByteArray(40000, '\x5a'));
            }
        }
        const QByteArray before = testsupport::ReadFile(path);
        int number = 0;
        try {
            CompactAndReplace(path, "Wlog.mdb");
        } catch (const DaoError& e) {
            number = e.Number;
        }
        EXPECT_EQ(number, c.number);
        // Beyond the error, the damaged bytes stay exactly as they were and no copy is left beside
        // the file.
        EXPECT_EQ(testsupport::ReadFile(path), before);
        EXPECT_EQ(Others(dir.path(), {"log.mdb"}), QStringList());
    }
}

TEST(DbReplace, ASecondProcessWritingMeanwhileWaitsOrIsRefusedAndLosesNoRow) {
    TempDir dir;
    const QString path = Log(dir.file("log.mdb"), 10);
    const int n = 100;
    testsupport::Helper writer("dbwriter", {path, QString::number(n)});
    ASSERT_EQ(writer.WaitReady(), "ready");
    int compactions = 0;
    // Compaction is retried while the writer runs; each attempt either succeeds or is refused as
    // already open, and waitForFinished(1) only pauses about a millisecond between tries.
    while (writer.process().state() != QProcess::NotRunning) {
        try {
            CompactAndReplace(path, "Wlog.mdb");
            ++compactions;
        } catch (const DaoError& e) {
            ASSERT_EQ(e.Number, ErrAlreadyOpen) << e.Description.toStdString();
        }
        writer.process().waitForFinished(1);
    }
    EXPECT_EQ(QString::fromUtf8(writer.process().readAll()).trimmed(), QString("done %1").arg(n));
    EXPECT_GT(compactions, 0);
    EXPECT_EQ(Rows(path, "Estacion LIKE 'W%'"), n);
    // The 5 rows left by Log(10) plus the writer's n = 100 give 105, so no write was lost.
    EXPECT_EQ(Rows(path, "1"), 5 + n);
}
