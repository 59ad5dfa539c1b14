// Counting QSOs into the statistics: a small log whose tables are written out below, on
// the demo folder's band table.
#include "tests/maintenance/fixture_mantenimiento.h"

namespace {

struct Qso {
    const char* completado;
    bool swl;
    const char* locator;
    double frecuencia;
    const char* propagacion;
    const char* qsl;
    int entidad;
    const char* modo;
};

}  // namespace

class Estadisticas : public MantenimientoTest {
protected:
    void SetUp() override {
        MantenimientoTest::SetUp();
        ArranqueConLog();
        mantenimiento::CargaTablasReferencia();
        modulo::Estado().dbLog.Execute("DELETE FROM log");
        modulo::Estado().dbLog.Execute("DELETE FROM locators");
        modulo::Estado().dbLog.Execute("DELETE FROM EntidadesDxcc");
    }
    // The QSOs of the list in an empty log, with empty statistics.
    void Anade(const std::vector<Qso>& qsos) {
        dao::Database& log = modulo::Estado().dbLog;
        for (const char* tabla : {"log", "locators", "EntidadesDxcc"}) log.Execute(QString("DELETE FROM %1").arg(tabla));
        for (const Qso& q : qsos)
            log.Execute("INSERT INTO log (Estacion, FechaHora, Completado, SWL, Locator, Frecuencia, TipoPropa, QSLR, "
                        "CodDXCC, Modo) VALUES ('EA3BRL', '2024-03-10 12:00:00', ?, ?, ?, ?, ?, ?, ?, ?)",
                        {q.completado, q.swl, q.locator, q.frecuencia, q.propagacion, q.qsl, q.entidad, q.modo});
    }
    // Every QSO of the list counted, one after the other.
    void Cuenta(const std::vector<Qso>& qsos) {
        Anade(qsos);
        dao::Database& log = modulo::Estado().dbLog;
        for (dao::Recordset rs = log.OpenRecordset("SELECT * FROM log ORDER BY rowid"); !rs.Eof(); rs.MoveNext())
            mantenimiento::ActualizaEstadisticasQSO(rs);
    }
    QStringList Locators() {
        return Filas("log.mdb", "SELECT Banda, Locator, TipoPropa, NroQSOs, NroConfirmaciones FROM locators "
                                "ORDER BY Banda, Locator, TipoPropa");
    }
    QStringList Entidades() {
        return Filas("log.mdb", "SELECT Banda, DXCC, TipoPropa, Modo, NroQSOs, NroConfirmaciones FROM EntidadesDxcc "
                                "ORDER BY Banda, DXCC, TipoPropa, Modo");
    }
};

TEST_F(Estadisticas, ASmallLogCountsIntoTheseTables) {
    Cuenta({
        {"S", false, "JN11CJ", 14.2, "F2", "D", 281, "SSB"},
        {"S", false, "JN11AA", 14.0, "F2", "", 281, "CW"},      // the band's lower limit; a second mode
        {"?", false, "IN80DK", 14.1, "F2", "D", 281, "SSB"},    // not completed
        {"NIL", false, "IN80DK", 14.1, "F2", "D", 281, "SSB"},  // not completed
        {"n", false, "IN80DK", 7.3, "F2", "d", 230, "CW"},      // completed; the upper limit; confirmed
        {"S", true, "JO62QM", 14.1, "F2", "D", 230, "CW"},      // a listener's report
        {"S", false, "KO85TR", 144.05, "EME", "E", 54, "CW"},   // moonbounce, not confirmed
        {"S", false, "KO85TR", 144.05, "eme", "", 54, "CW"},    // terrestrial
        {"S", false, "IM99TL", 145.9, "SAT", "B", 281, "FM"},
        {"S", false, "XX", 14.2, "F2", "", 291, "SSB"},         // no square, the entity still
        {"S", false, "FN42LI", 14.2, "", "", 0, "SSB"},         // no entity, the square still
        {"S", false, "FN42LI", 15.0, "F2", "D", 291, "SSB"},    // in no band
        {"S", false, "JN11CJ", 1250.0, "F2", "", 281, "SSB"},   // the table's last band
    });
    EXPECT_EQ(Locators(), QStringList({"20m|FN42|T|1|0", "20m|JN11|T|2|1", "23cm|JN11|T|1|0", "2m|IM99|S|1|1",
                                       "2m|KO85|E|1|0", "2m|KO85|T|1|0", "40m|IN80|T|1|1"}));
    EXPECT_EQ(Entidades(), QStringList({"20m|281|T|CW|1|0", "20m|281|T|SSB|1|1", "20m|291|T|SSB|1|0",
                                        "23cm|281|T|SSB|1|0", "2m|281|S|FM|1|1", "2m|54|E|CW|1|0", "2m|54|T|CW|1|0",
                                        "40m|230|T|CW|1|1"}));
}

TEST_F(Estadisticas, TheBandOfAFrequencyIsTheFirstWhoseLimitsHoldIt) {
    const struct {
        double frecuencia;
        const char* banda;
    } casos[] = {{1.8, "160m"}, {2.0, "160m"}, {3.6, "80m"}, {14.35, "20m"}, {14.351, ""},
                 {1300.0, "23cm"}, {1300.1, ""}, {0.5, ""}};
    for (const auto& c : casos) EXPECT_EQ(mantenimiento::BandaDeFrecuencia(c.frecuencia), c.banda) << c.frecuencia;
}

// Counted one QSO at a time into the tables, or all at once by the rebuild.
TEST_F(Estadisticas, LowerAndUpperCaseOfASquareOrAModeAreOneRow) {
    const std::vector<Qso> qsos = {
        {"S", false, "JN11CJ", 14.2, "F2", "D", 281, "SSB"},
        {"S", false, "jn11aa", 14.1, "F2", "", 281, "ssb"},
        {"S", false, "Jn11BB", 14.3, "F2", "b", 281, "Ssb"},
    };
    for (bool rebuild : {false, true}) {
        SCOPED_TRACE(rebuild ? "rebuild" : "one QSO at a time");
        if (rebuild) {
            Anade(qsos);
            mantenimiento::RebuildTablaLocators();
        } else {
            Cuenta(qsos);
        }
        // The row keeps the spelling of the QSO that made it.
        EXPECT_EQ(Locators(), QStringList({"20m|JN11|T|3|2"}));
        EXPECT_EQ(Entidades(), QStringList({"20m|281|T|SSB|3|2"}));
    }
}
