// The databases the programs create compare texts as the old engine did, without
// regard to letter case: a key stored in one case is found when asked for in another,
// through the program's own readers where it has them.
#include "tools/makedata/datafolder.h"
#include "tests/shared/fixture_modulo.h"

#include "shared/pais.h"

// Readable QString values in failure messages.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Each test opens empty databases through Vacia, fills them with rows whose text case differs from
// the later lookup, and reads one-column results through Columna.
class TextosSinCaso : public ModuloTest {
protected:
    // An empty database of one of makedata's schemas, opened through the engine.
    dao::Database Vacia(const QString& esquema) {
        const QString ruta = dir.file(esquema + ".mdb");
        // Only the schema is created, so each test's assertions rest on the rows it inserts
        // itself.
        datafolder::CreaBaseDatos(ruta, esquema, datafolder::Contenido::SoloEsquema);
        return dao::DBEngine::Instance().OpenDatabase(ruta);
    }
    static QStringList Columna(dao::Recordset rs) {
        QStringList valores;
        // Reads column 0 of every row as text until Eof, so a query with no rows gives an empty
        // list.
        for (; !rs.Eof(); rs.MoveNext()) valores << rs.Fields(0).Value().toString();
        return valores;
    }
};

// Languages 1 to 3 are read from the Espanyol, Ingles and Catalan tables of dbTablas, and language
// 4 from the Language table of dbIdioma, going by the texts expected below.
TEST_F(TextosSinCaso, LanguageTextsAndUrlsAreFoundWhateverTheCaseOfTheirKey) {
    auto& e = modulo::Estado();
    e.dbTablas = Vacia("tablas");
    e.dbTablas.Execute("INSERT INTO Espanyol VALUES ('ATENCION', 'Atención')");
    e.dbTablas.Execute("INSERT INTO Ingles VALUES ('atencion', 'Attention'), ('Buscando', 'Searching')");
    e.dbTablas.Execute("INSERT INTO Catalan VALUES ('AtencioN', 'Atenció')");
    e.dbTablas.Execute("INSERT INTO URL VALUES ('url_gmaps_e', 'https://maps.example.org/?q=1')");
    e.dbIdioma = Vacia("idioma");
    e.dbIdioma.Execute("INSERT INTO Language VALUES ('ATENCION', 'Achtung')");

    // In the last case, "Ninguna" is in no table, so the expected text is empty.
    struct Caso { int idioma; QString clave, texto; };
    const Caso casos[] = {
        {1, "Atencion", "Atención"}, {2, "Atencion", "Attention"}, {3, "Atencion", "Atenció"},
        // The user's own table holds the key: no fall-back to English.
        {4, "Atencion", "Achtung"},  {4, "BUSCANDO", "Searching"}, {4, "Ninguna", ""},
    };
    for (const Caso& c : casos) {
        e.Idioma = c.idioma;
        // The language and key are streamed into the message so a failure names its case.
        EXPECT_EQ(modulo::TextoIdioma(c.clave), c.texto) << c.idioma << " " << c.clave.toStdString();
    }
    // The URL key is stored in lower case and asked for in upper case.
    EXPECT_EQ(modulo::TextoURL("URL_GMAPS_E"), "https://maps.example.org/?q=1");
}

TEST_F(TextosSinCaso, AStationsLocatorIsFoundWhateverTheCaseOfItsCallsign) {
    auto& e = modulo::Estado();
    e.dbTablas = Vacia("tablas");
    e.dbTablas.Execute("INSERT INTO CallBook VALUES ('kh6xyz', 'FN31PR', '2023-05-01 00:00:00')");
    // At this point only CallBook holds the callsign, stored in lower case.
    EXPECT_EQ(modulo::BuscaLocatorEstacion("KH6XYZ"), "FN31PR");

    // The VHF list's newer entry, then the log's, take its place.
    e.dbVhf = Vacia("vhf");
    // Dated 2024, this entry is newer than the CallBook row of 2023, so its locator is expected
    // instead.
    e.dbVhf.Execute("INSERT INTO vhf VALUES ('Kh6Xyz', 'BL11BH', '2024')");
    EXPECT_EQ(modulo::BuscaLocatorEstacion("KH6XYZ"), "BL11BH");
    e.dbLog = Vacia("log");
    // The log row's locator is then expected over both the VHF entry and the CallBook row.
    e.dbLog.Execute("INSERT INTO log (FechaHora, Estacion, Locator) VALUES ('2024-03-02 09:15:00', 'kh6xyz', 'BK29')");
    EXPECT_EQ(modulo::BuscaLocatorEstacion("KH6XYZ"), "BK29");
}

TEST_F(TextosSinCaso, CountryTablesMatchCallsignsAndDesignatorsWhateverTheirCase) {
    auto& e = modulo::Estado();
    e.dbTablas = Vacia("tablas");
    // The third value, 29, is the code asserted below, and the lower-case call must still match
    // "EF8R".
    e.dbTablas.Execute("INSERT INTO Exceptions VALUES ('ef8r', NULL, 29, 33, 'AF', 28.1, -15.4)");
    const modulo::DatosPais excepcion = modulo::BuscaPais("EF8R");
    EXPECT_EQ(excepcion.Equiv, "EXCEPCION");
    EXPECT_EQ(excepcion.Codigo, 29);

    // Several rows of one designator: the one whose pattern is the designator and "*" names it.
    e.dbTablas.Execute("INSERT INTO Paises (Indicat, DXCC, NomArea, Codigo) VALUES "
                       "('EA#', 'EA', 'Not this one', 281), ('ea*', 'ea', 'Spain', 281)");
    // "ea*" is the designator followed by "*" once case is ignored, so its NomArea wins over the
    // "EA#" row inserted first.
    EXPECT_EQ(modulo::NombreAreaDXCC("EA"), "Spain");
}

TEST_F(TextosSinCaso, ThePrefixCacheKeepsTheTablesOrderThroughTheCaseBlindIndex) {
    auto& e = modulo::Estado();
    e.dbTablas = Vacia("tablas");
    // Equal scores for EA4XYZ: the row read first wins. The index would give "EA#" first.
    e.dbTablas.Execute("INSERT INTO Paises (Indicat, DXCC, Codigo) VALUES ('EA*', 'FIRST', 1), ('EA#', 'SECOND', 2)");
    modulo::DatosPais datos;
    modulo::BuscaPrefijoPaises("EA4XYZ", datos, false);
    // "FIRST" shows that the cache kept the order in which rows were inserted and read, not the
    // order the index would give.
    EXPECT_EQ(datos.DXCC, "FIRST");
}

TEST_F(TextosSinCaso, StatisticsKeysThatDifferOnlyInCaseAreOneKey) {
    dao::Database log = Vacia("log");
    log.Execute("INSERT INTO locators VALUES ('20m', 'jn11', 'T', 3, 1)");
    dao::Recordset rs = log.OpenRecordset(
        "SELECT NroQSOs FROM locators WHERE Banda = ? AND Locator = ? AND TipoPropa = ?", {"20M", "JN11", "t"});
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.Fields(0).Value().toInt(), 3);
    rs.Close();
    log.Execute("INSERT INTO locators VALUES ('20M', 'JN11', 't', 2, 0)");
    // The new row differs from the first only in case, so GROUP BY makes one group: 3 + 2 gives
    // "5".
    EXPECT_EQ(Columna(log.OpenRecordset("SELECT SUM(NroQSOs) FROM locators GROUP BY Banda, Locator, TipoPropa")),
              QStringList{"5"});

    log.Execute("INSERT INTO EntidadesDxcc VALUES ('20m', '230', 'T', 1, 'ssb', 0), ('20m', '230', 'T', 1, 'SSB', 1)");
    // "ssb" and "SSB" count as one distinct row, so the count is 1.
    EXPECT_EQ(Columna(log.OpenRecordset("SELECT COUNT(*) FROM (SELECT DISTINCT Banda, DXCC, TipoPropa, Modo "
                                        "FROM EntidadesDxcc)")),
              QStringList{"1"});
    log.Execute("INSERT INTO log (FechaHora, Estacion, Modo) VALUES ('2024-03-02 09:15:00', 'dl1abc', 'cw')");
    // Both = and LIKE ignore case, and the value comes back as it was stored: "cw".
    EXPECT_EQ(Columna(log.OpenRecordset("SELECT Modo FROM log WHERE Estacion = 'DL1ABC' AND Modo LIKE 'CW'")),
              QStringList{"cw"});
}

TEST_F(TextosSinCaso, EveryOtherDatabaseFindsAndSortsItsTextsWhateverTheirCase) {
    struct Caso { const char* esquema; const char* filas; const char* consulta; QStringList esperado; };
    const Caso casos[] = {
        {"config", "INSERT INTO Bralto (Origen, CB) VALUES ('cd', 'arcb')", "SELECT CB FROM Bralto WHERE Origen = 'CD'",
         {"arcb"}},
        {"config", "INSERT INTO Configuracion2 (ServidorSpots) VALUES ('Spots.Example.NET')",
         "SELECT ServidorSpots FROM Configuracion2 WHERE ServidorSpots = 'spots.example.net'", {"Spots.Example.NET"}},
        {"direcc", "INSERT INTO direcc (Indicativo) VALUES ('ea4abc'), ('B1X'), ('EA4ABD')",
         "SELECT Indicativo FROM direcc WHERE Indicativo IN ('EA4ABC', 'b1x', 'ea4abd') ORDER BY Indicativo",
         {"B1X", "ea4abc", "EA4ABD"}},
        {"iota", "INSERT INTO \"References\" VALUES ('eu-004', 'Baleares')",
         "SELECT Description FROM \"References\" WHERE Code = 'EU-004'", {"Baleares"}},
        {"work", "INSERT INTO Temporal VALUES ('clave', 'valor')", "SELECT Valor FROM Temporal WHERE Clave = 'CLAVE'",
         {"valor"}},
        {"tablas", "INSERT INTO TPEA VALUES ('in80xx', 'M'), ('IN83XX', 'BI')",
         "SELECT TPEA_PRO FROM TPEA WHERE TPEA_LOC >= 'IN80DK' ORDER BY TPEA_LOC LIMIT 1", {"M"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.consulta);
        // Two cases use the config schema, so the file left at this path by the earlier case is
        // removed before Vacia creates it again.
        QFile::remove(dir.file(QString(c.esquema) + ".mdb"));
        dao::Database db = Vacia(c.esquema);
        db.Execute(c.filas);
        EXPECT_EQ(Columna(db.OpenRecordset(c.consulta)), c.esperado);
        // The database is closed before the next iteration, which may remove its file.
        db.Close();
    }
}

}  // namespace
