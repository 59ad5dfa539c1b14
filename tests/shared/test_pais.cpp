// Country resolution: the deciding part of a callsign, the special rules, the
// exceptions table with its trace, equivalences, the one-entry cache and the station's
// last known locator, on small hand-made tables.
#include "tests/shared/pais_fixture.h"

using namespace modulo;
using paistest::TablasPais;

TEST(CalculaPrefijo, FindsThePartThatDecidesTheCountry) {
    struct Caso { const char* indicativo; const char* prefijo; } casos[] = {
        {"DL1XYZ/P", "DL1XYZ"},
        {"EA8/DL1XYZ", "EA8"},
        {"DL1XYZ/EA8", "EA8"},
        {"EA/DL1XYZ", "Error4"},
        {"DL1XYZ/EA", "Error4"},
        {"AO/DL1XYZ", "Error4"},
        {"K1XYZ/4", "K4"},
        {"KH6XYZ/7", "KH7"},
        {"VP2E/K1XYZ/P", "VP2E"},
        {"DL1XYZ/7/9X", "Error3"},
        {"EA4-XY/P", "Error2"},
        {"ea4xy/p", "Error2"},
        {" DL1XYZ/QRP ", "DL1XYZ"},
        {"DL1XYZ/MMX", "DL1XYZ"},       // three letters are dropped
        {"DL1XYZ/59", "DL1XYZ"},        // so is a number of two or more digits
        {"F5XYZ/P12", "F5XYZ"},         // P and two more, on a French callsign
        {"DL1XYZ/P12", "P12"},
        {"F/DL1XYZ", "F"},              // a single letter
        {"DL/EA1XYZ", "DL"},
        {"EI/DL1XYZ", "EI"},
        {"4X/DL1XYZ", "4X0"},           // only a leading digit: "0" is added
        {"DL1XY2Z/P", "Error1"},        // letters between the digits, first character no digit
        {"3DA0XY/P", "3DA0XY"},
        {"DL1XYZ", "DL1XYZ"},
        {"DL1XYZ/LH", "DL1XYZ"},        // a lighthouse
        {"DL1AB/EA8CD", "DL1AB"},       // as many characters after the last digit: the head
        {"EA8CD/DL1AB", "EA8CD"},
        {"EA8/DL1", "EA8"},
    };
    for (const Caso& c : casos) EXPECT_EQ(CalculaPrefijo(c.indicativo), c.prefijo) << c.indicativo;
    // Each of these suffixes is dropped; kept, it would decide the country itself.
    for (const char* sufijo : {"LH", "R", "T", "E", "AE", "J", "QRPP", "QRP", "B", "A", "MA", "MM", "M", "P"})
        EXPECT_EQ(CalculaPrefijo(QString("DL1XYZ/") + sufijo), "DL1XYZ") << sufijo;
}

TEST(EsIndicativoValido, AcceptsCapitalsDigitsSlashAndTheSlashedZeroWhenOn) {
    ReiniciaEstado();
    EXPECT_TRUE(EsIndicativoValido("EA4XYZ/P"));
    EXPECT_TRUE(EsIndicativoValido(""));
    EXPECT_FALSE(EsIndicativoValido("ea4xyz"));
    EXPECT_FALSE(EsIndicativoValido("EA4 XYZ"));
    EXPECT_FALSE(EsIndicativoValido("EA4" + QString(CeroBarrado)));
    Estado().BarrarCero = true;
    EXPECT_TRUE(EsIndicativoValido("EA4" + QString(CeroBarrado)));
    EXPECT_FALSE(EsIndicativoValido("EA4" + QString(CeroBarradoMinus)));
    ReiniciaEstado();
}

TEST(PosicionesPais, DigitsAndCharactersCountFromOne) {
    EXPECT_EQ(PosPrimerDigito("EA4XY5"), 3);
    EXPECT_EQ(PosUltimoDigito("EA4XY5"), 6);
    EXPECT_EQ(PosPrimerDigito("EAXY"), 0);
    EXPECT_EQ(PosUltimoDigito(""), 0);
    EXPECT_EQ(PosUltimoCaracter('/', "EA8/DL1XYZ/P"), 11);
    EXPECT_EQ(PosUltimoCaracter('p', "EA8/P"), 0);
    EXPECT_EQ(PosUltimoCaracter('/', ""), 0);
}

TEST(FechaUpDate, ReadsTheFirstDayOfThePeriod) {
    const QDateTime d1901(QDate(1901, 1, 1), QTime(0, 0));
    struct Caso { const char* valor; QDate fecha; } casos[] = {
        {"95", QDate(1995, 1, 1)},
        {"1995", QDate(1995, 1, 1)},
        {"5/95", QDate(1995, 5, 1)},
        {"05/95", QDate(1995, 5, 1)},
        {" 05/1995 ", QDate(1995, 5, 1)},
        {"13/95", QDate(2000, 1, 1)},
        {"ab", QDate(2000, 1, 1)},
        {"", QDate(1901, 1, 1)},
        {"199", QDate(1901, 1, 1)},
        {"5/1995", QDate(1901, 1, 1)},
    };
    for (const Caso& c : casos) {
        const QDateTime r = FechaUpDate(c.valor);
        EXPECT_EQ(r.date(), c.fecha) << c.valor;
        EXPECT_EQ(r.time(), QTime(0, 0)) << c.valor;
    }
}

namespace {

// Prefix rows whose designators show which part of the callsign decided.
class BuscaPaisTest : public TablasPais {
protected:
    void SetUp() override {
        TablasPais::SetUp();
        Tablas().BeginTrans();
        for (const char* p : {"DL", "EA", "EA8", "UA", "R", "KG4", "KH6", "FR", "FO", "G", "JW", "SV",
                              "AH", "KH", "WH", "AL", "KL", "WL", "KP", "WP"})
            Prefijo(QString(p) + "*", p);
        Prefijo("K*", "K", 291);
        // A row for each suffix country: its designator shows that the whole callsign decided.
        for (const char* p : {"FR*/G", "FK*/C", "FO*/A", "FO*/M", "GM*/S", "JD1*/O", "JW*/B", "SV*/A",
                              "VP8*/G", "VP8*/S", "VU7*/L", "ZK1*/N"})
            Prefijo(p, QString(p).remove('*'));
        Tablas().CommitTrans();
    }
};

}  // namespace

TEST_F(BuscaPaisTest, SuffixesAndPrefixRulesChooseTheDecidingPart) {
    struct Caso { const char* indicativo; const char* dxcc; } casos[] = {
        {"DL1XYZ/MM", "ErrorQ"},
        {"DL1XYZ/MA", "ErrorQ"},
        {"DL1XYZ/AM", "ErrorQ"},
        {"DL1XYZ/MMX", "DL"},
        {"FR5XY/G", "FR/G"},      // suffix countries keep the whole callsign
        {"FO5XY/M", "FO/M"},
        {"FO5XY/B", "FO"},        // B is no suffix country of FO: dropped
        {"FR5XY/GL", "G"},        // two characters: the suffix decides
        {"FR5XY/Q", "FR"},        // FR keeps the whole callsign with any one character
        {"FK8XY/C", "FK/C"},
        {"FO5XY/A", "FO/A"},
        {"GM3XYZ/S", "GM/S"},
        {"JD1XYZ/O", "JD1/O"},
        {"JW5XY/B", "JW/B"},
        {"SV5XY/A", "SV/A"},
        {"VP8XY/G", "VP8/G"},
        {"VP8XY/S", "VP8/S"},
        {"VU7XY/L", "VU7/L"},
        {"ZK1XY/N", "ZK1/N"},
        {"K1ABC/MVIX", "K"},      // a suffix beginning with MVI keeps it too
        {"K1ABC/MVI", "K"},
        {"EA4-XY/P", "Error2"},
        {"EA4-XY", "EA"},         // without "/" the callsign is not checked
        {"DL1XYZ/7/9X", "Error3"},
        {"DL1XY2Z/P", "Error1"},
        {"EA/DL1XYZ", "EA"},      // Error4 stands for Spain
        {"EA8/DL1XYZ/P", "EA8"},
        {"R1/DL1XYZ", "UA"},
        {"U5/DL1XYZ", "UA"},
        {"R1ABC", "R"},
        {"KG4X", "K"},            // KG4 of any length but five is mainland
        {"KG4XY", "KG4"},
        {"KG4XYZ", "K"},
        {"KG4XYZW", "K"},
        {" dl1xyz ", "DL"},
    };
    for (const Caso& c : casos) {
        DatosPais d;
        BuscaPais(c.indicativo, d);
        EXPECT_EQ(d.DXCC, c.dxcc) << c.indicativo;
    }
    // A result of the pattern path carries the whole row.
    const DatosPais d = BuscaPais("KG4XYZ");
    EXPECT_EQ(d.Codigo, 291);
    EXPECT_EQ(d.NomArea, "Area K");
    EXPECT_EQ(d.ZonaCQ, "14");
}

TEST_F(BuscaPaisTest, UsPrefixesOutsideTheMainlandFollowTheStationsLocator) {
    // Every prefix and every mainland field once; K is the mainland's row.
    struct Caso { const char* indicativo; const char* locator; const char* dxcc; } casos[] = {
        {"AH6XYZ", "CN85", "K"},
        {"KH6XYZ", "EL29", "K"},
        {"WH6XYZ", "EN52", "K"},
        {"AL7XYZ", "FN31", "K"},
        {"KL7XYZ", "CM87", "K"},
        {"WL7XYZ", "DM79", "K"},
        {"KP4XYZ", "EM12", "K"},
        {"WP4XYZ", "FM18", "K"},
        {"KH7XYZ", "DN70", "K"},
        {"KP2XYZ", "DL89", "K"},
        {"KH6ABC", "BL11", "KH6"},   // Hawaii
        {"KL7ABC", "BP51", "KL"},    // Alaska
        {"KP4ABC", "FK68", "KP"},    // Puerto Rico
        {"KH6NEW", nullptr, "KH6"},  // no locator known
    };
    for (const Caso& c : casos)
        if (c.locator) CallBook(c.indicativo, c.locator, "2020-01-01 00:00:00");
    for (const Caso& c : casos) EXPECT_EQ(BuscaPais(c.indicativo).DXCC, c.dxcc) << c.indicativo;
    // The locator is looked up for the whole callsign.
    EXPECT_EQ(BuscaPais("KH6XYZ/P").DXCC, "KH6");
}

using BuscaLocatorEstacionTest = TablasPais;

TEST_F(BuscaLocatorEstacionTest, TakesTheLogFirstThenTheNewerOfVhfAndCallBook) {
    struct Caso {
        const char* nombre;
        std::vector<std::pair<QString, QString>> log;  // locator, time
        const char* vhfLocator; const char* vhfFecha;  // nullptr: no VHF row
        const char* cbLocator; const char* cbFecha;
        const char* resultado;
    } casos[] = {
        {"newest logged QSO", {{"FN31", "2020-01-01 10:00:00"}, {"JN11", "2021-01-01 10:00:00"}},
         "IO91", "2023", "EM10", "2024-01-01 00:00:00", "JN11"},
        {"logged locator not valid", {{"XX", "2021-01-01 10:00:00"}}, nullptr, nullptr, "EM10", "2024-01-01 00:00:00", "EM10"},
        {"same day favours VHF", {}, "IO91", "05/95", "EM10", "1995-05-01 00:00:00", "IO91"},
        {"newer CallBook", {}, "IO91", "05/95", "EM10", "1995-05-02 00:00:00", "EM10"},
        {"newer VHF", {}, "IO91AB", "1996", "EM10", "1995-05-02 00:00:00", "IO91AB"},
        {"newer invalid VHF hides older CallBook", {}, "ZZ99", "1996", "EM10", "1995-05-02 00:00:00", ""},
        {"no VHF row", {}, nullptr, nullptr, "EM10", "1995-05-02 00:00:00", "EM10"},
        {"CallBook without date", {}, nullptr, nullptr, "EM10", nullptr, "EM10"},
        {"nothing known", {}, nullptr, nullptr, nullptr, nullptr, ""},
    };
    for (const Caso& c : casos) {
        Vacia();
        for (const auto& [loc, hora] : c.log) Log("K1XYZ", loc, hora);
        Log("K1ABC", "DM12", "2030-01-01 00:00:00");
        Vhf("K1ABC", "DM12", "2030");
        if (c.vhfLocator) Vhf("K1XYZ", c.vhfLocator, c.vhfFecha);
        if (c.cbLocator) CallBook("K1XYZ", c.cbLocator, c.cbFecha ? QVariant(c.cbFecha) : QVariant());
        EXPECT_EQ(BuscaLocatorEstacion("K1XYZ"), c.resultado) << c.nombre;
    }
    // The callsign is asked for with its slashed zeros as digits.
    CallBook("K10XYZ", "EM10", {});
    EXPECT_EQ(BuscaLocatorEstacion("K1\u00D8XYZ"), "EM10");
}

TEST_F(BuscaPaisTest, OnlyTheCallBookCountsWhileLogAndVhfAreClosed) {
    CallBook("KH6XYZ", "FN31", "1995-01-01 00:00:00");
    Vhf("KH6XYZ", "BL11", "2020");
    Log("KH6XYZ", "BL11", "2021-01-01 00:00:00");
    EXPECT_EQ(BuscaLocatorEstacion("KH6XYZ"), "BL11");
    Estado().dbLog = dao::Database();
    EXPECT_EQ(BuscaLocatorEstacion("KH6XYZ"), "BL11");
    Estado().dbVhf = dao::Database();
    EXPECT_EQ(BuscaLocatorEstacion("KH6XYZ"), "FN31");
    EXPECT_EQ(BuscaPais("KH6XYZ").DXCC, "K");
}

TEST_F(BuscaPaisTest, TheExceptionPathFillsTheRecordAndTracesEachStep) {
    // Code 291 is the row K* of the fixture, CQ 14, EU, ITU 37.
    Paises({{"CE9*", {}, "CE9", "13", "AN", -90.0, 0.0, "74", "Antarctica", 13}});
    Excepcion("W1AW", {}, 291, 0, "", 41.7, -0.5);
    Excepcion("XX9XX", {}, 601, 3, "AN", -0.25, 2.0);
    Excepcion("KC4AAA", {}, 13, 0, "");
    Excepcion("VP8ZZZ", {}, 240, 0, "");
    Excepcion("EA4XYZ", {}, 281, 14, "EU");
    TrazaActiva();

    DatosPais d = BuscaPais("W1AW");
    DatosPais esperado;
    esperado.DXCC = "";
    esperado.Codigo = 291;
    esperado.ZonaCQ = "14";
    esperado.Continente = "EU";
    esperado.Latitud = 41.7;
    esperado.Longitud = -0.5;
    esperado.ZonaITU = "37";
    esperado.Equiv = "EXCEPCION";
    EXPECT_EQ(d, esperado);

    d = BuscaPais("XX9XX");
    EXPECT_EQ(d.DXCC, "ErrorM");
    EXPECT_EQ(d.Codigo, 601);
    EXPECT_EQ(d.ZonaCQ, "3");
    EXPECT_EQ(d.Continente, "");
    EXPECT_DOUBLE_EQ(d.Latitud, -0.25);
    EXPECT_EQ(d.Equiv, "EXCEPCION");

    EXPECT_EQ(BuscaPais("KC4AAA").Continente, "");
    BuscaPais("VP8ZZZ");
    EXPECT_EQ(BuscaPais("EA4XYZ").ZonaCQ, "14");

    EXPECT_EQ(Traza(), QStringList({
        "BuscaPais: W1AW is a exception",
        "BuscaPais: Codigo 291 asumido de tabla de excepciones",
        "BuscaPais: DXCC  asumido de TabDXCC",
        "BuscaPais: ZonaCQ 14 asumido de tabla Paises",
        "BuscaPais: Asumo continente EU de tabla de Paises",
        "BuscaPais: Asumo Latitud 41.7 de tabla de excepciones",
        "BuscaPais: Asumo Longitud-.5 de tabla de excepciones",
        "BuscaPais: Asumo ZonaITU 37 de tabla de Paises",
        "BuscaPais: XX9XX is a exception",
        "BuscaPais: Codigo 601 asumido de tabla de excepciones",
        "BuscaPais: No ha sido posible averiguar DXCC",
        "BuscaPais: ZonaCQ 3 asumida de tabla de excepciones",
        "BuscaPais: no asumo continente para AN (de tabla de excepciones)",
        "BuscaPais: Asumo Latitud-.25 de tabla de excepciones",
        "BuscaPais: Asumo Longitud 2 de tabla de excepciones",
        "BuscaPais: No ha sido posible asumir ZonaITU de tabla de Paises",
        "BuscaPais: KC4AAA is a exception",
        "BuscaPais: Codigo 13 asumido de tabla de excepciones",
        "BuscaPais: DXCC  asumido de TabDXCC",
        "BuscaPais: ZonaCQ 13 asumido de tabla Paises",
        "BuscaPais: no asumo continente para AN (de tabla de Paises)",
        "BuscaPais: Asumo Latitud 0 de tabla de excepciones",
        "BuscaPais: Asumo Longitud 0 de tabla de excepciones",
        "BuscaPais: Asumo ZonaITU 74 de tabla de Paises",
        "BuscaPais: VP8ZZZ is a exception",
        "BuscaPais: Codigo 240 asumido de tabla de excepciones",
        "BuscaPais: DXCC  asumido de TabDXCC",
        "BuscaPais: No ha sido posible asumir la ZonaCQ de tabla Paises",
        "BuscaPais: No ha sido posible asumir continente de tabla de Paises",
        "BuscaPais: Asumo Latitud 0 de tabla de excepciones",
        "BuscaPais: Asumo Longitud 0 de tabla de excepciones",
        "BuscaPais: No ha sido posible asumir ZonaITU de tabla de Paises",
        "BuscaPais: EA4XYZ is a exception",
        "BuscaPais: Codigo 281 asumido de tabla de excepciones",
        "BuscaPais: DXCC  asumido de TabDXCC",
        "BuscaPais: ZonaCQ 14 asumida de tabla de excepciones",
        "BuscaPais: Asumo continente EU de tabla de excepciones",
        "BuscaPais: Asumo Latitud 0 de tabla de excepciones",
        "BuscaPais: Asumo Longitud 0 de tabla de excepciones",
        "BuscaPais: No ha sido posible asumir ZonaITU de tabla de Paises",
    }));
}

TEST_F(BuscaPaisTest, AnExceptionsEntityCodeIsValidFrom0To600) {
    struct Caso { const char* indicativo; int codigo; const char* dxcc; } casos[] = {
        {"XX0A", 0, ""},
        {"XX1A", 600, ""},       // the designator of TabDXCC, empty in this system
        {"XX2A", 601, "ErrorM"},
        {"XX3A", -1, "ErrorM"},
    };
    for (const Caso& c : casos) Excepcion(c.indicativo, {}, c.codigo, 14, "EU");
    for (const Caso& c : casos) {
        const DatosPais d = BuscaPais(c.indicativo);
        EXPECT_EQ(d.DXCC, c.dxcc) << c.indicativo;
        EXPECT_EQ(d.Codigo, c.codigo) << c.indicativo;
        EXPECT_EQ(d.Equiv, "EXCEPCION") << c.indicativo;
    }
}

TEST_F(BuscaPaisTest, AnExceptionCountsUntilItsEndAndTheDatedRowWins) {
    Excepcion("DL1OLD", "2001-01-01 00:00:00", 281, 14, "EU");
    Excepcion("DL1TWO", {}, 1, 1, "NA");
    Excepcion("DL1TWO", "2999-01-01 00:00:00", 2, 2, "NA");
    Excepcion("DL1TWO", "", 3, 3, "NA");
    Excepcion("DL1XYZ", {}, 281, 14, "EU");
    EXPECT_EQ(BuscaPais("DL1OLD").DXCC, "DL");
    EXPECT_EQ(BuscaPais("DL1TWO").Codigo, 2);
    // The deciding part is what the table is asked for.
    EXPECT_EQ(BuscaPais("DL1XYZ/P").Codigo, 281);
    EXPECT_EQ(BuscaPais("DL1XYZ/P").Equiv, "EXCEPCION");
}

TEST_F(BuscaPaisTest, EquivalencesRedirectTheSearch) {
    Paises({{"R#*", "UA#*", "R#"},
            {"DL1XYZ/*", "EA8", "x"},        // best for DL1XYZ/P, but not that very callsign
            {"DL2XYZ", "EA8", "x"},
            {"X#*", "X1", "x"},              // rewrites X1 into itself
            {"YA*", "YB1", "x"}, {"YB*", "YA1", "x"},  // a loop
            {"ZA#*", "\"UA#*\"", "x"},       // a quoted template
            {"ZB*", "\"", "x"},              // a lone quotation mark
            {"ZZ*", "EXCEPCION", "x"}});
    struct Caso { const char* indicativo; const char* dxcc; } casos[] = {
        {"R3XYZ", "UA"},
        {"DL1XYZ/P", "DL"},
        {"DL2XYZ", "EA8"},
        {"DL2XYZ/P", "EA8"},
        {"X1", "ErrorM"},
        {"X2", "ErrorM"},      // X2 becomes X1, which then rewrites into itself
        {"YA1", "ErrorM"},
        {"ZA3XY", "UA"},
        {"ZB1", "ErrorM"},
        {"ZZ1AB", "ZZ*"},
    };
    for (const Caso& c : casos) EXPECT_EQ(BuscaPais(c.indicativo).DXCC, c.dxcc) << c.indicativo;
    EXPECT_EQ(BuscaPais("ZZ2AB").Equiv, "EXCEPCION");
    EXPECT_EQ(BuscaPais("DL2XYZ").NomArea, "Area EA8");
}

TEST_F(BuscaPaisTest, TheSameCallsignAgainIsAnsweredWithoutTheDatabase) {
    EXPECT_EQ(BuscaPais(""), DatosPais());  // the cache starts with an empty key
    EXPECT_EQ(BuscaPais("EA8XYZ").DXCC, "EA8");
    EXPECT_EQ(BuscaPais("").DXCC, "ErrorP");

    const DatosPais error = BuscaPais("QQ1XYZ");
    EXPECT_EQ(error.DXCC, "ErrorPQQ1XYZ");
    Tablas().Close();
    EXPECT_EQ(BuscaPais("QQ1XYZ"), error);
    // Another spelling is another key, and engine failures reach the caller.
    EXPECT_THROW(BuscaPais("qq1xyz"), dao::DaoError);
    EXPECT_THROW(BuscaPais(" QQ1XYZ"), dao::DaoError);
    EXPECT_EQ(BuscaPais("QQ1XYZ"), error);
}

// What a living memory answers again is what the tables answer at that moment: a row of
// Exceptions that starts or stops counting, or a station's locator that changes, is seen.
TEST_F(BuscaPaisTest, WhileAMemoryLivesACallsignIsAnsweredAsTheTablesAnswerNow) {
    // As the shipped tables have it, the callsign without regard to case.
    Tablas().Execute("DROP TABLE Exceptions");
    Tablas().Execute("CREATE TABLE Exceptions (Call TEXT COLLATE NOCASE, \"End\" DATETIME, DXCC SMALLINT, "
                     "CQZ SMALLINT, Cont TEXT, Lat DOUBLE, Lon DOUBLE)");
    Excepcion("DL1OLD", "2001-01-01 00:00:00", 281, 14, "EU");
    Excepcion("DL1END", "2999-01-01 00:00:00", 281, 14, "EU");
    Excepcion("dl1low", {}, 230, 15, "EU");
    CallBook("KH6XYZ", "BL11", "2020-01-01 00:00:00");
    TrazaActiva();
    struct Caso { const char* indicativo; const char* dxcc; int codigo; } antes[] = {
        {"DL1OLD", "DL", 1}, {"DL1END", "", 281}, {"DL1LOW", "", 230}, {"DL1LOW/P", "", 230},
        {"KH6XYZ", "KH6", 1}, {"EA8XYZ", "EA8", 1}, {"DL1XYZ", "DL", 1},
    }, despues[] = {
        {"DL1OLD", "", 281}, {"DL1END", "DL", 1}, {"DL1LOW", "", 230}, {"DL1LOW/P", "", 230},
        {"KH6XYZ", "K", 291}, {"EA8XYZ", "EA8", 1}, {"DL1XYZ", "DL", 1},
    };
    {
        MemoriaPais memoria;
        // Each callsign after another one, so that the one-entry cache never answers.
        for (const Caso& c : antes) {
            const DatosPais d = BuscaPais(c.indicativo);
            EXPECT_EQ(d.DXCC, c.dxcc) << c.indicativo;
            EXPECT_EQ(d.Codigo, c.codigo) << c.indicativo;
        }
        // The clock passes both ends (moved here instead), and the station is logged on the mainland.
        Tablas().Execute("UPDATE Exceptions SET \"End\" = CASE Call WHEN 'DL1OLD' THEN '2999-01-01 00:00:00' "
                         "ELSE '2001-01-01 00:00:00' END WHERE Call IN ('DL1OLD', 'DL1END')");
        Log("KH6XYZ", "CN85", "2024-01-01 00:00:00");
        for (const Caso& c : despues) {
            const DatosPais d = BuscaPais(c.indicativo);
            EXPECT_EQ(d.DXCC, c.dxcc) << c.indicativo;
            EXPECT_EQ(d.Codigo, c.codigo) << c.indicativo;
        }
        // Each resolution through an exception is traced, the second as the first.
        EXPECT_EQ(Traza().count("BuscaPais: DL1LOW is a exception"), 4);
        // The rest is answered from memory, without the tables.
        Tablas().Close();
        EXPECT_EQ(BuscaPais("EA8XYZ").NomArea, "Area EA8");
        EXPECT_EQ(BuscaPais("DL1XYZ").DXCC, "DL");
        EXPECT_THROW(BuscaPais("DL1LOW"), dao::DaoError);
    }
    EXPECT_THROW(BuscaPais("EA8XYZ"), dao::DaoError);
}

// Resetting the prefix caches resets the memory too: an exception added meanwhile counts.
TEST_F(BuscaPaisTest, ResettingThePrefixCachesForgetsWhatTheMemoryKnew) {
    MemoriaPais memoria;
    EXPECT_EQ(BuscaPais("DL1NEW").DXCC, "DL");
    Excepcion("DL1NEW", {}, 230, 15, "EU");
    ReiniciaCachePrefijos();
    EXPECT_EQ(BuscaPais("EA8XYZ").DXCC, "EA8");  // so that the one-entry cache does not answer
    const DatosPais d = BuscaPais("DL1NEW");
    EXPECT_EQ(d.DXCC, "");
    EXPECT_EQ(d.Codigo, 230);
}
