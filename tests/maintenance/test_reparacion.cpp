// The repair of the address book and of every QSO, and the statistics rebuilt from the
// repaired log, on the demo folder's real tables (the field's country file).
#include "tests/maintenance/fixture_mantenimiento.h"

#include <QImage>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>

using mantenimiento::RebuildDirecc;
using mantenimiento::RebuildTablaLocators;

namespace {

// Each query lists its table ordered by the table's whole key, so two snapshots compare equal
// whatever order the rows were written in.
const char* const Estadisticas[] = {
    "SELECT Banda, Locator, TipoPropa, NroQSOs, NroConfirmaciones FROM locators ORDER BY Banda, Locator, TipoPropa",
    "SELECT Banda, DXCC, TipoPropa, Modo, NroQSOs, NroConfirmaciones FROM EntidadesDxcc "
    "ORDER BY Banda, DXCC, TipoPropa, Modo"};

}  // namespace

class Reparacion : public MantenimientoTest {
protected:
    // Locators rows come first, then entity rows, in one list, so a single comparison checks both
    // tables at once.
    QStringList EstadoEstadisticas() { return Filas("log.mdb", Estadisticas[0]) + Filas("log.mdb", Estadisticas[1]); }
};

// The seed log's own statistics are the reference: they are spoiled, then rebuilt, and must come
// back row for row.
TEST_F(Reparacion, TheRebuildOfTheSeedLogCountsTheStatisticsItHolds) {
    const QStringList guardadas = EstadoEstadisticas();
    // The seed holds 26 rows across both tables, so the final comparison cannot pass on two empty
    // tables.
    ASSERT_EQ(guardadas.size(), 26);
    // Every locator count becomes 5, and an entity row appears that no QSO supports. The rebuild
    // must therefore recount from nothing, not add onto the rows already there.
    Sql("log.mdb", "UPDATE locators SET NroQSOs = 5");
    Sql("log.mdb", "INSERT INTO EntidadesDxcc VALUES ('20m', '1', 'T', 3, 'CW', 0)");
    // The log is opened only after the direct edits to the file, so the rebuild works on the
    // spoiled tables.
    ArranqueConLog();
    RebuildTablaLocators();
    EXPECT_EQ(EstadoEstadisticas(), guardadas);
    EXPECT_TRUE(fines.isEmpty());
}

// A log of thousands of QSOs: every one repaired and counted once, the last as the first.
TEST_F(Reparacion, EveryQSOOfALongLogIsRepairedAndCountedOnce) {
    ArranqueConLog();
    dao::Database& log = modulo::Estado().dbLog;
    log.Execute("DELETE FROM log");
    // The recursive query makes 4500 QSOs with i from 1 to 4500. The square is JN00TD to JN99TD by
    // i % 100, and QSLR is 'D' when i is a multiple of 3 (1500 rows). CodDXCC and ZonaCQ start at
    // 0, so the repair has to fill every one.
    log.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4500) "
                "INSERT INTO log (Estacion, FechaHora, Completado, SWL, Locator, Frecuencia, TipoPropa, QSLR, CodDXCC, "
                "ZonaCQ, Modo) SELECT 'DL1ABC', '2024-03-10 12:00:00', 'S', 0, printf('JN%02dTD', i % 100), 14.2, 'F2', "
                "CASE WHEN i % 3 = 0 THEN 'D' ELSE '' END, 0, 0, 'CW' FROM n");
    RebuildTablaLocators();
    // All 4500 rows resolved from DL1ABC to entity 230 and CQ zone 14, the last as well as the
    // first.
    EXPECT_EQ(Valor("log.mdb", "SELECT COUNT(*) FROM log WHERE CodDXCC = 230 AND ZonaCQ = 14").toInt(), 4500);
    // A hundred squares of 45 QSOs each, a third of them confirmed.
    EXPECT_EQ(Filas("log.mdb", "SELECT COUNT(*), MIN(NroQSOs), MAX(NroQSOs), MIN(NroConfirmaciones), "
                               "MAX(NroConfirmaciones), COUNT(DISTINCT Locator) FROM locators"),
              QStringList({"100|45|45|15|15|100"}));
    // 14.2 lies in 20m and F2 counts as T, so every QSO falls into one entity row. Its counts
    // follow the square counts: since 3 and 100 share no factor, each square's 45 values of i
    // include exactly 15 multiples of 3.
    EXPECT_EQ(Filas("log.mdb", Estadisticas[1]), QStringList({"20m|230|T|CW|4500|1500"}));
}

// The squares' rows are added in the order of the table's key, whatever order the QSOs
// come in: its index grows at its end.
TEST_F(Reparacion, TheSquaresRowsAreAddedInTheOrderOfTheirKey) {
    ArranqueConLog();
    dao::Database& log = modulo::Estado().dbLog;
    log.Execute("DELETE FROM log");
    // Consecutive QSOs jump between keys. Prefixes cycle jn/IO/Jo in mixed case, numbers step by
    // 37 mod 100, frequencies cycle four bands and propagation cycles EME/SAT/F2, so the log's
    // order is far from the table's key order.
    log.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                "INSERT INTO log (Estacion, FechaHora, Completado, SWL, Locator, Frecuencia, TipoPropa, Modo) "
                "SELECT 'DL1ABC', '2024-03-10 12:00:00', 'S', 0, printf('%s%02d', CASE i % 3 WHEN 0 THEN 'jn' "
                "WHEN 1 THEN 'IO' ELSE 'Jo' END, (i * 37) % 100), CASE i % 4 WHEN 0 THEN 3.6 WHEN 1 THEN 14.2 "
                "WHEN 2 THEN 144.3 ELSE 7.1 END, CASE i % 5 WHEN 0 THEN 'EME' WHEN 1 THEN 'SAT' ELSE 'F2' END, 'CW' "
                "FROM n");
    RebuildTablaLocators();
    // rowid gives the order of insertion. Matching the key order below shows the rows were written
    // already sorted.
    const QStringList escritas = Filas("log.mdb", "SELECT Banda, Locator, TipoPropa FROM locators ORDER BY rowid");
    // With more than 100 rows, a sorted result cannot come about by chance on a handful of rows.
    ASSERT_GT(escritas.size(), 100);
    EXPECT_EQ(escritas, Filas("log.mdb", "SELECT Banda, Locator, TipoPropa FROM locators ORDER BY Banda, Locator, TipoPropa"));
}

// Each QSO alone in the log, repaired; the fields as the rebuild leaves them.
TEST_F(Reparacion, EachFieldOfAQSOIsRepairedByItsRule) {
    struct Caso {
        const char* regla;
        QVariantList qso;  // Estacion, FechaHora, HoraFin, CodDXCC, ZonaCQ, ZonaITU, Continente, Locator, Diploma1
        const char* esperado;  // Estacion|FechaHora|HoraFin|CodDXCC|ZonaCQ|ZonaITU|Continente|Diploma1
    };
    // A default-constructed QVariant binds as SQL NULL. The expected row shows a null HoraFin as
    // "NULL".
    const QVariant N;  // Null
    const QString dia = "2024-03-10 12:00:00";
    const Caso casos[] = {
        {"entity, zones and continent lost", {"DL1ABC", dia, N, 0, 0, 0, N, "JO62QM", N},
         "DL1ABC|2024-03-10 12:00:00|NULL|230|14|28|EU|"},
        {"an entity above the highest known", {"DL1ABC", dia, N, 9999, 14, 28, "EU", "JO62QM", N},
         "DL1ABC|2024-03-10 12:00:00|NULL|230|14|28|EU|"},
        {"a valid entity is kept as it is", {"DL1ABC", dia, N, 281, 14, 28, "XX", "JO62QM", N},
         "DL1ABC|2024-03-10 12:00:00|NULL|281|14|28|XX|"},
        {"433 becomes 344", {"DL1ABC", dia, N, 433, 14, 28, "EU", "JO62QM", N},
         "DL1ABC|2024-03-10 12:00:00|NULL|344|14|28|EU|"},
        {"522 before it counts", {"Z60A", "2005-01-01 10:00:00", N, 522, 15, 28, "EU", "KN02", N},
         "Z60A|2005-01-01 10:00:00|NULL|0|15|28|EU|"},
        {"522 resolved before it counts", {"Z60A", "2005-01-01 10:00:00", N, 0, 15, 28, "EU", "KN02", N},
         "Z60A|2005-01-01 10:00:00|NULL|0|15|28|EU|"},
        {"522 once it counts", {"Z60A", dia, N, 522, 15, 28, "EU", "KN02", N}, "Z60A|2024-03-10 12:00:00|NULL|522|15|28|EU|"},
        {"zones out of range", {"DL1ABC", dia, N, 230, 41, 76, "EU", "JO62QM", N},
         "DL1ABC|2024-03-10 12:00:00|NULL|230|14|28|EU|"},
        {"a callsign that resolves to nothing keeps its values", {"QQQQ", dia, N, 0, 0, 99, N, "", N},
         "QQQQ|2024-03-10 12:00:00|NULL|0|0|99||"},
        {"an entity beyond the validity tables counts at every date", {"9Z9ZZ", "1950-01-01 10:00:00", N, 0, 20, 39, "AS", "", N},
         "9Z9ZZ|1950-01-01 10:00:00|NULL|700|20|39|AS|"},
        {"a zone text too long is no zone", {"9Z9ZY", dia, N, 700, 99, 39, "AS", "", N},
         "9Z9ZY|2024-03-10 12:00:00|NULL|700|99|39|AS|"},
        {"Antarctica's continent", {"3Y0ZZ", dia, N, 13, 13, 74, "", "", N}, "3Y0ZZ|2024-03-10 12:00:00|NULL|13|13|74|AN|"},
        {"ends at midnight after starting at 23:30", {"DL1ABC", "2024-03-10 23:30:00", "2024-03-11 00:00:00", 230, 14, 28, "EU", "", N},
         "DL1ABC|2024-03-10 23:30:00|2024-03-11 00:00:00|230|14|28|EU|"},
        {"ends at midnight after starting at 23:00", {"DL1ABC", "2024-03-10 23:00:00", "2024-03-11 00:00:45", 230, 14, 28, "EU", "", N},
         "DL1ABC|2024-03-10 23:00:00|2024-03-11 00:00:45|230|14|28|EU|"},
        {"ends at midnight after starting at 23:15", {"DL1ABC", "2024-03-10 23:15:00", "2024-03-11 00:00:00", 230, 14, 28, "EU", "", N},
         "DL1ABC|2024-03-10 23:15:00|NULL|230|14|28|EU|"},
        {"ends at 00:00:30 after starting at 22:00", {"DL1ABC", "2024-03-10 22:00:00", "2024-03-11 00:00:30", 230, 14, 28, "EU", "", N},
         "DL1ABC|2024-03-10 22:00:00|NULL|230|14|28|EU|"},
        {"ends at 00:01", {"DL1ABC", "2024-03-10 22:00:00", "2024-03-11 00:01:00", 230, 14, 28, "EU", "", N},
         "DL1ABC|2024-03-10 22:00:00|2024-03-11 00:01:00|230|14|28|EU|"},
        {"a year of three digits", {"DL1ABC", "0199-06-01 10:00:00", N, 230, 14, 28, "EU", "", N},
         "DL1ABC|1990-06-01 10:00:00|NULL|230|14|28|EU|"},
        {"the year 1000", {"DL1ABC", "1000-06-01 10:00:00", N, 230, 14, 28, "EU", "", N},
         "DL1ABC|1000-06-01 10:00:00|NULL|230|14|28|EU|"},
        {"a Spanish station's province", {"EA4XYZ", dia, N, 281, 14, 37, "EU", "IN80DK", N},
         "EA4XYZ|2024-03-10 12:00:00|NULL|281|14|37|EU|M"},
        {"no province for a square", {"EA4XYZ", dia, N, 281, 14, 37, "EU", "IN80", N},
         "EA4XYZ|2024-03-10 12:00:00|NULL|281|14|37|EU|"},
        {"no province of three characters", {"EB3XYZ", dia, N, 281, 14, 37, "EU", "JN02AA", ""},
         "EB3XYZ|2024-03-10 12:00:00|NULL|281|14|37|EU|"},
        {"a province already there is kept", {"AM4XYZ", dia, N, 281, 14, 37, "EU", "IN80DK", "Z"},
         "AM4XYZ|2024-03-10 12:00:00|NULL|281|14|37|EU|Z"},
        {"the prefix compares case counting", {"ea4xyz", dia, N, 281, 14, 37, "EU", "IN80DK", N},
         "ea4xyz|2024-03-10 12:00:00|NULL|281|14|37|EU|"},
        {"no province outside Spain", {"DL1ABC", dia, N, 230, 14, 28, "EU", "IN80DK", N},
         "DL1ABC|2024-03-10 12:00:00|NULL|230|14|28|EU|"},
        {"slashed zeros", {"G4\u00D8XZ", dia, N, 223, 14, 27, "EU", "IO91WM", N}, "G40XZ|2024-03-10 12:00:00|NULL|223|14|27|EU|"},
        {"no start date", {"DL1ABC", N, N, 230, 14, 28, "EU", "", N}, "DL1ABC|0010-01-01 00:00:00|NULL|230|14|28|EU|"},
        {"no callsign", {N, dia, N, 0, 0, 0, N, "", N}, " |2024-03-10 12:00:00|NULL|0|0|0||"},
    };
    // The tables as the rules need them: Kosovo counts from 2008, a station in Antarctica
    // (AN), and a province code too long for the award field.
    Sql("tablas.mdb", "UPDATE DXCC SET FechaAlta = '2008-02-17 00:00:00' WHERE Codigo = 522");
    // Antarctica gets continent AN, CQ zone 13, ITU zone 74 and code 13, for the case whose stored
    // continent is empty.
    Sql("tablas.mdb", "INSERT INTO Paises (Indicat, Equiv, DXCC, CQ, Contin, Latitud, Longitud, ITU, NomArea, Codigo) "
                      "VALUES ('3Y0ZZ', NULL, 'CE9', '13', 'AN', -75, 0, '74', 'Antarctica', 13)");
    // An entity of a newer country list than table DXCC, which has no dates for it.
    Sql("tablas.mdb", "INSERT INTO Paises (Indicat, Equiv, DXCC, CQ, Contin, Latitud, Longitud, ITU, NomArea, Codigo) "
                      "VALUES ('9Z9ZZ', NULL, '9Z', '20', 'AS', 0, 0, '39', 'Nowhere', 700), "
                      "('9Z9ZY', NULL, '9Z', '20,21', 'AS', 0, 0, '39', 'Nowhere', 700)");
    // The province code 'ABC' has three characters, for the case that expects no province to be
    // written.
    Sql("tablas.mdb", "INSERT INTO TPEA VALUES ('JN02XX', 'ABC')");
    // With 522 as the highest code in DXCC, 9999 is above every known entity and 700 lies beyond
    // the table.
    ASSERT_EQ(Valor("tablas.mdb", "SELECT MAX(Codigo) FROM DXCC").toInt(), 522);
    ArranqueConLog();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.regla);
        // Each case is alone in the log, so the single row read back is its own and no case
        // affects another.
        modulo::Estado().dbLog.Execute("DELETE FROM log");
        // The binding order matches the column comment on Caso::qso. Completado and Frecuencia are
        // the same for every case.
        modulo::Estado().dbLog.Execute(
            "INSERT INTO log (Estacion, FechaHora, HoraFin, CodDXCC, ZonaCQ, ZonaITU, Continente, Locator, Diploma1, "
            "Completado, Frecuencia) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'S', 14.1)",
            c.qso);
        // The rebuild also recounts the statistics; only the repaired fields are checked here.
        RebuildTablaLocators();
        EXPECT_EQ(Filas("log.mdb", "SELECT Estacion, FechaHora, HoraFin, CodDXCC, ZonaCQ, ZonaITU, Continente, Diploma1 "
                                   "FROM log"),
                  QStringList({c.esperado}));
    }
    EXPECT_TRUE(fines.isEmpty());
}

// Many QSOs of one station, with others between them: each is resolved by its own date,
// and through an exception that counts today whatever the QSO's date.
TEST_F(Reparacion, TheQSOsOfOneStationAreEachResolvedByTheirOwnDate) {
    // Entity 230 now ends on 2010-01-01. DL1ABC at 23:59 on the last day resolves to 230, and two
    // minutes into 2010 it resolves to 0; the CQ zone is 14 both times.
    Sql("tablas.mdb", "UPDATE DXCC SET FechaBaja = '2010-01-01 00:00:00' WHERE Codigo = 230");
    // Both exceptions map to 281 and zone 33, but only DL2NOW's, dated 2999, is applied, at 2005
    // and at 2020 alike. DL3OLD's, dated 2001, is not used: that station falls back to its prefix,
    // 230 in 2005 and 0 in 2020.
    Sql("tablas.mdb", "INSERT INTO Exceptions VALUES ('DL2NOW', '2999-01-01 00:00:00', 281, 33, 'EU', 0, 0), "
                      "('DL3OLD', '2001-01-01 00:00:00', 281, 33, 'EU', 0, 0)");
    // The QSOs of one station come with dates out of order and other stations between them. A
    // value carried over from a station's previous QSO would give the wrong answer for the next.
    const struct {
        const char* estacion;
        const char* fecha;
        const char* esperado;  // CodDXCC|ZonaCQ
    } qsos[] = {
        {"DL1ABC", "2009-12-31 23:59:00", "230|14"}, {"EA4XYZ", "2009-12-31 23:59:30", "281|14"},
        {"DL1ABC", "2010-01-01 00:01:00", "0|14"},   {"DL2NOW", "2005-01-01 10:00:00", "281|33"},
        {"DL1ABC", "2005-01-01 10:00:00", "230|14"}, {"DL2NOW", "2020-01-01 10:00:00", "281|33"},
        {"DL3OLD", "2005-01-01 10:00:00", "230|14"}, {"DL2NOW", "2005-01-01 10:00:00", "281|33"},
        {"DL3OLD", "2020-01-01 10:00:00", "0|14"},
    };
    ArranqueConLog();
    modulo::Estado().dbLog.Execute("DELETE FROM log");
    QStringList esperado;
    for (const auto& q : qsos) {
        modulo::Estado().dbLog.Execute("INSERT INTO log (Estacion, FechaHora, CodDXCC, ZonaCQ, ZonaITU, Continente, "
                                       "Completado, Frecuencia) VALUES (?, ?, 0, 0, 28, 'EU', 'S', 14.1)",
                                       {q.estacion, q.fecha});
        esperado << QString(q.esperado);
    }
    RebuildTablaLocators();
    // rowid follows the order of insertion, so the expected list lines up with the qsos array.
    EXPECT_EQ(Filas("log.mdb", "SELECT CodDXCC, ZonaCQ FROM log ORDER BY rowid"), esperado);
}

TEST_F(Reparacion, EveryEmptyFieldOfTheRecordGetsTheDefaultOfItsType) {
    ArranqueConLog();
    modulo::Estado().dbLog.Execute("DELETE FROM log");
    // Only the callsign and the start date are given; every other field starts empty.
    modulo::Estado().dbLog.Execute("INSERT INTO log (Estacion, FechaHora) VALUES ('EA8/DL1ABC', '2024-03-10 12:00:00')");
    RebuildTablaLocators();
    // SOLOINDICATIVO keeps the part after the slash: EA8/DL1ABC gives DL1ABC. Numbers become 0,
    // the flag false and text empty, the two dates become 1899-12-30, and AZIMUTH, ELEVACION and
    // HoraFin stay NULL.
    EXPECT_EQ(Filas("log.mdb", "SELECT SOLOINDICATIVO, Frecuencia, FrecDown, SWL, Observacio, AZIMUTH, ELEVACION, "
                               "DIRECT_QSLSDATE, EQSL_QSLRDATE, HoraFin, Diploma30 FROM log"),
              QStringList({"DL1ABC|0|0|false||NULL|NULL|1899-12-30 00:00:00|1899-12-30 00:00:00|NULL|"}));
    // The empty remark is stored with type text, which the joined row alone cannot show.
    EXPECT_EQ(Valor("log.mdb", "SELECT typeof(Observacio) FROM log").toString(), "text");

    RebuildDirecc();
    // The seed's EA4ABC entry gets empty text, false and 0, and its FechaAlta is kept.
    EXPECT_EQ(Filas("direcc.mdb", "SELECT Telefono, EMail, QSLManager, QSLDirecta, NroQSOs, Observaciones, FechaAlta FROM "
                                  "direcc WHERE Indicativo = 'EA4ABC'"),
              QStringList({"|||false|0||2024-03-08 00:00:00"}));
    Sql("direcc.mdb", "UPDATE direcc SET FechaAlta = NULL");
    RebuildDirecc();
    // With FechaAlta nulled, three rows of the seed address book receive 0001-01-01.
    EXPECT_EQ(Valor("direcc.mdb", "SELECT COUNT(*) FROM direcc WHERE FechaAlta = '0001-01-01 00:00:00'").toInt(), 3);
}

TEST_F(Reparacion, AnEmptyEntityTableKeepsEveryCodeAndAnEmptyLogEmptiesTheStatistics) {
    Sql("tablas.mdb", "DELETE FROM DXCC");
    ArranqueConLog();
    // With DXCC empty there is no highest known code, so 9999 is not reset and stays as it is.
    modulo::Estado().dbLog.Execute("UPDATE log SET CodDXCC = 9999 WHERE Estacion = 'DL1ABC'");
    RebuildTablaLocators();
    EXPECT_EQ(Valor("log.mdb", "SELECT CodDXCC FROM log WHERE Estacion = 'DL1ABC'").toInt(), 9999);

    int ventanas = 0;
    // The callback counts refreshes of the progress window. With no QSOs the rebuild never shows
    // it and leaves both statistics tables empty.
    mantenimiento::PonAlRefrescar([&](mantenimiento::WProgreso&) { ++ventanas; });
    modulo::Estado().dbLog.Execute("DELETE FROM log");
    RebuildTablaLocators();
    EXPECT_EQ(EstadoEstadisticas(), QStringList());
    EXPECT_EQ(ventanas, 0);
}

// A failure in the middle of a rebuild undoes all of it.
TEST_F(Reparacion, AFailureHalfWayLeavesTheRecordsAndTheStatisticsAsTheyWere) {
    // Zone 0 on every row means a rebuild that completes changes every row, as the check at the
    // end confirms.
    Sql("log.mdb", "UPDATE log SET ZonaCQ = 0, Diploma2 = NULL");
    // The trigger aborts only the update of LU1ABC's row, so the failure comes partway through the
    // walk, after other rows were written. The direcc trigger does the same for EA4ABC.
    Sql("log.mdb", "CREATE TRIGGER roto BEFORE UPDATE ON log WHEN NEW.Estacion = 'LU1ABC' "
                   "BEGIN SELECT RAISE(ABORT, 'the disk gave up'); END");
    Sql("direcc.mdb", "CREATE TRIGGER roto BEFORE UPDATE ON direcc WHEN NEW.Indicativo = 'EA4ABC' "
                      "BEGIN SELECT RAISE(ABORT, 'the disk gave up'); END");
    const QStringList log = Filas("log.mdb", "SELECT * FROM log ORDER BY rowid");
    const QStringList direcc = Filas("direcc.mdb", "SELECT * FROM direcc ORDER BY rowid");
    const QStringList estadisticas = EstadoEstadisticas();
    ArranqueConLog();
    // Both rebuilds raise dao::DaoError. The comparisons below show that the rows updated before
    // the failure were undone as well.
    EXPECT_THROW(RebuildTablaLocators(), dao::DaoError);
    EXPECT_THROW(RebuildDirecc(), dao::DaoError);
    EXPECT_EQ(Filas("log.mdb", "SELECT * FROM log ORDER BY rowid"), log);
    EXPECT_EQ(Filas("direcc.mdb", "SELECT * FROM direcc ORDER BY rowid"), direcc);
    EXPECT_EQ(EstadoEstadisticas(), estadisticas);
    // The handles are usable again: no transaction was left open.
    modulo::Estado().dbLog.Execute("DROP TRIGGER roto");
    // Only the log's trigger is dropped, and the same handle now completes a rebuild that fills
    // every zone.
    RebuildTablaLocators();
    EXPECT_EQ(Valor("log.mdb", "SELECT COUNT(*) FROM log WHERE ZonaCQ = 0").toInt(), 0);
}

// A log without a field the repair reads: the item-not-found error, undone; without QSOs, nothing to read.
TEST_F(Reparacion, ALogLackingAFieldOfTheRepairFailsOnlyWhenItHasQSOs) {
    // Every QSO of the seed log lacks QSLManager once the column is gone.
    Sql("log.mdb", "ALTER TABLE log DROP COLUMN QSLManager");
    const QStringList log = Filas("log.mdb", "SELECT * FROM log ORDER BY rowid");
    ArranqueConLog();
    try {
        RebuildTablaLocators();
        ADD_FAILURE() << "no error";
    } catch (const dao::DaoError& fallo) {
        EXPECT_EQ(fallo.Number, 3265);
    }
    // Despite the error, the log is left exactly as it was before the rebuild.
    EXPECT_EQ(Filas("log.mdb", "SELECT * FROM log ORDER BY rowid"), log);
    modulo::Estado().dbLog.Execute("DELETE FROM log");
    // Once the log is empty, the rebuild reads no row, succeeds and leaves the statistics empty.
    RebuildTablaLocators();
    EXPECT_EQ(EstadoEstadisticas(), QStringList());
}

// The progress window on the screen follows the walk: each time the bar moves, the screen
// shows the bar as the window draws it then.
TEST_F(Reparacion, TheScreenShowsTheProgressBarWhereverTheWalkHasGot) {
    ArranqueConLog();
    dao::Database& log = modulo::Estado().dbLog;
    // The log is not emptied first, so the 300 QSOs added here come on top of the seed's.
    log.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                "INSERT INTO log (Estacion, FechaHora, Completado, SWL, Frecuencia, Modo) "
                "SELECT 'DL1ABC', '2024-03-10 12:00:00', 'S', 0, 14.2, 'CW' FROM n");
    QList<int> valores;
    int distintas = 0;
    mantenimiento::PonAlRefrescar([&](mantenimiento::WProgreso& v) {
        // Refreshes while the bar is hidden are skipped; only the moves the user could see are
        // checked.
        if (!v.ProgressBar1->isVisible()) return;
        valores << v.ProgressBar1->value();
        // The screen grab shows what is actually on the display, while grab() renders the widget
        // itself. Any difference counts as a move the screen did not follow.
        const QImage pantalla = v.screen()->grabWindow(v.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage dibujo = v.grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (pantalla != dibujo) ++distintas;
    });
    RebuildTablaLocators();
    // More than 50 recorded moves over roughly 300 QSOs show that the bar advanced many times, not
    // only at the end.
    ASSERT_GT(valores.size(), 50);
    // The bar's last value is the whole log's count, seed QSOs included, so the walk ends with the
    // bar full.
    EXPECT_EQ(valores.last(), Valor("log.mdb", "SELECT COUNT(*) FROM log").toInt());
    EXPECT_EQ(distintas, 0) << "of " << valores.size() << " moves of the bar";
}
