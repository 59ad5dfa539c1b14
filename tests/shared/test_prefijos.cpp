// Prefix table matching: pattern scores, equivalence templates, the prefix cache and
// the area name of a designator, on small hand-made Paises tables.
#include "tests/shared/pais_fixture.h"

using namespace modulo;
using paistest::TablasPais;

TEST(PuntuaPatron, ScoresEachPatternCharacterAsTheTableSays) {
    const QString arroba = "@";
    struct Caso { const char* indicativo; QString patron; int puntos; } casos[] = {
        {"EA4XYZ", "EA#", 7},
        {"EA4XYZ", "EA*", 7},
        {"EA8XYZ", "EA8*", 10},
        {"EA4XYZ", "EA4XYZ", 999},
        {"EA4XYZ", "EA", 0},
        {"EA4XYZ", "", 0},
        {"", "", 999},
        {"EA4XYZ", "EB#", 0},
        {"KA4XYZ", "K?4", 7},
        {"K1XYZ", "K#" + arroba, 5},
        {"K12XY", "K#" + arroba, 4},
        {"FR5XY/G", "FR*/G", 16},
        {"FR5XY", "FR*/G", 6},
        {"FR5XY/GL", "FR*/G", 6},
        {"EA4XYZ", "EA4 XX", 9},          // a blank ends the pattern
        {"EA", "EA??", 8},                // "?" matches the filling blanks
        {"EA", "EA#", 6},                 // "#" on a blank: the score so far
        {"EA4/P", "EA4/*", 13},
        {"ea4xyz", "EA*", 0},             // letter case counts
        {"EA4XYZABCDEFGHIJ", "EA4XYZABCDEFGHIJ?", 48},    // 16 positions walked, then it stops
        {"EA4XYZABCDEFGHIJKL", "EA4XYZABCDEFGHIJK?", 52},  // a longer callsign is walked to its end
        {"EA4XYZABCDEFGHIJKL", "EA4XYZABCDEFGHIJKL", 999},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(PuntuaPatron(c.indicativo, c.patron), c.puntos) << c.indicativo << " " << c.patron.toStdString();
}

TEST(AplicaEquivalencia, FillsTheTemplateFromTheMatchedPattern) {
    struct Caso { const char* indicativo; const char* patron; const char* plantilla; const char* resultado; } casos[] = {
        {"R3XYZ", "R#*", "UA#*", "UA3XYZ"},
        {"R3XYZ", "R#*", "KA4", "KA4"},          // no wildcard: the template itself
        {"R3XYZ", "R3*", "UA#*", "UAXYZ"},       // "#" absent from the pattern adds nothing
        {"AB3", "A?#", "X??#", "XBB3"},          // a repeated wildcard takes the same character
        {"AB", "AB#", "X#", "X"},                // the callsign is too short for the position
        {"R3XYZ", "R3*", "U*", "UXYZ"},
        {"R3", "R3*", "U*", "U"},                // nothing after the pattern's "*"
        {"R3XYZ", "R#", "UA*", "UA"},            // the pattern lacks "*"
        {"R3XYZ", "R#*", "A*B", "A3XYZB"},      // a "*" inside takes the rest from its own position
        {"R3", "R#*", "AB*C", "ABC"},            // ... and nothing when the callsign is shorter
        {"R3XYZ", "R#*", "UA#* X", "UA3XYZ"},    // a "*" before a blank ends the rewriting
    };
    for (const Caso& c : casos) {
        DatosPais d;
        d.DXCC = c.patron;
        EXPECT_EQ(AplicaEquivalencia(c.indicativo, d, c.plantilla), c.resultado) << c.indicativo << " " << c.plantilla;
    }
}

TEST(PrefijosTextos, WildcardPositionAndCharacterClasses) {
    EXPECT_EQ(PosComodin("UA#*"), 3);
    EXPECT_EQ(PosComodin("K?4"), 2);
    EXPECT_EQ(PosComodin("@A"), 1);
    EXPECT_EQ(PosComodin("KA4"), 0);
    EXPECT_EQ(PosComodin(""), 0);

    EXPECT_TRUE(EsAlfanumerico("ea4XYZ"));
    EXPECT_TRUE(EsAlfanumerico(""));
    EXPECT_FALSE(EsAlfanumerico("EA4/P"));
    EXPECT_FALSE(EsAlfanumerico("EA#"));
    EXPECT_TRUE(EsSoloLetras("mmX"));
    EXPECT_TRUE(EsSoloLetras(""));
    EXPECT_FALSE(EsSoloLetras("MM1"));
    EXPECT_FALSE(EsSoloLetras(QString(QChar(0x00D1))));  // N with tilde is no A-Z letter
}

using BuscaPrefijoPaisesTest = TablasPais;

TEST_F(BuscaPrefijoPaisesTest, TheBestRowFillsEveryField) {
    Paises({{"EA*", {}, "EA", "14", "EU", 40.32, -3.43, "37", "Spain", 281},
            {"EA8*", {}, "EA8", "33", "AF", 28.32, -15.85, "36", "Canary Is.", 29},
            {"LU*", {}, "LU", "13", "SA", -34.6, -58.4, "14", "Argentina", 100}});
    DatosPais d;
    BuscaPrefijoPaises("EA8XYZ", d, false);
    EXPECT_EQ(d.DXCC, "EA8");
    EXPECT_EQ(d.ZonaCQ, "33");
    EXPECT_EQ(d.Continente, "AF");
    EXPECT_EQ(d.ZonaITU, "36");
    EXPECT_EQ(d.NomArea, "Canary Is.");
    EXPECT_EQ(d.Codigo, 29);
    EXPECT_DOUBLE_EQ(d.Latitud, 28.32);
    EXPECT_DOUBLE_EQ(d.Longitud, -15.85);
    EXPECT_EQ(d.Equiv, "");

    BuscaPrefijoPaises("LU1ABC", d, false);
    EXPECT_DOUBLE_EQ(d.Latitud, -34.6);
    EXPECT_EQ(d.DXCC, "LU");
}

TEST_F(BuscaPrefijoPaisesTest, OnEqualScoresTheRowReadFirstWins) {
    Paises({{"EA*", {}, "first", "14"}, {"EA#", {}, "second", "15"},
            {"EB#", {}, "first", "14"}, {"EB*", {}, "second", "15"},
            {"FC#*", {}, "first"}, {"F?4*", {}, "second"}, {"FD#*", {}, "third"}});
    struct Caso { const char* indicativo; const char* dxcc; } casos[] = {
        {"EA4XYZ", "first"}, {"EB4XYZ", "first"}, {"FC4XYZ", "first"}, {"FD4XYZ", "second"}};
    DatosPais d;
    for (const Caso& c : casos) {
        BuscaPrefijoPaises(c.indicativo, d, false);
        EXPECT_EQ(d.DXCC, c.dxcc) << c.indicativo;
    }
}

TEST_F(BuscaPrefijoPaisesTest, APlainPatternNamesOneWholeCallsign) {
    Prefijo("EA*", "EA");
    Prefijo("EA4XYZ", "whole");
    Prefijo("EA4*", "EA4");
    DatosPais d;
    BuscaPrefijoPaises("EA4XYZ", d, false);
    EXPECT_EQ(d.DXCC, "whole");
    BuscaPrefijoPaises("EA4XYZA", d, false);
    EXPECT_EQ(d.DXCC, "EA4");
}

TEST_F(BuscaPrefijoPaisesTest, ARowWithAnEquivalenceWritesOnlyItsPatternAndTemplate) {
    Paises({{"EA*", {}, "EA", "14", "EU", 40.0, -3.0, "37", "Spain", 281},
            {"R#*", "UA#*", "R", "99", "AS", 1.0, 1.0, "99", "nowhere", 999}});
    DatosPais d;
    BuscaPrefijoPaises("EA4XYZ", d, false);
    BuscaPrefijoPaises("R3XYZ", d, false);
    EXPECT_EQ(d.DXCC, "R#*");
    EXPECT_EQ(d.Equiv, "UA#*");
    EXPECT_EQ(d.ZonaCQ, "14");
    EXPECT_EQ(d.Continente, "EU");
    EXPECT_EQ(d.NomArea, "Spain");
    EXPECT_EQ(d.Codigo, 281);
    EXPECT_DOUBLE_EQ(d.Latitud, 40.0);

    // For the whole callsign, the template counts only when the pattern is that callsign.
    BuscaPrefijoPaises("R3XYZ", d, true);
    EXPECT_EQ(d.DXCC, "R#*");
    EXPECT_EQ(d.Equiv, "");
}

TEST_F(BuscaPrefijoPaisesTest, NoMatchAndNullValues) {
    Paises({{"EA*", {}, {}, {}, {}, {}, {}, {}, {}, {}}, {"EB4  ", "  ", "EB  ", "14  "}});
    DatosPais d;
    d.ZonaCQ = "kept";
    d.Equiv = "kept";
    BuscaPrefijoPaises("", d, false);
    EXPECT_EQ(d.DXCC, "ErrorP");
    EXPECT_EQ(d.ZonaCQ, "kept");
    EXPECT_EQ(d.Equiv, "kept");

    // A letter without rows leaves Equiv as it was.
    BuscaPrefijoPaises("DL1XYZ", d, false);
    EXPECT_EQ(d.DXCC, "ErrorPDL1XYZ");
    EXPECT_EQ(d.Equiv, "kept");

    // Rows of the letter, none scoring.
    BuscaPrefijoPaises("EC1XYZ", d, false);
    EXPECT_EQ(d.DXCC, "ErrorPEC1XYZ");
    EXPECT_EQ(d.Equiv, "");

    // A best row full of Nulls gives empty texts and zeros, not an error.
    d = DatosPais();
    d.ZonaCQ = "old";
    BuscaPrefijoPaises("EA1XYZ", d, false);
    EXPECT_EQ(d, DatosPais());

    // Trailing blanks are not part of the values; "EB4  " is the plain pattern "EB4".
    BuscaPrefijoPaises("EB4", d, false);
    EXPECT_EQ(d.DXCC, "EB");
    EXPECT_EQ(d.ZonaCQ, "14");
    EXPECT_EQ(d.Equiv, "");
}

TEST_F(BuscaPrefijoPaisesTest, EachLetterIsReadOncePerRunAndOnlyWhenItHasRows) {
    Prefijo("EA*", "EA");
    DatosPais d;
    EXPECT_EQ(BuscaLetraPaises("E"), 0);
    BuscaPrefijoPaises("EA4XYZ", d, false);
    EXPECT_EQ(BuscaLetraPaises("E"), 1);
    EXPECT_EQ(BuscaLetraPaises("e"), 0);

    // Rows added later are not seen for a cached letter...
    Prefijo("EA4*", "EA4");
    BuscaPrefijoPaises("EA4XYZ", d, false);
    EXPECT_EQ(d.DXCC, "EA");

    // ...while a letter without rows is read again on every request.
    BuscaPrefijoPaises("DL1XYZ", d, false);
    EXPECT_EQ(d.DXCC, "ErrorPDL1XYZ");
    Prefijo("DL*", "DL");
    BuscaPrefijoPaises("DL1XYZ", d, false);
    EXPECT_EQ(d.DXCC, "DL");
    EXPECT_EQ(BuscaLetraPaises("D"), 2);

    ReiniciaCachePrefijos();
    EXPECT_EQ(BuscaLetraPaises("E"), 0);
    BuscaPrefijoPaises("EA4XYZ", d, false);
    EXPECT_EQ(d.DXCC, "EA4");
}

TEST_F(BuscaPrefijoPaisesTest, AFirstLetterIsTakenLiterally) {
    Prefijo("%A*", "percent");
    Prefijo("EA*", "EA");
    Prefijo("*X", "star");  // "*" ends the walk: the X after it asks nothing
    DatosPais d;
    BuscaPrefijoPaises("_A1", d, false);
    EXPECT_EQ(d.DXCC, "ErrorP_A1");
    EXPECT_EQ(BuscaLetraPaises("_"), 0);
    BuscaPrefijoPaises("%A1", d, false);
    EXPECT_EQ(d.DXCC, "percent");
    BuscaPrefijoPaises("*A1", d, false);
    EXPECT_EQ(d.DXCC, "star");
}

TEST_F(BuscaPrefijoPaisesTest, ManyRowsOfOneLetterStayChoosable) {
    // Far beyond what a fixed-width layout would hold for one letter.
    Tablas().BeginTrans();
    for (int i = 0; i < 3000; ++i) Prefijo(QString("E%1X*").arg(i), QString("D%1").arg(i));
    Tablas().CommitTrans();
    DatosPais d;
    BuscaPrefijoPaises("E2999XYZ", d, false);
    EXPECT_EQ(d.DXCC, "D2999");
}

using NombreAreaDXCCTest = TablasPais;

TEST_F(NombreAreaDXCCTest, TheNameOfTheDesignatorCutAfterItsLastLetter) {
    Paises({{"EA8*", {}, "EA8", {}, {}, {}, {}, {}, "Canary Is.   ", {}},
            {"AM8*", {}, "EA8", {}, {}, {}, {}, {}, "wrong row", {}},
            {"EA*", {}, "EA", {}, {}, {}, {}, {}, "Spain 2.", {}},
            {"3YB*", {}, "3Y", {}, {}, {}, {}, {}, "Bouvet", {}},
            {"3YP*", {}, "3Y", {}, {}, {}, {}, {}, "Peter I", {}},
            {"1*", {}, "1", {}, {}, {}, {}, {}, "2.-", {}}});
    EXPECT_EQ(NombreAreaDXCC("EA8"), "Canary Is");   // several rows: the one of "EA8*"
    EXPECT_EQ(NombreAreaDXCC("EA"), "Spain");
    EXPECT_EQ(NombreAreaDXCC("XX"), "");
    EXPECT_EQ(NombreAreaDXCC("1"), "2.-");            // no letter: the name stays whole
    EXPECT_EQ(NombreAreaDXCC("3Y"), "Bouvet");        // none of "3Y*" among several: the first row
}
