// The converter of the field's country file: its rules on a few hand-written entities,
// and the converted real file resolving well-known callsigns through BuscaPais.
#include "ctyconv.h"
#include "datafolder.h"
#include "platform/db.h"
#include "shared/modulo.h"
#include "shared/pais.h"
#include "tests/support/testsupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

using testsupport::TempDir;

static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Longitudes positive to the west, zones of their own on some prefixes and callsigns,
// entries that are no DXCC entity (marked "*"), callsigns with "/", a maritime mobile,
// a designator (CE9) that is another entity's prefix, a suffix country (VP8/G).
const char* const Muestra =
    "EA,Spain,281,EU,14,37,40.32,3.43,-1.0,AM AN AO EA EB EC ED EE EF EG EH =EF8R(33)[36];\n"
    "EA8,Canary Islands,29,AF,33,36,28.32,15.85,0.0,AM8 AN8 EA8 =EA1AK/8 =ED8XYZ/MM;\n"
    "K,United States,291,NA,5,8,37.60,91.87,5.0,AA K N W =W1AW/KH6 AA0(4)[7] K0(4)[7] =AH6ES/0(4)[7] "
    "=KH6DM(4)[7] =KL7ZZ{AN}<10.5/20.25>;\n"
    "*4U1V,Vienna Intl Ctr,206,EU,15,28,48.20,-16.30,-1.0,=4U1A;\n"
    "3Y/b,Bouvet,24,AF,38,67,-54.42,-3.38,-1.0,=3Y/ZS6GCM =3Y0J;\n"
    "BS7,Scarborough Reef,506,AS,27,50,15.08,-117.72,-8.0,=BS7H/P;\n"
    "I,Italy,248,EU,15,28,42.82,-12.58,-1.0,I;\n"
    "*IT9,Sicily,248,EU,15,28,37.50,-14.00,-1.0,IT9 =IT9XYZ/LH;\n"
    "*IG9,African Italy,248,AF,33,37,35.67,-12.67,-1.0,IG9;\n"
    "OE,Austria,206,EU,15,28,47.33,-13.33,-1.0,OE =4U1A;\n"
    "CE9,Antarctica,13,SA,13,74,-90.00,0.00,0.0,AY1Z[73] =KC4/W3ASA;\n"
    "VP8,Falkland Islands,141,SA,13,16,-51.63,58.72,4.0,VP8;\n"
    "VP8/g,South Georgia Island,235,SA,13,73,-54.48,37.08,2.0,VP0G =VP8CA;\n"
    "VP8/h,South Shetland Islands,241,SA,13,73,-62.08,58.67,4.0,CE9 XR9 =EA1CYK/VP8;\n";

const ctyconv::FilaPaises* Fila(const ctyconv::Conversion& c, const QString& indicat) {
    for (const auto& f : c.Paises)
        if (f.Indicat == indicat) return &f;
    return nullptr;
}

const ctyconv::FilaExcepcion* Excepcion(const ctyconv::Conversion& c, const QString& call) {
    for (const auto& e : c.Excepciones)
        if (e.Call == call) return &e;
    return nullptr;
}

// A new tablas.mdb with the real schema, open as dbTablas, filled from a country file.
class TablasConvertidas {
public:
    explicit TablasConvertidas(const QString& cty) {
        modulo::ReiniciaEstado();
        const QString path = dir_.file("tablas.mdb");
        datafolder::CreaBaseDatos(path, "tablas", datafolder::Contenido::SoloEsquema);
        db_ = dao::DBEngine::Instance().OpenDatabase(path);
        ctyconv::LlenaPaisesDesdeCty(db_, cty);
        modulo::Estado().dbTablas = db_;
    }
    ~TablasConvertidas() {
        db_.Close();
        modulo::ReiniciaEstado();
    }
    dao::Database& Db() { return db_; }

private:
    TempDir dir_;
    dao::Database db_;
};

QString EscribeMuestra(const TempDir& dir) {
    const QString path = dir.file("cty.csv");
    testsupport::WriteFile(path, Muestra);
    return path;
}

}  // namespace

TEST(CtyConv, PrefixesBecomePatternRowsWithTheirOwnZonesAndEastLongitudes) {
    const ctyconv::Conversion c = ctyconv::ConvierteCty(Muestra);
    const auto* ea = Fila(c, "EA*");
    ASSERT_TRUE(ea);
    EXPECT_EQ(ea->DXCC, "EA");
    EXPECT_EQ(ea->CQ, "14");
    EXPECT_EQ(ea->ITU, "37");
    EXPECT_EQ(ea->Contin, "EU");
    EXPECT_DOUBLE_EQ(ea->Latitud, 40.32);
    EXPECT_DOUBLE_EQ(ea->Longitud, -3.43);
    EXPECT_EQ(ea->NomArea, "Spain");
    EXPECT_EQ(ea->Codigo, 281);
    EXPECT_EQ(ea->Equiv, "");

    const auto* k0 = Fila(c, "K0*");
    ASSERT_TRUE(k0);
    EXPECT_EQ(k0->CQ, "4");
    EXPECT_EQ(k0->ITU, "7");
    EXPECT_EQ(k0->DXCC, "K");

    // Entries that are no entity of their own join the entity of their number, with
    // their own zones, continent and place; they come after the entity's own rows.
    const auto* ig9 = Fila(c, "IG9*");
    ASSERT_TRUE(ig9);
    EXPECT_EQ(ig9->DXCC, "I");
    EXPECT_EQ(ig9->NomArea, "Italy");
    EXPECT_EQ(ig9->Contin, "AF");
    EXPECT_EQ(ig9->CQ, "33");
    EXPECT_EQ(ig9->Codigo, 248);
    EXPECT_LT(Fila(c, "I*"), ig9);

    // The first row of each entity code carries the entity's own values.
    for (const auto& e : c.Entidades) {
        const auto primera = std::find_if(c.Paises.begin(), c.Paises.end(),
                                          [&](const auto& f) { return f.Codigo == e.Codigo; });
        ASSERT_NE(primera, c.Paises.end()) << e.Prefijo.toStdString();
        EXPECT_EQ(primera->DXCC, e.Prefijo);
        EXPECT_EQ(primera->Equiv, "");
    }
    std::vector<QString> entidades;
    for (const auto& e : c.Entidades) entidades.push_back(e.Prefijo);
    EXPECT_EQ(entidades, (std::vector<QString>{"EA", "EA8", "K", "3Y/b", "BS7", "I", "OE", "CE9", "VP8", "VP8/g",
                                               "VP8/h"}));

    // A suffix the resolver keeps with the whole callsign gets a pattern of its entity.
    const auto* georgia = Fila(c, "VP8*/G");
    ASSERT_TRUE(georgia);
    EXPECT_EQ(georgia->DXCC, "VP8/g");
    EXPECT_EQ(georgia->Codigo, 235);
    EXPECT_EQ(georgia->ITU, "73");
}

TEST(CtyConv, WholeCallsignsBecomeExceptionsOrRedirectingRows) {
    const ctyconv::Conversion c = ctyconv::ConvierteCty(Muestra);

    const auto* ef8r = Excepcion(c, "EF8R");
    ASSERT_TRUE(ef8r);
    EXPECT_EQ(ef8r->DXCC, 281);
    EXPECT_EQ(ef8r->CQZ, 33);
    EXPECT_EQ(ef8r->Cont, "EU");
    EXPECT_DOUBLE_EQ(ef8r->Lon, -3.43);
    const auto* kl7 = Excepcion(c, "KL7ZZ");
    ASSERT_TRUE(kl7);
    EXPECT_EQ(kl7->Cont, "AN");
    EXPECT_DOUBLE_EQ(kl7->Lat, 10.5);
    EXPECT_DOUBLE_EQ(kl7->Lon, -20.25);
    // A callsign listed twice is written once, from the DXCC entity.
    EXPECT_EQ(std::count_if(c.Excepciones.begin(), c.Excepciones.end(), [](const auto& e) { return e.Call == "4U1A"; }), 1);
    EXPECT_DOUBLE_EQ(Excepcion(c, "4U1A")->Lat, 47.33);

    // With "/": a row for that very callsign, redirected to the entity's shortest prefix
    // of the same zones, or to the row named by the designator when it has no prefix;
    // never to a prefix whose target another entity's designator row would take (CE9/).
    struct Caso { const char* indicat; const char* equiv; } casos[] = {
        {"AH6ES/0", "K0/"}, {"W1AW/KH6", "K/"}, {"EA1AK/8", "EA8/"}, {"3Y/ZS6GCM", "3Y/b/"},
        {"IT9XYZ/LH", "I/"}, {"BS7H/P", "BS7/"}, {"KC4/W3ASA", "CE9/"}, {"EA1CYK/VP8", "XR9/"}};
    for (const Caso& caso : casos) {
        const auto* f = Fila(c, caso.indicat);
        ASSERT_TRUE(f) << caso.indicat;
        EXPECT_EQ(f->Equiv, caso.equiv) << caso.indicat;
    }
    const auto* bouvet = Fila(c, "3Y/b");
    ASSERT_TRUE(bouvet);
    EXPECT_EQ(bouvet->NomArea, "Bouvet");
    EXPECT_EQ(bouvet->ITU, "67");
    EXPECT_TRUE(Fila(c, "BS7/"));  // not the plain pattern "BS7"
    EXPECT_FALSE(Fila(c, "ED8XYZ/MM"));  // maritime mobile never reaches the tables
}

TEST(CtyConv, ABadFileIsReportedWithItsPlace) {
    struct Caso { const char* texto; const char* mensaje; } casos[] = {
        {"EA,Spain,28x1,EU,14,37,40.32,3.43,-1.0,EA;", "cty.csv, line 1: entity number \"28x1\" is not a whole number"},
        {"EA,Spain,281,EU,14,37,40.32,3.43,-1.0,EA;\nEB,Spain", "cty.csv, line 2: 2 fields where 10 are expected"},
        {"EA,Spain,281,EU,14,37,40.32,3.43,-1.0,EA#;", "cty.csv, line 1: unexpected prefix \"EA#\""},
        {"EA,Spain,281,EU,14,37,40.32,3.43,-1.0,EA(14;", "cty.csv, line 1: unclosed \"(\" in \"EA(14\""},
        {"*IT9,Sicily,248,EU,15,28,37.50,-14.00,-1.0,IT9;", "cty.csv, line 1: no entity 248 to join"},
        {"", "cty.csv: no entities"},
    };
    for (const Caso& c : casos) {
        try {
            ctyconv::ConvierteCty(c.texto);
            ADD_FAILURE() << "no error for " << c.texto;
        } catch (const ctyconv::Error& e) {
            EXPECT_EQ(QString(e.what()), c.mensaje);
        }
    }
    EXPECT_THROW(ctyconv::LeeCty("/nonexistent/cty.csv"), ctyconv::Error);
}

TEST(CtyConv, AFailedWriteLeavesNoRows) {
    TempDir dir;
    const QString path = dir.file("t.mdb");
    dao::Database db = dao::DBEngine::Instance().CreateDatabase(path);
    db.Execute("CREATE TABLE Paises (Indicat TEXT, Equiv TEXT, DXCC TEXT, CQ TEXT, Contin TEXT, "
               "Latitud DOUBLE, Longitud DOUBLE, ITU TEXT, NomArea TEXT, Codigo SMALLINT)");
    EXPECT_THROW(ctyconv::LlenaPaisesDesdeCty(db, EscribeMuestra(dir)), ctyconv::Error);  // no Exceptions table
    EXPECT_EQ(db.OpenRecordset("SELECT COUNT(*) FROM Paises").Fields(0).Value().toInt(), 0);
    db.Close();
}

TEST(CtyConv, TheConvertedSampleResolvesThroughBuscaPais) {
    TempDir dir;
    TablasConvertidas t(EscribeMuestra(dir));
    struct Caso { const char* indicativo; const char* dxcc; int codigo; const char* cq; const char* itu; const char* cont; } casos[] = {
        {"AH6ES/0", "K", 291, "4", "7", "NA"},     // through its redirecting row
        {"EA1AK/8", "EA8", 29, "33", "36", "AF"},  // redirected where the rules would decide alike
        {"BS7H/P", "BS7", 506, "27", "50", "AS"},
        {"3Y/ZS6GCM", "3Y/b", 24, "38", "67", "AF"},
        {"3Y0J", "", 24, "38", "67", "AF"},        // an exception: ITU from the entity's first row
        {"IG9ABC", "I", 248, "33", "37", "AF"},
        {"EA8/DL1XYZ", "EA8", 29, "33", "36", "AF"},
        {"ED8XYZ/MM", "ErrorQ", 0, "", "", ""},
        {"KL7ZZ", "", 291, "5", "8", ""},         // continent AN: none
        {"KC4/W3ASA", "CE9", 13, "13", "74", "SA"},
        {"EA1CYK/VP8", "VP8/h", 241, "13", "73", "SA"},  // not to Antarctica's row CE9/
        {"VP8XYZ/G", "VP8/g", 235, "13", "73", "SA"},    // the suffix country
        {"VP8XYZ", "VP8", 141, "13", "16", "SA"},
    };
    for (const Caso& c : casos) {
        const modulo::DatosPais d = modulo::BuscaPais(c.indicativo);
        EXPECT_EQ(d.DXCC, c.dxcc) << c.indicativo;
        EXPECT_EQ(d.Codigo, c.codigo) << c.indicativo;
        EXPECT_EQ(d.ZonaCQ, c.cq) << c.indicativo;
        EXPECT_EQ(d.ZonaITU, c.itu) << c.indicativo;
        EXPECT_EQ(d.Continente, c.cont) << c.indicativo;
    }
    EXPECT_EQ(modulo::NombreAreaDXCC("3Y/b"), "Bouvet");
}

TEST(CtyConvReal, WellKnownCallsignsOfEveryContinentResolve) {
    if (!QFile::exists(ctyconv::FicheroCtyDebian())) FALTA("the country file of hamradio-files");
    TablasConvertidas t(ctyconv::FicheroCtyDebian());
    struct Caso { const char* indicativo; const char* dxcc; int codigo; const char* cont; const char* nombre; } casos[] = {
        {"EA4XYZ", "EA", 281, "EU", "Spain"},
        {"DL1XYZ/P", "DL", 230, "EU", "Fed. Rep. of Germany"},
        {"EA8/DL1XYZ", "EA8", 29, "AF", "Canary Islands"},
        {"ZS6XYZ", "ZS", 462, "AF", "South Africa"},
        {"W1XYZ", "K", 291, "NA", "United States"},
        {"VE3XYZ/W4", "K", 291, "NA", "United States"},
        {"KH6XYZ", "KH6", 110, "OC", "Hawaii"},
        {"JA1XYZ", "JA", 339, "AS", "Japan"},
        {"UA9AXY", "UA9", 15, "AS", "Asiatic Russia"},
        {"UA9XYZ", "UA", 54, "EU", "European Russia"},  // a prefix of European Russia
        {"R1/DL1XYZ", "UA", 54, "EU", "European Russia"},
        {"VK2XYZ", "VK", 150, "OC", "Australia"},
        {"LU1XYZ", "LU", 100, "SA", "Argentina"},
        {"VP8/G3XYZ", "VP8", 141, "SA", "Falkland Islands"},
        {"3Y/ZS6GCM", "3Y/b", 24, "AF", "Bouvet"},      // a whole callsign of the file with "/"
        {"EA4URE/8", "EA8", 29, "AF", "Canary Islands"},
        {"VP8XYZ/G", "VP8/g", 235, "SA", "South Georgia Island"},  // suffix countries
        {"FR5XY/T", "FT/t", 276, "AF", "Tromelin Island"},
        {"FO5XY/M", "FO/m", 509, "OC", "Marquesas Islands"},
        {"EA1CYK/VP8", "VP8/h", 241, "SA", "South Shetland Islands"},
        {"DL1XYZ/MM", "ErrorQ", 0, "", ""},
        {"G4XYZ/AM", "ErrorQ", 0, "", ""},
    };
    for (const Caso& c : casos) {
        const modulo::DatosPais d = modulo::BuscaPais(c.indicativo);
        EXPECT_EQ(d.DXCC, c.dxcc) << c.indicativo;
        EXPECT_EQ(d.Codigo, c.codigo) << c.indicativo;
        EXPECT_EQ(d.Continente, c.cont) << c.indicativo;
        EXPECT_EQ(d.NomArea, c.nombre) << c.indicativo;
    }
    // A whole callsign of the file without "/" comes from Exceptions.
    const modulo::DatosPais onu = modulo::BuscaPais("4U1UN");
    EXPECT_EQ(onu.Equiv, "EXCEPCION");
    EXPECT_EQ(onu.Codigo, 289);
    EXPECT_EQ(onu.ZonaCQ, "5");
    EXPECT_EQ(onu.ZonaITU, "8");
    EXPECT_EQ(modulo::NombreAreaDXCC("EA8"), "Canary Islands");
}
