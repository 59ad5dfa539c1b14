// The database engine on real SQLite files, and a second real process for the locks.
#include "platform/db_pruebas.h"
#include "tests/platform/fixture_otrousuario.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace dao;
using testsupport::TempDir;

namespace {

// A small database with one table of each kind of column.
QString MakeDb(const TempDir& dir, const QString& name = "t.mdb", int rows = 3) {
    // Columns cover every declared type the engine maps. Row i gets Estacion "EA<i>ABC", QSL i %
    // 2, Banda i * 10 and Frec 14 + i, so row 1 is EA1ABC, QSL 1, Banda 10, Frec 15.0; every other
    // column stays null.
    const QString path = dir.file(name);
    Database db = DBEngine::Instance().CreateDatabase(path);
    db.Execute("CREATE TABLE log (Id INTEGER PRIMARY KEY, Estacion TEXT, FechaHora DATETIME, QSL BOOLEAN, "
               "Banda SMALLINT, Frec DOUBLE, Pot SINGLE, Nota MEMO, Octeto BYTE, Precio CURRENCY, "
               "Foto LONGBINARY, Num NUMERIC, Dec DECIMAL(10,2), Flo FLOAT, Bin BINARY)");
    for (int i = 1; i <= rows; ++i)
        db.Execute("INSERT INTO log (Estacion, FechaHora, QSL, Banda, Frec) VALUES (?, ?, ?, ?, ?)",
                   {QString("EA%1ABC").arg(i), QString("2024-01-0%1 10:00:00").arg(i), i % 2, i * 10, 14.0 + i});
    // Closed before returning, so the tests' own opens, exclusive ones included, find no
    // connection from this program still holding the file.
    db.Close();
    return path;
}

// Runs f and returns the Number of the DaoError it throws, or 0 when it throws nothing; any other
// exception passes through to the test.
int ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const DaoError& e) {
        return e.Number;
    }
    return 0;
}

// The "admin" user with an empty password; a workspace for "guest" is refused with 3029 further
// down.
Workspace NewWorkspace() { return DBEngine::Instance().CreateWorkspace("WRKTest", "admin", "", 2); }

}  // namespace

TEST(DbRecordset, StandsOnTheFirstRowAndWalksToEof) {
    TempDir dir;
    Workspace ws = NewWorkspace();
    Database db = ws.OpenDatabase(MakeDb(dir));
    Recordset rs = db.OpenRecordset("SELECT Estacion, Banda FROM log ORDER BY Id");
    // A fresh recordset already stands on its first row, with no MoveFirst needed.
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.Fields("Estacion").Value().toString(), "EA1ABC");
    EXPECT_EQ(rs.Fields(1).Value().toInt(), 10);
    EXPECT_EQ(rs.FieldCount(), 2);
    EXPECT_EQ(rs.Fields(0).Name(), "Estacion");
    QStringList seen;
    // Field names match without regard to case.
    for (; !rs.Eof(); rs.MoveNext()) seen << rs.Fields("estacion").Value().toString();
    EXPECT_EQ(seen, QStringList({"EA1ABC", "EA2ABC", "EA3ABC"}));
    rs.MoveFirst();
    EXPECT_EQ(rs.Fields(0).Value().toString(), "EA1ABC");

    // The parameter is bound, so no row matches and the recordset opens at Eof.
    Recordset none = db.OpenRecordset("SELECT Estacion FROM log WHERE Estacion = ?", {"NOPE"});
    EXPECT_TRUE(none.Eof());
    // On an empty recordset the field lookup succeeds; only reading its value throws.
    EXPECT_EQ(ErrorOf([&] { none.Fields(0).Value(); }), ErrNoCurrentRecord);
    EXPECT_EQ(ErrorOf([&] { rs.Fields("Missing"); }), ErrItemNotFound);
    // Index 7 of a two-column recordset fails as a missing name does.
    EXPECT_EQ(ErrorOf([&] { rs.Fields(7); }), ErrItemNotFound);
}

TEST(DbRecordset, RecordCountIsTheTotalAfterMoveLast) {
    TempDir dir;
    Workspace ws = NewWorkspace();
    Database db = ws.OpenDatabase(MakeDb(dir, "t.mdb", 50));
    Recordset rs = db.OpenRecordset("SELECT * FROM log");
    rs.MoveLast();
    // After MoveLast the count is the full total, 50, and the cursor stands on the last row
    // inserted.
    EXPECT_EQ(rs.RecordCount(), 50);
    EXPECT_EQ(rs.Fields("Estacion").Value().toString(), "EA50ABC");
    Recordset empty = db.OpenRecordset("SELECT * FROM log WHERE Id < 0");
    // An empty result counts 0 without any move first, and MoveLast on it has no record to stand
    // on.
    EXPECT_EQ(empty.RecordCount(), 0);
    EXPECT_EQ(ErrorOf([&] { empty.MoveLast(); }), ErrNoCurrentRecord);
}

TEST(DbRecordset, NullDatesAndBooleansReadAsTheirTypes) {
    TempDir dir;
    Workspace ws = NewWorkspace();
    Database db = ws.OpenDatabase(MakeDb(dir));
    // Row 3 gets 7 in the boolean column and the zero date; rows 1 and 2 keep QSL 1 and 0 from
    // MakeDb.
    db.Execute("UPDATE log SET QSL = 7, FechaHora = ? WHERE Id = 3", {ZeroDate()});
    Recordset rs = db.OpenRecordset("SELECT QSL, FechaHora, Nota, Frec FROM log ORDER BY Id");
    EXPECT_EQ(rs.Fields("QSL").Value().typeId(), QMetaType::Bool);
    EXPECT_TRUE(rs.Fields("QSL").Value().toBool());
    // Stored date texts come back as UTC date-times.
    EXPECT_EQ(rs.Fields("FechaHora").Value().toDateTime(), QDateTime(QDate(2024, 1, 1), QTime(10, 0), Qt::UTC));
    EXPECT_TRUE(rs.Fields("Nota").IsNull());
    EXPECT_DOUBLE_EQ(rs.Fields("Frec").Value().toDouble(), 15.0);
    rs.MoveNext();
    EXPECT_FALSE(rs.Fields("QSL").Value().toBool());  // zero is false
    rs.MoveNext();
    EXPECT_TRUE(rs.Fields("QSL").Value().toBool());   // any other value is true
    EXPECT_EQ(rs.Fields("FechaHora").Value().toDateTime(), ZeroDate());
    // The zero date is stored as the text of day 0, midnight.
    EXPECT_EQ(DateToStored(ZeroDate()), "1899-12-30 00:00:00");
}

// Texts bound into a statement come back as they went in: short and long, ASCII or not.
TEST(DbExecute, TextsOfEveryKindGoInAndComeBackAsTheyWere) {
    // Lengths sit on either side of 256, one ends in a non-ASCII letter, one holds a character
    // outside the BMP, and one mixes tab and CRLF.
    const QString textos[] = {
        "", "EA4BQX", "Ó Briain", "Villaseñor", QString(256, 'x'), QString(257, 'y'), QString(255, 'z') + "é",
        QString::fromUtf8("73 \xF0\x9F\x93\xA1"), QString(300, QChar(0x00D8)), QString("a\tb\r\nc"),
    };
    TempDir dir;
    Workspace ws = NewWorkspace();
    Database db = ws.OpenDatabase(MakeDb(dir, "t.mdb", 0));
    for (const QString& t : textos) {
        SCOPED_TRACE(t.left(20).toStdString());
        db.Execute("DELETE FROM log");
        // The first value goes in as a QString, the second as a QVariant, so both binding paths
        // are checked.
        db.Execute("INSERT INTO log (Estacion, Nota) VALUES (?, ?)", {t, QVariant(t)});
        Recordset rs = db.OpenRecordset("SELECT Estacion, Nota, length(Estacion), typeof(Estacion) FROM log");
        EXPECT_EQ(rs.Fields(0).Value().toString(), t);
        EXPECT_EQ(rs.Fields(1).Value().toString(), t);
        // SQLite's length() counts characters, not UTF-16 units: "73 " plus the emoji is 5 QChars
        // but 4 code points, so UCS-4 gives the count to compare.
        EXPECT_EQ(rs.Fields(2).Value().toLongLong(), QStringView(t).toUcs4().size());
        // Stored as text, never as a blob, whatever the content.
        EXPECT_EQ(rs.Fields(3).Value().toString(), "text");
    }
}

// The date texts a file may hold: the stored form and the other forms the old engine's
// files have, read as dates; anything else handed over as the text it is.
TEST(DbRecordset, DateTextsReadAsDatesAndAnythingElseAsItsText) {
    // Accepted forms: the stored form, date alone (midnight), no seconds, a T separator and
    // surrounding spaces. An impossible day, hour 24, an unpadded month or trailing characters
    // come back unchanged as QString.
    const QDateTime dia(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC);
    const struct {
        const char* texto;
        QVariant leido;
    } casos[] = {
        {"2024-03-10 12:00:00", dia},
        {"2024-03-10 12:00:07", dia.addSecs(7)},
        {"2024-03-10", QDateTime(QDate(2024, 3, 10), QTime(0, 0), Qt::UTC)},
        {"2024-03-10 12:00", dia},
        {"2024-03-10T12:00:00", dia},
        {" 2024-03-10 12:00:00 ", dia},
        {"0001-01-01 00:00:00", QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC)},
        {"2024-02-30 00:00:00", QString("2024-02-30 00:00:00")},
        {"2024-03-10 24:00:00", QString("2024-03-10 24:00:00")},
        {"2024-3-10 12:00:00", QString("2024-3-10 12:00:00")},
        {"2024-03-10 12:00:00x", QString("2024-03-10 12:00:00x")},
        {"yesterday", QString("yesterday")},
    };
    TempDir dir;
    Workspace ws = NewWorkspace();
    Database db = ws.OpenDatabase(MakeDb(dir, "t.mdb", 0));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        db.Execute("DELETE FROM log");
        // Bound as text, as another program may have written it.
        db.Execute("INSERT INTO log (FechaHora) VALUES (CAST(? AS TEXT))", {QString::fromLatin1(c.texto)});
        // Both kinds of recordset decode the column, so they must agree on every case.
        for (const int tipo : {int(dbOpenDynaset), int(dbOpenForwardOnly)}) {
            const QVariant v = db.OpenRecordset("SELECT FechaHora FROM log", {}, tipo).Fields(0).Value();
            // The type is compared first, so a date handed over as text, or text parsed into a
            // date, fails even where the values would compare equal.
            EXPECT_EQ(v.typeId(), c.leido.typeId());
            EXPECT_EQ(v, c.leido);
        }
    }
}

// A forward-only recordset gives the rows a dynaset gives, in order, and makes no other move.
TEST(DbRecordset, AForwardOnlyRecordsetReadsTheRowsOnceInOrderAndMovesNoOtherWay) {
    TempDir dir;
    Workspace ws = NewWorkspace();
    Database db = ws.OpenDatabase(MakeDb(dir, "t.mdb", 20));
    // Id > 5 over 20 rows leaves Ids 6 to 20: 15 rows.
    const QString sql = "SELECT rowid, Estacion, FechaHora, QSL, Banda, Frec, Nota FROM log WHERE Id > ? ORDER BY Id";
    Recordset dinamico = db.OpenRecordset(sql, {5});
    Recordset rs = db.OpenRecordset(sql, {5}, dbOpenForwardOnly);
    // Forward-only recordsets are never updatable.
    EXPECT_FALSE(rs.Updatable());
    EXPECT_EQ(rs.FieldCount(), dinamico.FieldCount());
    EXPECT_EQ(rs.Fields(2).Type(), dbDate);
    int filas = 0;
    for (; !rs.Eof(); rs.MoveNext(), dinamico.MoveNext(), ++filas) {
        ASSERT_FALSE(dinamico.Eof());
        for (int i = 0; i < rs.FieldCount(); ++i) EXPECT_EQ(rs.Fields(i).Value(), dinamico.Fields(i).Value()) << i;
        EXPECT_EQ(rs.Fields("estacion").Value(), dinamico.Fields("Estacion").Value());
        // On a forward-only recordset the count is the rows reached so far: 1 on the first row, 15
        // on the last.
        EXPECT_EQ(rs.RecordCount(), filas + 1);
    }
    EXPECT_TRUE(dinamico.Eof());
    EXPECT_EQ(filas, 15);

    Recordset otro = db.OpenRecordset(sql, {5}, dbOpenForwardOnly);
    otro.MoveFirst();  // where it stands already
    otro.MoveNext();
    // After one MoveNext, going back to the first row is not supported, nor is jumping to the end
    // or searching.
    EXPECT_EQ(ErrorOf([&] { otro.MoveFirst(); }), ErrNotSupported);
    EXPECT_EQ(ErrorOf([&] { otro.MoveLast(); }), ErrNotSupported);
    EXPECT_EQ(ErrorOf([&] { otro.FindFirst("Banda = ?", {100}); }), ErrNotSupported);
    EXPECT_EQ(ErrorOf([&] { otro.Edit(); }), ErrNotUpdatable);
    EXPECT_EQ(ErrorOf([&] { otro.AddNew(); }), ErrNotUpdatable);
    // The refused calls did not move it: it still stands on the second row, Id 7.
    EXPECT_EQ(otro.Fields("Estacion").Value().toString(), "EA7ABC");
}

TEST(DbRecordset, DayCountsAndBooleanTextsReadAsTheOldEngineStoredThem) {
    TempDir dir;
    Workspace ws = NewWorkspace();
    // MakeDb gives three rows; only row 1 is rewritten below.
    Database db = ws.OpenDatabase(MakeDb(dir));
    // Days since 1899-12-30; before it, the whole days count back and the fraction is
    // still the time of that day.
    struct Fecha { QVariant dias; QDateTime leida; } fechas[] = {
        {45292, QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC)},
        {45292.75, QDateTime(QDate(2024, 1, 1), QTime(18, 0), Qt::UTC)},
        {2, QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC)},
        {0.5, QDateTime(QDate(1899, 12, 30), QTime(12, 0), Qt::UTC)},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC)},
    };
    for (const Fecha& f : fechas) {
        db.Execute("UPDATE log SET FechaHora = ? WHERE Id = 1", {f.dias});
        const QVariant v = db.OpenRecordset("SELECT FechaHora FROM log WHERE Id = 1").Fields(0).Value();
        EXPECT_EQ(v.toDateTime(), f.leida) << f.dias.toString().toStdString();
    }
    // The texts False in any case and "0", and the number 0, read as false; "True", -1 and "-1" as
    // true. Each is checked to come back as a real bool.
    struct Logico { QVariant guardado; bool leido; } logicos[] = {
        {"False", false}, {"FALSE", false}, {"false", false}, {"0", false}, {0, false},
        {"True", true}, {-1, true}, {"-1", true},
    };
    for (const Logico& l : logicos) {
        db.Execute("UPDATE log SET QSL = ? WHERE Id = 1", {l.guardado});
        const QVariant v = db.OpenRecordset("SELECT QSL FROM log WHERE Id = 1").Fields(0).Value();
        EXPECT_EQ(v.typeId(), QMetaType::Bool) << l.guardado.toString().toStdString();
        EXPECT_EQ(v.toBool(), l.leido) << l.guardado.toString().toStdString();
    }
}

TEST(DbRecordset, DeclaredTypesGiveTheOldTypeNumbers) {
    TempDir dir;
    Workspace ws = NewWorkspace();
    Database db = ws.OpenDatabase(MakeDb(dir));
    Recordset rs = db.OpenRecordset("SELECT QSL, Octeto, Banda, Id, Precio, Pot, Frec, FechaHora, Bin, Estacion, "
                                    "Foto, Nota, Num, Dec, Flo FROM log");
    // One expected type per selected column, in the order of the SELECT.
    const int expected[] = {dbBoolean, dbByte, dbInteger, dbLong, dbCurrency, dbSingle, dbDouble, dbDate,
                            dbBinary, dbText, dbLongBinary, dbMemo, dbNumeric, dbDecimal, dbFloat};
    for (int i = 0; i < rs.FieldCount(); ++i) EXPECT_EQ(rs.Fields(i).Type(), expected[i]) << rs.Fields(i).Name().toStdString();
    // Pins the numeric value of dbFloat, so a renumbering of the constant shows up here.
    EXPECT_EQ(expected[14], 21);
    // The table name matches without regard to case; index 2 is the third declared column.
    std::vector<TableDefField> fields = db.TableFields("LOG");
    EXPECT_EQ(fields[2].Name, "FechaHora");
    EXPECT_EQ(fields[2].Type, dbDate);
}

TEST(DbRecordset, EditAndUpdateRewriteExactlyTheCurrentRow) {
    TempDir dir;
    Workspace ws = NewWorkspace();
    Database db = ws.OpenDatabase(MakeDb(dir));
    // Banda >= 20 ordered by Id puts row 2 (Banda 20) first, so the edit must touch row 2 and no
    // other.
    Recordset rs = db.OpenRecordset("SELECT Estacion, QSL, FechaHora FROM log WHERE Banda >= ? ORDER BY Id", {20});
    ASSERT_TRUE(rs.Updatable());
    rs.Edit();
    rs.Fields("Estacion") = QString("EA2XYZ");
    rs.Fields("QSL") = true;
    rs.Fields("FechaHora") = QDateTime(QDate(2025, 5, 6), QTime(7, 8, 9), Qt::UTC);
    rs.Update();
    EXPECT_EQ(rs.Fields("Estacion").Value().toString(), "EA2XYZ");  // the recordset shows the new values
    rs.Close();

    Recordset all = db.OpenRecordset("SELECT Estacion, QSL, FechaHora FROM log ORDER BY Id");
    QStringList calls;
    for (; !all.Eof(); all.MoveNext()) calls << all.Fields(0).Value().toString();
    EXPECT_EQ(calls, QStringList({"EA1ABC", "EA2XYZ", "EA3ABC"}));
    Recordset raw = db.OpenRecordset("SELECT QSL, typeof(QSL), FechaHora FROM log WHERE Id = 2");
    // A true assigned to the boolean column is stored with integer type, not as text.
    EXPECT_EQ(raw.Fields(1).Value().toString(), "integer");
    Recordset text = db.OpenRecordset("SELECT CAST(FechaHora AS TEXT) AS T FROM log WHERE Id = 2");
    // The date is stored in the same text form DateToStored gives, to the second.
    EXPECT_EQ(text.Fields("T").Value().toString(), "2025-05-06 07:08:09");
}

TEST(DbRecordset, AddNewAppendsOneRowAndAssignmentsNeedEditOrAddNew) {
    TempDir dir;
    Workspace ws = NewWorkspace();
    Database db = ws.OpenDatabase(MakeDb(dir));
    Recordset rs = db.OpenRecordset("SELECT * FROM log");
    // Assigning a field before Edit or AddNew throws, as does Update.
    EXPECT_EQ(ErrorOf([&] { rs.Fields("Estacion") = QString("X"); }), ErrUpdateWithoutEdit);
    EXPECT_EQ(ErrorOf([&] { rs.Update(); }), ErrUpdateWithoutEdit);
    rs.AddNew();
    rs.Fields("Estacion") = QString("K1ABC");
    // Quotes and a semicolon go in as bound data and come back unchanged; the row count of 4 shows
    // nothing else ran.
    rs.Fields("Nota") = QString("it's \"quoted\"; DROP TABLE log");
    rs.Update();
    Recordset check = db.OpenRecordset("SELECT count(*) AS N, max(Nota) AS M FROM log");
    EXPECT_EQ(check.Fields("N").Value().toInt(), 4);
    EXPECT_EQ(check.Fields("M").Value().toString(), "it's \"quoted\"; DROP TABLE log");
    // An aggregate query is not updatable, and Edit on it says so.
    EXPECT_FALSE(check.Updatable());
    EXPECT_EQ(ErrorOf([&] { check.Edit(); }), ErrNotUpdatable);
}

// The statement of each write is made once for a query text and the columns assigned:
// recordsets of one text that assign other columns, or add rows, write what they were given.
TEST(DbRecordset, EditsAndAdditionsOfOtherColumnsThroughOneQueryTextWriteWhatTheyWereGiven) {
    TempDir dir;
    Workspace ws = NewWorkspace();
    Database db = ws.OpenDatabase(MakeDb(dir));
    const QString texto = "SELECT Estacion, Banda, Nota FROM log WHERE Id = ?";
    const struct {
        // Ids 0 match no row, so these steps AddNew on an empty recordset.
        int id;  // 0: AddNew
        QString estacion;  // empty: not assigned
        QVariant banda;    // invalid: not assigned
    } pasos[] = {
        {1, "K1AAA", {}}, {2, "", 40}, {3, "K3CCC", 80}, {0, "K4DDD", {}}, {0, "", {}}, {0, "", 15}, {1, "", 20},
    };
    for (const auto& p : pasos) {
        // Every step reopens the same query text, so a statement kept for that text must not carry
        // over columns from an earlier step.
        Recordset rs = db.OpenRecordset(texto, {p.id});
        if (p.id) rs.Edit();
        else rs.AddNew();
        if (!p.estacion.isEmpty()) rs.Fields("Estacion") = p.estacion;
        if (p.banda.isValid()) rs.Fields("Banda") = p.banda;
        rs.Update();
    }
    QStringList filas;
    for (Recordset rs = db.OpenRecordset("SELECT Id, Estacion, Banda FROM log ORDER BY Id"); !rs.Eof(); rs.MoveNext())
        filas << QString("%1 %2 %3").arg(rs.Fields(0).Value().toInt()).arg(rs.Fields(1).Value().toString(),
                                                                            rs.Fields(2).Value().toString());
    // Trace: row 1 gets K1AAA, then Banda 20 in the last step; row 2 only Banda 40; row 3 both;
    // added rows 4, 5 and 6 hold only what each assigned. Nulls print as empty text, hence the
    // trailing spaces.
    EXPECT_EQ(filas, QStringList({"1 K1AAA 20", "2 EA2ABC 40", "3 K3CCC 80", "4 K4DDD ", "5  ", "6  15"}));
}

TEST(DbRecordset, UpdatingWhileWalkingVisitsEveryRowOnce) {
    TempDir dir;
    Workspace ws = NewWorkspace();
    Database db = ws.OpenDatabase(MakeDb(dir, "t.mdb", 200));
    // One transaction around the 200 edits.
    db.BeginTrans();
    // Ordered by FechaHora: each update moves its row to the end of that order.
    Recordset rs = db.OpenRecordset("SELECT Estacion, FechaHora FROM log ORDER BY FechaHora");
    int visited = 0;
    for (; !rs.Eof(); rs.MoveNext()) {
        rs.Edit();
        rs.Fields("FechaHora") = QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC);  // moves the row in the order
        rs.Update();
        ++visited;
    }
    db.CommitTrans();
    // Exactly 200: no edited row is met again at its new place, and none is skipped.
    EXPECT_EQ(visited, 200);
}

TEST(DbRecordset, FindFirstMovesToTheFirstMatchOrTellsNoMatch) {
    TempDir dir;
    Workspace ws = NewWorkspace();
    Database db = ws.OpenDatabase(MakeDb(dir));
    // Descending Id gives EA3ABC (Banda 30), EA2ABC (20), EA1ABC (10); the first with Banda < 25
    // is EA2ABC.
    Recordset rs = db.OpenRecordset("SELECT Estacion, Banda FROM log ORDER BY Id DESC");
    rs.FindFirst("Banda < ?", {25});
    EXPECT_FALSE(rs.NoMatch());
    EXPECT_EQ(rs.Fields("Estacion").Value().toString(), "EA2ABC");
    rs.FindFirst("Estacion = 'NONE'");
    EXPECT_TRUE(rs.NoMatch());
    EXPECT_EQ(rs.Fields("Estacion").Value().toString(), "EA2ABC");  // stays put

    // On a query with parameters of its own, each keeps its values.
    Recordset desde = db.OpenRecordset("SELECT Estacion, Banda FROM log WHERE Banda > ? ORDER BY Id", {10});
    desde.FindFirst("Banda = ?", {30});
    EXPECT_FALSE(desde.NoMatch());
    EXPECT_EQ(desde.Fields("Estacion").Value().toString(), "EA3ABC");
}

TEST(DbExecute, UpdateAndDeleteReportTheRowsChanged) {
    TempDir dir;
    Workspace ws = NewWorkspace();
    Database db = ws.OpenDatabase(MakeDb(dir));
    // Banda > 10 matches rows 2 and 3.
    EXPECT_EQ(db.Execute("UPDATE log SET Nota = ? WHERE Banda > ?", {"x", 10}), 2);
    // The quote trick is bound as one value, matches no call and deletes nothing.
    EXPECT_EQ(db.Execute("DELETE FROM log WHERE Estacion = ?", {"EA1ABC' OR '1'='1"}), 0);
    EXPECT_EQ(db.Execute("DELETE FROM log"), 3);
    // A missing table and a missing column give different numbers.
    EXPECT_EQ(ErrorOf([&] { db.Execute("DELETE FROM nosuch"); }), ErrTableNotInQuery);
    EXPECT_EQ(ErrorOf([&] { db.Execute("UPDATE log SET nosuch = 1"); }), ErrFieldNotInQuery);
}

TEST(DbExecute, AStatementGivenMoreOrFewerParametersThanItHoldsIsNotRun) {
    TempDir dir;
    Workspace ws = NewWorkspace();
    Database db = ws.OpenDatabase(MakeDb(dir));
    // Too few, too many, or values for a statement with no placeholder: each is refused before it
    // runs.
    EXPECT_EQ(ErrorOf([&] { db.Execute("DELETE FROM log WHERE Id = ?"); }), ErrFieldNotInQuery);
    EXPECT_EQ(ErrorOf([&] { db.Execute("DELETE FROM log WHERE Id = ? OR Banda = ?", {1}); }), ErrFieldNotInQuery);
    EXPECT_EQ(ErrorOf([&] { db.Execute("DELETE FROM log WHERE Id = ?", {1, 2}); }), ErrFieldNotInQuery);
    EXPECT_EQ(ErrorOf([&] { db.Execute("DELETE FROM log", {1}); }), ErrFieldNotInQuery);
    EXPECT_EQ(ErrorOf([&] { db.OpenRecordset("SELECT * FROM log WHERE Id = ?"); }), ErrFieldNotInQuery);
    EXPECT_EQ(ErrorOf([&] { db.OpenRecordset("SELECT * FROM log WHERE Id = ?", {1, 2}); }), ErrFieldNotInQuery);
    Recordset rs = db.OpenRecordset("SELECT Estacion, Banda FROM log WHERE Banda > ? ORDER BY Id", {0});
    // FindFirst checks its own placeholders against its own values, apart from the query's.
    EXPECT_EQ(ErrorOf([&] { rs.FindFirst("Banda = ?"); }), ErrFieldNotInQuery);
    EXPECT_EQ(ErrorOf([&] { rs.FindFirst("Banda = ?", {20, 30}); }), ErrFieldNotInQuery);
    // A condition with no placeholder given one value is refused too.
    EXPECT_EQ(ErrorOf([&] { rs.FindFirst("Banda = 20", {20}); }), ErrFieldNotInQuery);
    EXPECT_EQ(db.OpenRecordset("SELECT count(*) FROM log").Fields(0).Value().toInt(), 3);  // nothing was deleted
}

TEST(DbTransaction, ClosingTheDatabaseOrItsWorkspaceInATransactionRollsItBack) {
    TempDir dir;
    const QString path = MakeDb(dir);
    // Reads the calls through a workspace of its own, closed before returning, so the check sees
    // only what reached the file.
    auto estaciones = [&path] {
        Workspace ws = NewWorkspace();
        Database db = ws.OpenDatabase(path);
        QStringList calls;
        for (Recordset rs = db.OpenRecordset("SELECT Estacion FROM log ORDER BY Id"); !rs.Eof(); rs.MoveNext())
            calls << rs.Fields(0).Value().toString();
        ws.Close();
        return calls;
    };
    const QStringList antes = estaciones();
    for (bool cierraElEspacio : {false, true}) {
        SCOPED_TRACE(cierraElEspacio ? "workspace" : "database");
        Workspace ws = NewWorkspace();
        Database db = ws.OpenDatabase(path);
        db.BeginTrans();
        db.Execute("UPDATE log SET Estacion = 'K1XYZ' WHERE Id = 1");
        // A second level inside the first: closing must discard both levels, the update and the
        // delete.
        db.BeginTrans();  // nested: all of it goes
        db.Execute("DELETE FROM log WHERE Id = 2");
        if (cierraElEspacio) ws.Close();
        else db.Close();
        // Either way of closing leaves the three original rows.
        EXPECT_EQ(estaciones(), antes);
    }
    // Committed work stays; a commit or rollback with no transaction begun is an error.
    Workspace ws = NewWorkspace();
    Database db = ws.OpenDatabase(path);
    db.BeginTrans();
    db.Execute("DELETE FROM log WHERE Id = 3");
    db.CommitTrans();
    // After the one commit there is no transaction left to commit or roll back.
    EXPECT_EQ(ErrorOf([&] { db.CommitTrans(); }), ErrNoTransaction);
    EXPECT_EQ(ErrorOf([&] { db.Rollback(); }), ErrNoTransaction);
    db.Close();
    // Row 3 was deleted and committed, leaving the first two calls.
    EXPECT_EQ(estaciones(), antes.mid(0, 2));
}

TEST(DbValidity, TableDefsFindTablesAndFieldsWithoutRegardToCase) {
    TempDir dir;
    Workspace ws = NewWorkspace();
    Database db = ws.OpenDatabase(MakeDb(dir));
    // Both names match without regard to case; the answer is the column's declared spelling.
    EXPECT_EQ(db.TableDefFieldName("LOG", "fechahora"), "FechaHora");
    // An unknown table and an unknown field in a known table both give ErrItemNotFound.
    EXPECT_EQ(ErrorOf([&] { db.TableDefFieldName("configuracion", "Idioma"); }), ErrItemNotFound);
    EXPECT_EQ(ErrorOf([&] { db.TableDefFieldName("log", "Idioma"); }), ErrItemNotFound);
}

TEST(DbWorkspace, ClosingAWorkspaceClosesItsDatabasesAndANeverCreatedOneIsHarmless) {
    TempDir dir;
    Workspace ws = NewWorkspace();
    Database db = ws.OpenDatabase(MakeDb(dir));
    // A copy of the handle, which closes with the original.
    Database copy = db;
    Recordset rs = db.OpenRecordset("SELECT * FROM log");
    ws.Close();
    EXPECT_FALSE(db.IsOpen());
    EXPECT_FALSE(copy.IsOpen());
    EXPECT_FALSE(rs.IsOpen());
    // Using the closed copy throws 3420.
    EXPECT_EQ(ErrorOf([&] { copy.OpenRecordset("SELECT 1"); }), 3420);
    Workspace never;
    // A default-constructed workspace was never created, and closing it throws nothing.
    EXPECT_NO_THROW(never.Close());
    // A workspace for "guest" is refused with 3029.
    EXPECT_EQ(ErrorOf([] { DBEngine::Instance().CreateWorkspace("x", "guest", "", 2); }), 3029);
}

TEST(DbOpen, ErrorNumbersComeFromRealConditions) {
    TempDir dir;
    Workspace ws = NewWorkspace();
    EXPECT_EQ(ErrorOf([&] { ws.OpenDatabase(dir.file("missing.mdb")); }), ErrFileNotFound);
    // A stale errno must not turn the empty path into a permission error.
    errno = EACCES;  // left over from an unrelated call
    EXPECT_EQ(ErrorOf([&] { ws.OpenDatabase(""); }), ErrFileNotFound);

    const QString readOnly = MakeDb(dir, "ro.mdb");
    ::chmod(QFile::encodeName(readOnly).constData(), 0444);
    EXPECT_EQ(ErrorOf([&] { ws.OpenDatabase(readOnly); }), ErrCannotOpenFile);
    EXPECT_EQ(ErrorOf([&] { ws.OpenDatabase(readOnly, true); }), ErrPermissionDenied);

    const QString text = dir.file("notes.mdb");
    testsupport::WriteFile(text, "This is a letter, not a database.\n");
    EXPECT_EQ(ErrorOf([&] { ws.OpenDatabase(text); }), ErrUnrecognizedFormat);
    // A rejected file is not rewritten or converted.
    EXPECT_EQ(testsupport::ReadFile(text), "This is a letter, not a database.\n");  // left untouched
    const QString empty = dir.file("empty.mdb");
    testsupport::WriteFile(empty, "");
    // An empty file is not taken for a new database either.
    EXPECT_EQ(ErrorOf([&] { ws.OpenDatabase(empty); }), ErrUnrecognizedFormat);

    // A folder is no file to open, shared or for the exclusive test.
    EXPECT_EQ(ErrorOf([&] { ws.OpenDatabase(dir.path()); }), ErrCannotOpenFile);
    EXPECT_EQ(ErrorOf([&] { ws.OpenDatabase(dir.path(), true); }), ErrCannotOpenFile);
}

// Whichever step meets it, an error about a file says which file, as the old engine's texts did.
TEST(DbErrors, AnErrorAboutAFileNamesTheFile) {
    TempDir dir;
    Workspace ws = NewWorkspace();
    auto descripcion = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const DaoError& e) {
            return e.Description;
        }
        return QString("no error");
    };

    const QString missing = dir.file("missing.mdb");
    // The text quotes the full path inside single quotes and ends with a full stop.
    EXPECT_EQ(descripcion([&] { ws.OpenDatabase(missing); }), "Could not find file '" + missing + "'.");
    const QString text = dir.file("notes.mdb");
    testsupport::WriteFile(text, "This is a letter, not a database.\n");
    EXPECT_EQ(descripcion([&] { ws.OpenDatabase(text); }), "Unrecognized database format '" + text + "'.");

    // A page in the middle of the table overwritten: the file opens, reading the table fails.
    const QString damaged = MakeDb(dir, "damaged.mdb", 400);
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The file must run past page 6, so the page overwritten is inside the table, not past its
        // end.
        ASSERT_GT(f.size(), 6 * 4096);
        // Page 4 of 4096 bytes: bytes 16384 to 20479 get a filler byte.
        f.seek(4 * 4096);
        f.write(QByteArray(4096, '\xA5'));
    }
    Database db = ws.OpenDatabase(damaged);
    // The open succeeded; only reading the damaged table fails, and its text must still name the
    // file.
    const QString leida = descripcion([&] { db.OpenRecordset("SELECT max(Estacion) FROM log").Fields(0).Value(); });
    EXPECT_TRUE(leida.contains("'" + damaged + "'")) << leida.toStdString();
    db.Close();

    const QString held = MakeDb(dir, "held.mdb");
    // The busy wait is set before the open and put back after it, so this connection gives up
    // after 100 ms instead of the default.
    SetBusyWaitForTest(100);
    Database other = ws.OpenDatabase(held);
    SetBusyWaitForTest(DBEngine::DefaultBusyWaitMs);
    // A helper process that holds the file for writing until told to stop.
    testsupport::Helper holder("dbholder", {held, "writing"});
    ASSERT_EQ(holder.WaitReady(), "ready");
    const QString ocupada = descripcion([&] { other.Execute("UPDATE log SET Nota = 'x'"); });
    EXPECT_TRUE(ocupada.startsWith("The file '" + held + "' is in use")) << ocupada.toStdString();
}

// The file as another program on the disk would read it, while the database is still open.
TEST(DbSecureDelete, AClearedValueIsLeftReadableByAPlainUpdateButNotBySecureDelete) {
    // Text that must be found, or not, among the raw bytes of the file.
    const QByteArray secreto = "Clave-Vieja-4711";
    for (const bool seguro : {false, true}) {
        SCOPED_TRACE(seguro ? "secure delete" : "plain update");
        TempDir dir;
        const QString path = MakeDb(dir, "config.mdb", 20);
        {
            Database db = DBEngine::Instance().CreateWorkspace("w", "admin", "", 2).OpenDatabase(path);
            db.Execute("UPDATE log SET Nota = ? WHERE Id = 7", {QString::fromLatin1(secreto)});
            // The secret is then in the main file, as the check below requires.
            db.Close();  // the last close moves the WAL into the file
        }
        ASSERT_TRUE(testsupport::ReadFile(path).contains(secreto));
        Workspace ws = NewWorkspace();
        Database db = ws.OpenDatabase(path);
        // With secure_delete off, a plain update leaves the old bytes in freed space.
        db.Execute("PRAGMA secure_delete = 0");  // as most builds of the engine have it
        // A second, idle connection stays open while the update runs, and the scan of the disk
        // happens with both open.
        Database lector = NewWorkspace().OpenDatabase(path);  // another reader, idle
        lector.OpenRecordset("SELECT count(*) FROM log").Close();
        bool completo = false;
        // ExecuteSecureDelete reports through completo whether its work was done in full.
        const long n = seguro ? db.ExecuteSecureDelete("UPDATE log SET Nota = '' WHERE Id = 7", {}, &completo)
                              : db.Execute("UPDATE log SET Nota = '' WHERE Id = 7");
        EXPECT_EQ(n, 1);
        // Both the main file and the WAL are scanned, since the update may sit in either.
        const QByteArray enDisco = testsupport::ReadFile(path) + testsupport::ReadFile(path + "-wal");
        EXPECT_EQ(enDisco.contains(secreto), !seguro);
        // Only the secure path sets the flag; the plain update leaves completo false and it is not
        // checked.
        if (seguro) EXPECT_TRUE(completo);
        EXPECT_EQ(db.OpenRecordset("SELECT Nota FROM log WHERE Id = 7").Fields(0).Value().toString(), "");
        // The engine's own setting is left as it was found.
        db.Execute("PRAGMA secure_delete = 0");
        db.ExecuteSecureDelete("UPDATE log SET Nota = '' WHERE Id = 8");
        // ExecuteSecureDelete leaves secure_delete at the 0 it found.
        EXPECT_EQ(db.OpenRecordset("PRAGMA secure_delete").Fields(0).Value().toInt(), 0);
    }
}

TEST(DbExecute, ADuplicateKeyGives3022AndChangesNothing) {
    TempDir dir;
    Workspace ws = NewWorkspace();
    Database db = ws.OpenDatabase(MakeDb(dir));
    // From here Estacion must be unique.
    db.Execute("CREATE UNIQUE INDEX PorEstacion ON log (Estacion)");
    // Id 1 already exists as the primary key; the next line duplicates the new index.
    EXPECT_EQ(ErrorOf([&] { db.Execute("INSERT INTO log (Id, Estacion) VALUES (1, 'K1NEW')"); }), ErrDuplicateValue);
    EXPECT_EQ(ErrorOf([&] { db.Execute("UPDATE log SET Estacion = 'EA1ABC' WHERE Id = 2"); }), ErrDuplicateValue);
    Recordset rs = db.OpenRecordset("SELECT Estacion FROM log");
    rs.AddNew();
    rs.Fields("Estacion") = QString("EA3ABC");
    // AddNew trips the same unique index.
    EXPECT_EQ(ErrorOf([&] { rs.Update(); }), ErrDuplicateValue);
    rs.Close();
    Recordset check = db.OpenRecordset("SELECT count(*), max(Estacion) FROM log");
    // Still three rows, and max(Estacion) is the original EA3ABC: none of the three writes left
    // anything.
    EXPECT_EQ(check.Fields(0).Value().toInt(), 3);
    EXPECT_EQ(check.Fields(1).Value().toString(), "EA3ABC");
}

TEST(DbExecute, AWriteThatAnotherProcessHoldsTooLongGives3260AfterTheBusyWait) {
    TempDir dir;
    const QString path = MakeDb(dir);
    // Set before the open, so this connection waits 300 ms on a held lock.
    SetBusyWaitForTest(300);
    Workspace ws = NewWorkspace();
    Database db = ws.OpenDatabase(path);
    SetBusyWaitForTest(DBEngine::DefaultBusyWaitMs);
    testsupport::Helper holder("dbholder", {path, "writing"});
    ASSERT_EQ(holder.WaitReady(), "ready");
    QElapsedTimer reloj;
    reloj.start();
    EXPECT_EQ(ErrorOf([&] { db.Execute("UPDATE log SET Nota = 'x'"); }), ErrRecordLocked);
    // 250 rather than 300 leaves slack for the timer; the point is that it waited before failing.
    EXPECT_GE(reloj.elapsed(), 250) << "it waited for the lock before giving up";
    holder.Stop();
    // Once the helper stops, the same update runs on all 3 rows.
    EXPECT_EQ(db.Execute("UPDATE log SET Nota = 'x'"), 3);  // free again
}

TEST(DbOpen, TheEngineThatCannotStartGives3028) {
    InjectStartFailureForTest(true);
    // The injected failure makes DBEngine::Instance() throw instead of returning.
    const int n = ErrorOf([] { DBEngine::Instance(); });
    InjectStartFailureForTest(false);
    EXPECT_EQ(n, ErrEngineCannotStart);
    // After the injection is cleared the engine starts: the failure is not kept.
    EXPECT_NO_THROW(DBEngine::Instance());
}

TEST(DbOpen, ExclusiveAndSharedExcludeEachOtherInOneProgram) {
    TempDir dir;
    const QString path = MakeDb(dir);
    Workspace ws = NewWorkspace();
    // Two shared opens of one file in one program coexist.
    Database shared1 = ws.OpenDatabase(path);
    Database shared2 = ws.OpenDatabase(path);
    // An exclusive open is refused while any shared open is held, and a shared open while the
    // exclusive one is held.
    EXPECT_EQ(ErrorOf([&] { ws.OpenDatabase(path, true); }), ErrAlreadyOpen);
    shared1.Close();
    shared2.Close();
    Database exclusive = ws.OpenDatabase(path, true);
    EXPECT_EQ(ErrorOf([&] { ws.OpenDatabase(path); }), ErrAlreadyOpen);
}

TEST(DbOpen, ASecondProcessHoldingTheFileGives3356BothWaysUntilItLetsGo) {
    TempDir dir;
    const QString path = MakeDb(dir);
    Workspace ws = NewWorkspace();
    {
        testsupport::Helper holder("dbholder", {path, "exclusive"});
        ASSERT_EQ(holder.WaitReady(), "ready");
        // Another process holding the file exclusively refuses both kinds of open here.
        EXPECT_EQ(ErrorOf([&] { ws.OpenDatabase(path); }), ErrAlreadyOpen);
        EXPECT_EQ(ErrorOf([&] { ws.OpenDatabase(path, true); }), ErrAlreadyOpen);
        holder.Stop();
    }
    {
        testsupport::Helper holder("dbholder", {path, "shared"});
        ASSERT_EQ(holder.WaitReady(), "ready");
        // Another process's shared hold refuses only the exclusive open.
        EXPECT_EQ(ErrorOf([&] { ws.OpenDatabase(path, true); }), ErrAlreadyOpen);
        Database shared = ws.OpenDatabase(path);  // sharing is fine
        shared.Close();
        holder.Stop();
    }
    Database exclusive = ws.OpenDatabase(path, true);
    EXPECT_TRUE(exclusive.IsOpen());
    exclusive.Close();
    // Once this program's exclusive open is closed, the helper can open the file shared again.
    testsupport::Helper holder("dbholder", {path, "shared"});
    EXPECT_EQ(holder.WaitReady(), "ready");
}

TEST(DbOpen, ClosingASecondOpenOfAFileLeavesTheFirstOnesLocksToAnotherProgram) {
    // A process holds its record locks per file, not per descriptor: a descriptor of the
    // file closed carelessly drops the locks of every other connection to it, and another
    // program then takes itself for the last one and deletes the log under them.
    TempDir dir;
    const QString path = MakeDb(dir);
    Workspace ws = NewWorkspace();
    for (bool exclusiveAttempt : {false, true}) {
        SCOPED_TRACE(exclusiveAttempt ? "a refused exclusive open" : "a second shared open");
        Database first = ws.OpenDatabase(path);
        // The first connection writes, so a WAL exists.
        first.Execute("UPDATE log SET Nota = 'a'");  // the log of the first connection
        // A second open of the same file in this process: refused exclusive, or opened shared and
        // closed.
        if (exclusiveAttempt) EXPECT_EQ(ErrorOf([&] { ws.OpenDatabase(path, true); }), ErrAlreadyOpen);
        else ws.OpenDatabase(path).Close();
        {
            testsupport::Helper other("dbholder", {path, "shared"});
            ASSERT_EQ(other.WaitReady(), "ready");
            // The other process writes and then closes; had the first connection's locks gone, it
            // would take itself for the last one and remove the log.
            EXPECT_EQ(other.Ask("UPDATE log SET Nota = 'b'"), "ok");
            other.Stop();
        }
        // The WAL is still there, so the other program saw the first connection.
        EXPECT_TRUE(QFile::exists(path + "-wal"));
        // The first connection still writes all 3 rows, and a fresh open reads them.
        EXPECT_EQ(first.Execute("UPDATE log SET Nota = 'c'"), 3);
        Database again = ws.OpenDatabase(path);
        Recordset rs = again.OpenRecordset("SELECT count(*) FROM log WHERE Nota = 'c'");
        EXPECT_EQ(rs.Fields(0).Value().toInt(), 3);
        rs.Close();
        again.Close();
        first.Close();
    }
}

// ---- Opening leaves the file as it was; read-only opens ------------------------------

namespace {

// A database made with SQLite alone, in its default (rollback journal) mode, as another
// program or the shipped data leave it.
QString PlainDb(const TempDir& dir, const QString& name, const char* sql) {
    // sqlite3_open creates the file when missing and reopens it when present, so a later call with
    // the same name runs more SQL on the existing file.
    const QString path = dir.file(name);
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    // In rollback mode a committed, closed database leaves no journal beside it.
    sqlite3_close(db);
    return path;
}

// Hidden files are listed too, so a journal, WAL or shared-memory file left beside the database
// shows up.
QStringList Files(const TempDir& dir) { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

// Bytes 18 and 19 of the header: 1 for a rollback journal, 2 for WAL.
int JournalVersion(const QString& path) { return testsupport::ReadFile(path).mid(18, 1).at(0); }

}  // namespace

TEST(DbUntouched, AForeignDatabaseOpenedReadAndRejectedKeepsEveryByte) {
    TempDir dir;
    // Made by SQLite alone, in rollback journal mode.
    const QString path = PlainDb(dir, "foreign.mdb", "CREATE TABLE notes (t TEXT); INSERT INTO notes VALUES ('x');");
    const QByteArray before = testsupport::ReadFile(path);
    const QStringList files = Files(dir);
    {
        Workspace ws = NewWorkspace();
        Database db = ws.OpenDatabase(path);
        EXPECT_EQ(db.OpenRecordset("SELECT t FROM notes").Fields(0).Value().toString(), "x");
        // A failed lookup must leave the file as untouched as the read.
        EXPECT_EQ(ErrorOf([&] { db.TableDefFieldName("configuracion", "Idioma"); }), ErrItemNotFound);
        ws.Close();
    }
    // Neither a byte of the file nor the list of files beside it changes.
    EXPECT_EQ(testsupport::ReadFile(path), before);
    EXPECT_EQ(Files(dir), files);
}

TEST(DbUntouched, TheFirstWriteTurnsTheFileToWal) {
    // Writes keep the speed of WAL; only reading leaves the journal mode alone.
    TempDir dir;
    const QString path = PlainDb(dir, "ours.mdb", "CREATE TABLE log (n INTEGER); INSERT INTO log VALUES (1), (2);");
    // Starts in rollback mode.
    ASSERT_EQ(JournalVersion(path), 1);
    enum Way { Alone, InATransaction, WhileReading };
    for (const Way way : {Alone, InATransaction, WhileReading}) {
        Workspace ws = NewWorkspace();
        Database db = ws.OpenDatabase(path);
        if (way == InATransaction) db.BeginTrans();
        if (way == WhileReading) {
            // The mode cannot change under a running read: the next write does it.
            Recordset rs = db.OpenRecordset("SELECT n FROM log");
            db.Execute("INSERT INTO log VALUES (3)");
        }
        db.Execute("INSERT INTO log VALUES (4)");
        if (way == InATransaction) db.CommitTrans();
        ws.Close();
        // Every way ends with the file in WAL mode.
        EXPECT_EQ(JournalVersion(path), 2) << way;
        // Puts the file back in rollback mode for the next way.
        PlainDb(dir, "ours.mdb", "PRAGMA journal_mode=DELETE;");
    }
}

TEST(DbReadOnly, AFileThatCannotBeWrittenOpensReadOnlyAndNothingAppearsBesideIt) {
    TempDir dir;
    const QString path = PlainDb(dir, "tablas.mdb", "CREATE TABLE Ingles (Nombre TEXT, Texto TEXT);"
                                                    "INSERT INTO Ingles VALUES ('Pais:', 'Country:');");
    // No write bit: read-only for root too. A user other than root cannot write the folder either.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
    const QByteArray before = testsupport::ReadFile(path);
    const QStringList files = Files(dir);
    Workspace ws = NewWorkspace();
    // Without the read-only flag the open is refused.
    EXPECT_EQ(ErrorOf([&] { ws.OpenDatabase(path); }), ErrCannotOpenFile);
    for (const bool exclusive : {false, true}) {
        // The third argument opens read-only, shared and then exclusive.
        Database db = ws.OpenDatabase(path, exclusive, true);
        Recordset rs = db.OpenRecordset("SELECT Texto FROM Ingles WHERE Nombre = ?", {"Pais:"});
        EXPECT_EQ(rs.Fields(0).Value().toString(), "Country:");
        rs.Close();
        EXPECT_EQ(ErrorOf([&] { db.Execute("UPDATE Ingles SET Texto = 'x'"); }), ErrReadOnly);
        // A write inside a transaction is refused as well.
        EXPECT_EQ(ErrorOf([&] { db.BeginTrans(); db.Execute("DELETE FROM Ingles"); }), ErrReadOnly);
        db.Close();
    }
    ws.Close();
    EXPECT_EQ(Files(dir), files);
    EXPECT_EQ(testsupport::ReadFile(path), before);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
}

TEST(DbReadOnly, AReadOnlyOpenStillTakesItsShareOfTheLock) {
    TempDir dir;
    const QString path = PlainDb(dir, "t.mdb", "CREATE TABLE t (n INTEGER);");
    Workspace ws = NewWorkspace();
    Database reader = ws.OpenDatabase(path, false, true);
    // A read-only reader still holds its share: an exclusive open is refused.
    EXPECT_EQ(ErrorOf([&] { ws.OpenDatabase(path, true); }), ErrAlreadyOpen);
    reader.Close();
    Database exclusive = ws.OpenDatabase(path, true, true);
    // A read-only exclusive open refuses a read-only shared one.
    EXPECT_EQ(ErrorOf([&] { ws.OpenDatabase(path, false, true); }), ErrAlreadyOpen);
    const QString text = dir.file("letter.mdb");
    testsupport::WriteFile(text, "Dear sir,\n");
    // Read-only opens apply the same format and existence checks.
    EXPECT_EQ(ErrorOf([&] { ws.OpenDatabase(text, false, true); }), ErrUnrecognizedFormat);
    EXPECT_EQ(ErrorOf([&] { ws.OpenDatabase(dir.file("none.mdb"), false, true); }), ErrFileNotFound);
}

namespace {

// A program killed halfway through a transaction, as it leaves the disk: the database
// with some of the transaction's pages written over, and the hot journal that puts them
// back. The committed rows: 300, each with its text in small letters.
QString CrashImage(const TempDir& dir, const QString& name) {
    // A folder of its own, removed on return, holds the original the crash image is copied from.
    TempDir staging;
    // 300 rows, each with 400 random bytes as 800 lowercase hex letters.
    const QString original = PlainDb(staging, name,
                                     "CREATE TABLE log (n INTEGER, t TEXT);"
                                     "WITH RECURSIVE i(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM i WHERE n < 300) "
                                     "INSERT INTO log SELECT n, lower(hex(randomblob(400))) FROM i;");
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(original).constData(), &db), SQLITE_OK);
    // A small page cache spills the changed pages into the file before any commit.
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA cache_size=10; BEGIN; UPDATE log SET t = upper(t);", nullptr, nullptr, nullptr),
              SQLITE_OK);
    const QString path = dir.file(name);
    // File and hot journal are copied while the transaction is still open, which is the disk state
    // a crash at that moment leaves.
    EXPECT_TRUE(QFile::copy(original, path));
    EXPECT_TRUE(QFile::copy(original + "-journal", path + "-journal"));
    // Rolled back only in the staging folder; the copies keep the half-written state.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // The copy must differ from the rolled-back original, proving pages were written before the
    // commit.
    EXPECT_NE(testsupport::ReadFile(path), testsupport::ReadFile(original)) << "no page was written before the crash";
    return path;
}

// Rows of the crash image as another SQLite program reads them: the rollback done first.
int CommittedRows(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    int rows = -1;
    // Another SQLite connection rolls back a hot journal on its first read; rows still in
    // lowercase were never changed. Any failed step leaves -1.
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT count(*) FROM log WHERE t = lower(t)", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        rows = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

}  // namespace

// A crash's journal in a folder the user cannot write cannot be rolled back and removed:
// the folder is what stands in the way, so the answer is the folder's error, naming both,
// and the crash image stays whole for a user who can write there.
TEST(DbHotJournal, AHotJournalInAFolderTheUserCannotWriteIsAPathErrorNamingTheFileAndFolder) {
    struct Caso {
        const char* modo;
        bool escribible;
        bool diarioAjeno = false;
    };
    // Each mode with the folder closed, the journal alone closed to the other user in the fifth
    // case, and the folder open in the last case.
    for (const Caso& c : {Caso{"compartida", false}, Caso{"exclusiva", false}, Caso{"lectura", false},
                          Caso{"compacta", false}, Caso{"compartida", false, true}, Caso{"compartida", true}}) {
        SCOPED_TRACE(testing::Message() << c.modo << (c.escribible ? ", the folder writable" : "")
                                        << (c.diarioAjeno ? ", the journal read-only" : ""));
        TempDir dir;
        const QString path = CrashImage(dir, "log.mdb");
        {
            // The folder's permissions last for this scope only; once it ends, the checks below
            // run as a user who can write there.
            Carpeta carpeta(dir, c.escribible, c.diarioAjeno);
            // Another process opens the database in the given mode and reports the error number
            // and text.
            const auto [numero, descripcion] = AbreComoOtro(path, c.modo);
            if (c.escribible) {
                // Rolled back and opened.
                EXPECT_EQ(numero, 0) << descripcion.toStdString();
                EXPECT_FALSE(QFile::exists(path + "-journal"));
            } else {
                EXPECT_EQ(numero, ErrPathFileAccess) << descripcion.toStdString();
                EXPECT_TRUE(descripcion.contains("'" + path + "'")) << descripcion.toStdString();
                EXPECT_TRUE(descripcion.contains("'" + dir.path() + "'")) << descripcion.toStdString();
                EXPECT_TRUE(QFile::exists(path + "-journal"));
            }
        }
        // With the folder open again, a plain SQLite open rolls back and finds all 300 committed
        // rows.
        EXPECT_EQ(CommittedRows(path), 300);
        // That rollback also removes the journal.
        EXPECT_FALSE(QFile::exists(path + "-journal"));
    }
}
