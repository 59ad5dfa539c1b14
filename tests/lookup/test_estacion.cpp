// The sources' decoders: a CD record or an on-line answer in, a station out, with no
// window. Language texts are the demo tables' English ones.
#include "callbooks/callbookwriter.h"
#include "datafolder.h"
#include "lookup/cd_fuentes.h"
#include "lookup/enlinea.h"
#include "platform/codepage.h"
#include "platform/db.h"
#include "shared/modulo.h"
#include "tests/support/testsupport.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <map>

using estacion::Estacion;

// QString lives in the global namespace, so gtest finds this overload by argument-dependent lookup
// and prints a failing QString as quoted text instead of its raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Each test gets a fresh module state, a program folder inside a temporary directory, the table
// database opened read-only, and language 2, which T() then reads its texts in.
class Decodifica : public ::testing::Test {
protected:
    void SetUp() override {
        // The state is reset first, so nothing a previous test left in the module state reaches
        // these decoders.
        modulo::ReiniciaEstado();
        // The program folder must exist under dir before tablas.mdb is opened from that same path
        // on the next lines.
        datafolder::CreaCarpetaPrograma(dir.path());
        modulo::EstadoModulo& e = modulo::Estado();
        // The database is opened on this workspace, so the workspace has to be created first.
        e.WRKTablas = dao::DBEngine::Instance().CreateWorkspace("Bralto2", "admin", "", 2);
        e.dbTablas = modulo::AbrirSoloLectura(e.WRKTablas, dir.path() + "/tablas.mdb");
        e.Idioma = 2;
    }
    void TearDown() override {
        // Teardown runs in the reverse order of SetUp: the workspace that holds the table database
        // is closed, then the state is reset.
        modulo::Estado().WRKTablas.Close();
        modulo::ReiniciaEstado();
    }
    // A record as the library hands it out: the code page's bytes read back as text.
    static QString Registro(QByteArray (*escribe)(const callbookwriter::Ficha&), const callbookwriter::Ficha& f) {
        // The writer gives code-page bytes. FromAnsi turns them back into the text that a decoder
        // reads from the CD.
        return codepage::FromAnsi(escribe(f));
    }
    // Some expected values are language texts rather than record fields. This helper returns the
    // current language's text for a key.
    static QString T(const char* clave) { return modulo::TextoIdioma(QString::fromLatin1(clave)); }
    testsupport::TempDir dir;
};

// The parts an on-line answer alone gives: a CD leaves their boxes as they are.
void EsperaSinPartesEnLinea(const Estacion& e) {
    // These parts must be unset, not empty strings. A CD decoder leaves them untouched, while it
    // does write an empty string into parts it clears.
    for (const Estacion::Texto* p : {&e.iota, &e.nomIOTA, &e.zCQ, &e.zITU, &e.ByMail, &e.eQSL, &e.LoTW})
        EXPECT_FALSE(p->has_value());
    // Bio is checked on its own because it is not one of the Texto parts.
    EXPECT_FALSE(e.Bio.has_value());
}

TEST_F(Decodifica, ARacRecordGivesEachFieldAsItStandsAndNoManagersOfItsOwn) {
    // The record fills every field from 1 to 26 once, so each part's expected text can be traced
    // back to one field number.
    const QString r = Registro(callbookwriter::RegistroArcb,
                               {"EA4XYZ",
                                {{1, "EA4XYZ"},   {2, "Juan Perez, Calle Mayor 1"}, {3, "PEREZ"},  {4, "MADRID"},
                                 {5, "123456789"}, {6, "MD"},       {7, "A"},         {8, "19990101"},
                                 {9, "20301231"}, {10, "3.2"},      {11, "40.5"},     {12, "91"},
                                 {13, "CENTRO"},  {14, "+1"},       {15, "19700102"}, {16, "281"},
                                 {17, "SPAIN"},   {18, "7"},        {19, "EA4ABC"},   {20, "B"},
                                 {21, "T"},       {22, " a comment "}, {23, "915551234"}, {24, "juan@example.net"},
                                 {25, "JUAN"},    {26, "IN80XX"}}});
    const Estacion e = cd::EstacionArcb(r);
    const std::pair<const Estacion::Texto*, QString> partes[] = {
        {&e.Direccion, "Juan Perez, Calle Mayor 1"}, {&e.Apellido, "PEREZ"}, {&e.Ciudad, "MADRID"},
        {&e.Zip, "123456789"},  // the box makes it ZIP+4
        {&e.Estado, "MD"}, {&e.Clase, "A"}, {&e.Emision, "19990101"}, {&e.Caduca, "20301231"},
        {&e.Longitud, "3.2"}, {&e.Latitud, "40.5"}, {&e.Locator, modulo::LocatorDeCoordenadas(40.5, -3.2)},
        {&e.CodArea, "91"}, {&e.Condado, "CENTRO"}, {&e.ZonaHoraria, "+1"}, {&e.FechaNacimiento, "19700102"},
        {&e.DXCC, "281"}, {&e.Pais, "SPAIN"}, {&e.IndicativoA, "EA4ABC"}, {&e.ClaseA, "B"},
        {&e.Comentario, " a comment "}, {&e.FaxNr, "915551234"}, {&e.eMail, "juan@example.net"}, {&e.Nombre, "JUAN"},
        // What only HamCall gives is emptied.
        {&e.UltCambio, ""}, {&e.TranType, ""}, {&e.LicId, ""}, {&e.FRN, ""}, {&e.Telefono, ""}, {&e.URL, ""},
        {&e.TenTen, ""}, {&e.VanityElig, ""},
    };
    // value_or("<unset>") makes an unset part fail visibly, so the parts expected as "" must
    // really have been written as empty strings.
    for (const auto& [parte, texto] : partes) EXPECT_EQ(parte->value_or("<unset>"), texto);
    // Field 21 holds a capital T, so VanityCall is set.
    EXPECT_EQ(e.VanityCall, true);
    ASSERT_TRUE(e.Managers.has_value()) << "the grid is reset";
    // Field 18 is set to 7 in the record, yet no manager row appears.
    EXPECT_TRUE(e.Managers->filas.isEmpty()) << "field 18 only points into the manager file";
    EXPECT_EQ(e.Managers->manager1, "");
    EsperaSinPartesEnLinea(e);

    // This record has only the call and a lower-case t, so VanityCall stays false. Direccion is
    // still written as "" rather than left unset.
    const Estacion vacio = cd::EstacionArcb(Registro(callbookwriter::RegistroArcb, {"K1X", {{1, "K1X"}, {21, "t"}}}));
    EXPECT_EQ(vacio.VanityCall, false) << "only a capital T";
    EXPECT_EQ(vacio.Direccion, "") << "an empty address still empties its box";
}

TEST_F(Decodifica, ARacLocatorComesFromTheCoordinatesAndFromTheRecordOnlyWhenBothAreZero) {
    // Each case gives the CD's latitude and longitude texts and the locator expected from them.
    const struct {
        const char *latitud, *longitud;
        QString locator;
    } casos[] = {
        {"40.5", "3.2", modulo::LocatorDeCoordenadas(40.5, -3.2)},  // west is positive on the CD
        {"0", "0", "IN80XX"},
        {"abc", "0", "IN80XX"},  // no number counts as 0
        {"", "", "IN80XX"},
        {"40.5", "0", "JN00AM"},
        {"0", "3.2", "IJ80JA"},
    };
    // Every case carries the same record locator IN80XX in field 26. That shows whether the
    // decoder took it or computed its own.
    for (const auto& c : casos) {
        const QString r = Registro(callbookwriter::RegistroArcb,
                                   {"EA6XX", {{1, "EA6XX"}, {10, c.longitud}, {11, c.latitud}, {26, "IN80XX"}}});
        // Worked cases: "40.5","0" gives JN00AM from the coordinates, because only one of them is
        // zero. "abc","0" reads as 0 and 0, so the record's IN80XX is kept.
        EXPECT_EQ(cd::EstacionArcb(r).Locator, c.locator) << c.latitud << " " << c.longitud;
    }
}

TEST_F(Decodifica, AHamcallRecordJoinsItsNameAndAddressAndReadsItsFlagsAndDates) {
    // These are the HamCall fields from 181 to 217, with no field 189, 190 or 213.
    const callbookwriter::Ficha completa{
        "K9ABC",
        {{181, "K9ABC"}, {182, "E"}, {183, "V"}, {184, "John, Q"}, {185, "SMITH"}, {186, "A"}, {187, "JR"},
         {188, "12 Elm St, Apt 4"}, {191, "Springfield"}, {192, "IL"}, {193, "62701"}, {194, "19600101"},
         {195, "19991231"}, {196, "2009123"}, {197, "20200615"}, {198, "Sangamon"}, {199, "CST"}, {200, "39.8"},
         {201, "89.6"}, {202, "EN59"}, {203, "217"}, {204, "WB9XYZ"}, {205, "G"}, {206, "R"},
         {207, "k9abc@example.com"}, {208, "W9MGR"}, {209, "USA"}, {210, "www.example.com/k9abc"}, {211, "B"},
         {212, "2175550100"}, {214, "2175550199"}, {215, "L00123"}, {216, "1010-42"}, {217, "0001234567"}}};
    const QString r = Registro(callbookwriter::RegistroHamcall, completa);
    // EstacionBuck also takes the record's length, narrowed to qint16.
    const Estacion e = cd::EstacionBuck(r, qint16(r.size()));
    // Commas inside a name or address part become full stops ("John, Q" gives "John. Q"), so only
    // the joins add commas. Eight-digit dates become yyyy/mm/dd, while the seven-digit 2009123 is
    // kept as it is. Emision comes from field 195 and FechaNacimiento from field 194.
    const std::pair<const Estacion::Texto*, QString> partes[] = {
        {&e.Nombre, "John. Q"}, {&e.Apellido, "SMITH A JR"},
        {&e.Direccion, "John. Q SMITH A JR, 12 Elm St. Apt 4, Springfield, IL - 62701"},
        {&e.Ciudad, "Springfield"}, {&e.Zip, "62701"}, {&e.Estado, "IL"}, {&e.Clase, "E"},
        {&e.Emision, "1999/12/31"}, {&e.Caduca, "2009123"}, {&e.UltCambio, "2020/06/15"},
        {&e.FechaNacimiento, "1960/01/01"}, {&e.Longitud, "89.6"}, {&e.Latitud, "39.8"},
        {&e.Locator, "EN59"},  // the record's, though its coordinates give EM59
        {&e.CodArea, "217"}, {&e.Condado, "Sangamon"}, {&e.ZonaHoraria, "CST"}, {&e.DXCC, ""}, {&e.Pais, "USA"},
        {&e.IndicativoA, "WB9XYZ"}, {&e.ClaseA, "G"}, {&e.Comentario, ""}, {&e.FaxNr, "2175550100"},
        {&e.eMail, "k9abc@example.com"}, {&e.TranType, "R"}, {&e.LicId, "L00123"}, {&e.FRN, "0001234567"},
        {&e.VanityElig, T("VanityFlagB")}, {&e.Telefono, "2175550199"}, {&e.URL, "www.example.com/k9abc"},
        {&e.TenTen, "1010-42"},
    };
    for (const auto& [parte, texto] : partes) EXPECT_EQ(parte->value_or("<unset>"), texto);
    EXPECT_EQ(e.VanityCall, true);
    ASSERT_TRUE(e.Managers.has_value());
    ASSERT_EQ(e.Managers->filas.size(), 1);
    // A manager row's grid text is its call followed by two empty tab-separated columns.
    EXPECT_EQ(e.Managers->filas[0].TextoGrid(), "W9MGR\t\t");
    EXPECT_EQ(e.Managers->manager1, "W9MGR");
    EXPECT_EQ(e.Managers->manager2, "");
    EsperaSinPartesEnLinea(e);

    // Surname parts, flags and coordinates, each record with only what it shows.
    const struct {
        const char* nombre;
        QList<callbookwriter::Campo> campos;
        QString apellido, direccion, estado, locator;
        bool vanity;
    } casos[] = {
        {"an empty middle part", {{185, "SMITH"}, {186, ""}, {187, "JR"}}, "SMITH  JR", "SMITH  JR, , ,  - ", "", "",
         false},
        {"an empty last part", {{185, "SMITH"}, {186, "A"}, {187, ""}}, "SMITH A ", "SMITH A , , ,  - ", "", "", false},
        {"no surname", {{185, ""}, {186, "B"}, {187, "C"}}, "B C", "B C, , ,  - ", "", "", false},
        {"a first name alone", {{184, "ANN"}, {200, "0"}, {201, "0"}}, "", "ANN , , ,  - ", "", "", false},
        {"flags in small letters", {{183, "av"}, {192, "IL"}, {200, "39.8"}, {201, "89.6"}}, "", ", , , IL - ", "",
         modulo::LocatorDeCoordenadas(39.8, -89.6), true},
        {"a latitude that is no number", {{200, "n/a"}, {201, "89.6"}}, "", ", , ,  - ", "",
         modulo::LocatorDeCoordenadas(0, -89.6), false},
    };
    // Each case starts from a record holding only call field 181 plus the case's own fields. Every
    // field it leaves out is absent.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        QList<callbookwriter::Campo> campos = {{181, "K1X"}};
        campos += c.campos;
        const QString registro = Registro(callbookwriter::RegistroHamcall, {"K1X", campos});
        const Estacion d = cd::EstacionBuck(registro, qint16(registro.size()));
        // The surname parts are joined with single spaces even when one is empty: "SMITH","","JR"
        // gives "SMITH  JR". With no surname there is no leading space ("B C").
        EXPECT_EQ(d.Apellido, c.apellido);
        // The address pattern is "name surname, address, city, state - zip". An empty record
        // therefore gives ", , ,  - ".
        EXPECT_EQ(d.Direccion, c.direccion);
        // Estado stays empty in every case here, even with field 192 set to IL, although IL still
        // shows in Direccion.
        EXPECT_EQ(d.Estado, c.estado) << "the address is not published";
        // With no field 202, the locator comes from the coordinates, west made negative. A
        // latitude of "n/a" reads as 0. Coordinates of 0 and 0 give "".
        EXPECT_EQ(d.Locator, c.locator);
        // Lower-case "av" in field 183 still sets VanityCall.
        EXPECT_EQ(d.VanityCall, c.vanity);
        EXPECT_TRUE(d.Managers && d.Managers->filas.isEmpty() && d.Managers->manager1.isEmpty()) << "no manager";
    }
}

TEST_F(Decodifica, AQrzRecordAsksEachFieldOnceInTheLibrarysOrderAndLeavesTheEmailToTheSource) {
    // The map is keyed by field number. Any number not in it answers an empty QString.
    const std::map<qint16, QString> registro = {
        {1, "OKAFOR"}, {3, "LINDA"},    {5, "19650304"}, {6, "20010203"},     {7, "20310203"},
        {8, "77 Quarry Rd"}, {9, "Lancaster"}, {10, "PA"}, {11, "176021234"}, {12, "E"},
        {13, "N3ABC"}, {14, "G"}, {100, "Linda M Okafor"}, {101, "Lancaster, PA 17602"}};
    // Every field number the decoder asks for is recorded, in order of asking.
    QList<qint16> pedidos;
    const Estacion e = cd::EstacionQrz([&](qint16 n) {
        pedidos << n;
        const auto it = registro.find(n);
        return it == registro.end() ? QString() : it->second;
    });
    EXPECT_EQ(pedidos, QList<qint16>({1, 9, 11, 10, 12, 6, 7, 5, 13, 14, 3, 100, 8, 101}));
    const std::pair<const Estacion::Texto*, QString> partes[] = {
        {&e.Apellido, "OKAFOR"}, {&e.Ciudad, "Lancaster"}, {&e.Zip, "176021234"}, {&e.Estado, "PA"},
        {&e.Clase, "E"}, {&e.Emision, "20010203"}, {&e.Caduca, "20310203"}, {&e.Longitud, ""}, {&e.Latitud, ""},
        {&e.Locator, ""}, {&e.CodArea, ""}, {&e.Condado, ""}, {&e.ZonaHoraria, ""},
        {&e.FechaNacimiento, "19650304"}, {&e.DXCC, ""}, {&e.Pais, ""}, {&e.IndicativoA, "N3ABC"},
        {&e.ClaseA, "G"}, {&e.Comentario, ""}, {&e.FaxNr, ""}, {&e.Nombre, "LINDA"},
        {&e.Direccion, "Linda M Okafor\r\n77 Quarry Rd\r\nLancaster, PA 17602"},
    };
    for (const auto& [parte, texto] : partes) EXPECT_EQ(parte->value_or("<unset>"), texto);
    EXPECT_EQ(e.VanityCall, false);
    // The QRZ decoder never writes these parts, so they stay unset rather than empty.
    for (const Estacion::Texto* p : {&e.eMail, &e.UltCambio, &e.TranType, &e.LicId, &e.FRN, &e.Telefono, &e.URL,
                                     &e.TenTen, &e.VanityElig})
        EXPECT_FALSE(p->has_value()) << "the e-mail address and what follows it are the source's";
    // Unlike the other two CD decoders, this one leaves Managers unset instead of resetting the
    // grid.
    EXPECT_FALSE(e.Managers.has_value());
    EsperaSinPartesEnLinea(e);
}

TEST_F(Decodifica, AnOnLineAnswerGivesEachTagDecodedAndCutToItsBox) {
    // A character outside the BMP across the box's limit goes whole or not at all.
    const QString alLimite = QString(estacion::kLargoCaja - 1, 'a') + QString::fromUtf8("😀") + "zz";
    // The answer mixes character entities with a numeric one (&#77;), UTF-8 bytes in fname, a
    // 1500-character addr2, an e-mail address whose last character straddles the box limit, and no
    // lotw tag.
    const QString bloque =
        "<call>EA4XYZ</call><fname>Jos\xC3\xA9</fname><name>M&amp;M &lt;Hijos&gt;</name><addr1>Calle Mayor 1</addr1>"
        "<addr2>" + QString(1500, 'm') + "</addr2><state>M</state><zip>280011234</zip><country>Spain</country>"
        "<land>Spain</land><class>A</class><efdate>2001-02-03</efdate><expdate>2031-02-03</expdate><lat>40.4</lat>"
        "<lon>-3.7</lon><grid>IN80do</grid><AreaCode>91</AreaCode><county>Madrid</county><GMTOffset>1</GMTOffset>"
        "<born>1965</born><p_call>EA4ABC</p_call><email>" + alLimite + "</email><moddate>2020-01-01</moddate>"
        "<url>https://ea4xyz.example.org/</url><iota>EU-004</iota><mqsl>1</mqsl><eqsl>0</eqsl><cqzone>14</cqzone>"
        "<ituzone>37</ituzone><qslmgr>EA5&#77;GR</qslmgr><bio>3145</bio><image>https://x.example/a.jpg</image>";
    // The whole block is decoded in one call, with no window involved.
    const Estacion e = enlinea::EstacionDeRespuesta(bloque);
    const std::pair<const Estacion::Texto*, QString> partes[] = {
        {&e.Nombre, QString::fromUtf8("José")}, {&e.Apellido, "M&M <Hijos>"}, {&e.Ciudad, ""},
        {&e.Zip, "280011234"}, {&e.Estado, "M"}, {&e.Clase, "A"}, {&e.Emision, "2001-02-03"},
        {&e.Caduca, "2031-02-03"}, {&e.Longitud, "-3.7"}, {&e.Latitud, "40.4"}, {&e.Locator, "IN80do"},
        {&e.CodArea, "91"}, {&e.Condado, "Madrid"}, {&e.ZonaHoraria, "1"}, {&e.FechaNacimiento, "1965"},
        {&e.DXCC, "Spain"}, {&e.Pais, "Spain"}, {&e.IndicativoA, "EA4ABC"}, {&e.ClaseA, ""}, {&e.Comentario, ""},
        {&e.FaxNr, ""},
        // Each line of the address cut to a thousand; the ZIP as its box shows it.
        {&e.Direccion, QString::fromUtf8("José M&M <Hijos>\r\nCalle Mayor 1\r\n") + QString(1000, 'm') + ", M 28001-1234"},
        {&e.eMail, QString(estacion::kLargoCaja - 1, 'a')}, {&e.UltCambio, "2020-01-01"}, {&e.TranType, ""},
        {&e.LicId, ""}, {&e.FRN, ""}, {&e.VanityElig, ""}, {&e.Telefono, ""}, {&e.URL, "https://ea4xyz.example.org/"},
        {&e.TenTen, ""}, {&e.iota, "EU-004"},
        {&e.nomIOTA, ""},  // the IOTA database's, which the lookup asks
        {&e.ByMail, T("YdComplSI")}, {&e.eQSL, T("YdComplNO")}, {&e.LoTW, "??"}, {&e.zCQ, "14"}, {&e.zITU, "37"},
    };
    // EXPECT_TRUE with == is used, and the message shows only the first 60 characters, so the
    // 1000-character expected values do not flood the failure output.
    for (const auto& [parte, texto] : partes) EXPECT_TRUE(parte->value_or("<unset>") == texto) << texto.left(60).toStdString();
    EXPECT_EQ(e.VanityCall, false);
    ASSERT_TRUE(e.Managers.has_value());
    ASSERT_EQ(e.Managers->filas.size(), 1);
    // The numeric entity in qslmgr is decoded before the manager row is built.
    EXPECT_EQ(e.Managers->filas[0].TextoGrid(), "EA5MGR\t\t");
    EXPECT_EQ(e.Managers->manager1, "EA5MGR");
    ASSERT_TRUE(e.Bio.has_value());
    // The bio tag's text is kept as given, in pagina.
    EXPECT_EQ(e.Bio->pagina, "3145");
    EXPECT_EQ(e.Bio->imagen, "https://x.example/a.jpg");

    // The minimal answer has a first name, an empty state and a five-digit ZIP. The ZIP is shown
    // unchanged, and the name is followed by a space for the empty surname.
    const Estacion poco = enlinea::EstacionDeRespuesta("<fname>Ana</fname><state></state><zip>12345</zip>");
    // There is an empty line where address lines would go, then a space and the ZIP. The comma
    // before the state appears only when the state is non-empty.
    EXPECT_EQ(poco.Direccion, "Ana \r\n\r\n 12345") << "no state: no comma";
    // Managers is still set, with an empty grid, even though no qslmgr tag was sent.
    EXPECT_TRUE(poco.Managers && poco.Managers->filas.isEmpty()) << "no manager: the grid is reset";
    // Bio is always set by an on-line answer, with empty fields when bio and image are absent.
    ASSERT_TRUE(poco.Bio.has_value());
    EXPECT_TRUE(poco.Bio->pagina.isEmpty() && poco.Bio->imagen.isEmpty());
}

}  // namespace
