// Walking a large table with Edit/Update holds a bounded number of rows, and a row met
// again is read as the table holds it then.
#include "platform/db.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace dao;
using testsupport::TempDir;

namespace {

// Peak resident memory of this process in kB since the last reset (VmHWM).
long PeakKb() {
    // Reads the line that looks like "VmHWM:   51234 kB": mid(6) drops the label, and the first
    // word left is the number. Returns -1 if the file cannot be opened or has no such line.
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// On Linux, writing "5" to clear_refs resets the peak resident size to the current one. Returns
// false where that file cannot be opened or written, and the test then skips.
bool ResetPeak() {
    QFile f("/proc/self/clear_refs");
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

QString Table(const TempDir& dir, int rows, int textBytes) {
    const QString path = dir.file("big.mdb");
    Database db = DBEngine::Instance().CreateDatabase(path);
    db.Execute("CREATE TABLE log (Estacion TEXT, Nota LONGTEXT, Visto BOOLEAN)");
    // hex(zeroblob(n)) gives 2n zeros. The row number is appended and the whole cut to n
    // characters, so every Nota is exactly textBytes long. For example, with 10 bytes row 7 gets
    // 20 zeros plus "7", cut to ten zeros.
    db.Execute(QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO log SELECT 'C' || i, substr(hex(zeroblob(%2)) || i, 1, %3), 0 FROM n")
                   .arg(rows).arg(textBytes).arg(textBytes));
    db.Close();
    return path;
}

}  // namespace

TEST(DbWalk, EditingEveryRowOfALargeTableHoldsFewOfItsRows) {
    TempDir dir;
    // 20000 rows of 4000 bytes is 80,000,000 bytes. The 30 MB bound below is well under that, so
    // holding every row fails the test.
    const int rows = 20000, bytes = 4000;  // some 80 MB of text
    const QString path = Table(dir, rows, bytes);
    Workspace ws = DBEngine::Instance().CreateWorkspace("walk", "admin", "", 2);
    Database db = ws.OpenDatabase(path);
    // Reset only after building and opening, so the baseline leaves out that work.
    if (!ResetPeak()) GTEST_SKIP() << "no /proc/self/clear_refs to reset the peak memory";
    const long before = PeakKb();

    db.BeginTrans();
    Recordset rs = db.OpenRecordset("SELECT * FROM log");
    rs.MoveLast();
    ASSERT_EQ(rs.RecordCount(), rows);
    rs.MoveFirst();
    long n = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
        // Reading each full text makes every row really fetched, so the bound cannot be met by
        // skipping reads.
        ASSERT_EQ(rs.Fields("Nota").Value().toString().size(), bytes);
        rs.Edit();
        rs.Fields("Visto") = true;
        rs.Update();
        ++n;
    }
    db.CommitTrans();
    const long grown = PeakKb() - before;
    EXPECT_EQ(n, rows);
    EXPECT_LT(grown, 30 * 1024) << "the walk grew the peak memory by " << grown << " kB";

    Recordset count = db.OpenRecordset("SELECT COUNT(*) FROM log WHERE Visto = 1");
    EXPECT_EQ(count.Fields(0).Value().toInt(), rows);
}

TEST(DbWalk, ARowMetAgainIsReadAsTheTableHoldsItNow) {
    TempDir dir;
    const QString path = Table(dir, 100, 10);
    Workspace ws = DBEngine::Instance().CreateWorkspace("walk", "admin", "", 2);
    Database db = ws.OpenDatabase(path);
    Recordset rs = db.OpenRecordset("SELECT Estacion, Visto FROM log ORDER BY rowid");
    // Our own edits survive going far away and back.
    rs.Edit();
    rs.Fields("Visto") = true;
    rs.Update();
    for (; !rs.Eof(); rs.MoveNext()) {}
    rs.MoveFirst();
    EXPECT_EQ(rs.Fields("Estacion").Value().toString(), "C1");
    EXPECT_TRUE(rs.Fields("Visto").Value().toBool());

    // Rows changed or deleted by another statement since they were last visited.
    db.Execute("UPDATE log SET Estacion = 'EA3BRL' WHERE Estacion = 'C1'");
    db.Execute("DELETE FROM log WHERE Estacion = 'C2'");
    // From C1 this reaches the deleted C2, and fifty more moves carry the walk far from the first
    // rows.
    rs.MoveNext();
    for (int i = 0; i < 50; ++i) {
        rs.MoveNext();
        rs.Fields(0).Value();
    }
    rs.MoveFirst();
    EXPECT_EQ(rs.Fields("Estacion").Value().toString(), "EA3BRL");
    // Back on C2, which the DELETE removed, so reading it must throw ErrRecordDeleted.
    rs.MoveNext();
    try {
        rs.Fields("Estacion").Value();
        ADD_FAILURE() << "a deleted row was read";
    } catch (const DaoError& e) {
        EXPECT_EQ(e.Number, ErrRecordDeleted);
    }
    // C3 was untouched and reads as before.
    rs.MoveNext();
    EXPECT_EQ(rs.Fields("Estacion").Value().toString(), "C3");
}
