// Lookups in a HamCall CD of our own making, through the HamCall library, on the real main
// window.
#include "tests/lookup/fixture_busca.h"

#include <QLabel>

namespace {

// Builds a record for the given callsign with a value in each of the listed field numbers. The
// expected boxes below show each comma of the record turned into a period, so "John, Q" comes out
// as "John. Q" and "12 Elm St, Apt 4" as "12 Elm St. Apt 4".
Ficha Completa(const QString& indicativo) {
    return {indicativo,
            {{181, indicativo},
             {182, "E"},
             {183, "V"},
             {184, "John, Q"},
             {185, "SMITH"},
             {186, "A"},
             {187, "JR"},
             {188, "12 Elm St, Apt 4"},
             {191, "Springfield"},
             {192, "IL"},
             {193, "62701"},
             {194, "19600101"},
             {195, "19991231"},
             {196, "2009123"},
             {197, "20200615"},
             {198, "Sangamon"},
             {199, "CST"},
             {200, "39.8"},
             {201, "89.6"},
             {202, "EN59"},
             {203, "217"},
             {204, "WB9XYZ"},
             {205, "G"},
             {206, "R"},
             {207, "k9abc@example.com"},
             {208, "W9MGR"},
             {209, "USA"},
             {210, "www.example.com/k9abc"},
             {211, "B"},
             {212, "2175550100"},
             {214, "2175550199"},
             {215, "L00123"},
             {216, "1010-42"},
             {217, "0001234567"}}};
}

// Writes a HamCall CD under the test folder before each test. It holds one full record and six
// partial ones, and each partial record is built to reach one branch of the lookup: an empty
// surname part, a flag, zero coordinates or a coordinate that is not a number.
class BuscaBuck : public BuscaTest {
protected:
    void SetUp() override {
        BuscaTest::SetUp();
        // K1DOS, K2TRE and K3VAC each leave a different surname part empty. K4FLG has a lowercase
        // value in field 183 and coordinates, but no field 202. K5CER has both coordinates at
        // zero, and K6TXT has a first coordinate that is not a number.
        EscribeHamcall(ham0, {Completa("K9ABC"),
                              {"K1DOS", {{181, "K1DOS"}, {185, "SMITH"}, {186, ""}, {187, "JR"}}},
                              {"K2TRE", {{181, "K2TRE"}, {185, "SMITH"}, {186, "A"}, {187, ""}}},
                              {"K3VAC", {{181, "K3VAC"}, {185, ""}, {186, "B"}, {187, "C"}}},
                              {"K4FLG", {{181, "K4FLG"}, {183, "av"}, {192, "IL"}, {200, "39.8"}, {201, "89.6"}}},
                              {"K5CER", {{181, "K5CER"}, {184, "ANN"}, {200, "0"}, {201, "0"}}},
                              {"K6TXT", {{181, "K6TXT"}, {200, "n/a"}, {201, "89.6"}}}});
    }
    // The drive path that Fuente points the "buck" source at in each test; it is built from the
    // fixture's temporary folder.
    const QString ham0 = dir.path() + "/cd/HAM0";
};

TEST_F(BuscaBuck, EachFieldOfTheRecordGoesToItsBox) {
    Fuente("buck", ham0);
    Busca("k9abc");
    // The record's eight-digit dates come out as year/month/day. The seven-character value stays
    // as it is, and the locator is the record's own rather than one worked out from its
    // coordinates.
    EsperaCajas({
        {"TBNombre", "John. Q"},
        {"TBApellido", "SMITH A JR"},
        {"TBDireccion", "John. Q SMITH A JR, 12 Elm St. Apt 4, Springfield, IL - 62701"},
        {"TBCiudad", "Springfield"},
        {"TBZip", "62701"},
        {"TBEstado", "IL"},
        {"TBClase", "E"},
        {"TBEmision", "1999/12/31"},
        {"TBCaduca", "2009123"},  // not eight characters: as it stands
        {"TBUltCambio", "2020/06/15"},
        {"TBLongitud", "89.6"},
        {"TBLatitud", "39.8"},
        {"TBLocator", "EN59"},  // the record's, though its coordinates give EM59
        {"TBCodArea", "217"},
        {"TBCondado", "Sangamon"},
        {"TBZonaHoraria", "CST"},
        {"TBFechaNacimiento", "1960/01/01"},
        {"TBDXCC", ""},
        {"TBPais", "USA"},
        {"TBIndicativoA", "WB9XYZ"},
        {"TBClaseA", "G"},
        {"TBComentario", ""},
        {"TBFaxNr", "2175550100"},
        {"TBeMail", "k9abc@example.com"},
        {"TBTranType", "R"},
        {"TBLicId", "L00123"},
        {"TBFRN", "0001234567"},
        {"TBTelefono", "2175550199"},
        {"TBURL", "www.example.com/k9abc"},
        {"TBTenTen", "1010-42"},
        {"TBManager1", "W9MGR"},
        {"TBManager2", ""},
    });
    // With the full record the group letter from the record goes into the eligibility text. The
    // manager grid holds one row: the manager followed by two empty columns.
    EXPECT_EQ(w->LVanityElig->text(), "Eligible for group B vanity callsigns");
    EXPECT_FALSE(w->LVanityCall->isHidden());
    EXPECT_EQ(FilasManager(), QStringList({"W9MGR||"}));
    EXPECT_TRUE(w->BEMail->isEnabled());
    EXPECT_TRUE(Mensajes().isEmpty());
}

// A blank goes before each surname part once the box already holds text, even when that part is
// empty. K1DOS gets two blanks and K2TRE a trailing one, while K3VAC starts with no blank. The
// address takes the name, a blank and the surname, then ", , ,  - " around the empty address,
// city, state and ZIP.
TEST_F(BuscaBuck, TheSurnameJoinsItsPartsWithABlankOnceTheBoxHoldsText) {
    Fuente("buck", ham0);
    const struct {
        const char* indicativo;
        const char* apellido;
        const char* direccion;
    } casos[] = {
        {"K1DOS", "SMITH  JR", "SMITH  JR, , ,  - "},
        {"K2TRE", "SMITH A ", "SMITH A , , ,  - "},
        {"K3VAC", "B C", "B C, , ,  - "},
        {"K5CER", "", "ANN , , ,  - "},
    };
    // Each lookup overwrites the boxes of the one before, so every case can run against the same
    // window in turn.
    for (const auto& c : casos) {
        Busca(c.indicativo);
        EXPECT_EQ(Caja("TBApellido"), c.apellido) << c.indicativo;
        EXPECT_EQ(Caja("TBDireccion"), c.direccion) << c.indicativo;
    }
}

// K4FLG's flag value empties the state box, but the state still reaches the address and the vanity
// label still shows. K5CER has no such field and hides the label.
TEST_F(BuscaBuck, FlagsHideTheStateAndShowTheVanityLabelInEitherCase) {
    Fuente("buck", ham0);
    Busca("K4FLG");
    EXPECT_EQ(Caja("TBEstado"), "");
    EXPECT_EQ(Caja("TBDireccion"), ", , , IL - ") << "the address still holds the state";
    EXPECT_FALSE(w->LVanityCall->isHidden());
    EXPECT_EQ(w->FilasGrid(), 1) << "no manager: the header only";
    EXPECT_EQ(Caja("TBManager1"), "");

    Busca("K5CER");
    EXPECT_TRUE(w->LVanityCall->isHidden());
}

// K4FLG's expected locator comes from latitude 39.8 and the CD's longitude 89.6 negated. K5CER, at
// zero and zero, gets none. K6TXT's latitude is not a number, and it is expected to be worked out
// as latitude 0.
TEST_F(BuscaBuck, WithoutARecordLocatorTheCoordinatesGiveIt) {
    Fuente("buck", ham0);
    const struct {
        const char* indicativo;
        QString locator;
    } casos[] = {
        {"K4FLG", modulo::LocatorDeCoordenadas(39.8, -89.6)},
        {"K5CER", ""},
        {"K6TXT", modulo::LocatorDeCoordenadas(0, -89.6)},
    };
    for (const auto& c : casos) {
        Busca(c.indicativo);
        EXPECT_EQ(Caja("TBLocator"), c.locator) << c.indicativo;
    }
    // Pins the sign: Completa's record says EN59, but the negated longitude gives EM59.
    EXPECT_EQ(modulo::LocatorDeCoordenadas(39.8, -89.6).left(4), "EM59") << "west is positive on the CD";
}

// A "/p" form that is not found is searched again by its base. The box shows the upper-cased base,
// while UltimoIndicativo keeps the text exactly as sent. An unknown base gives empty boxes, a
// header-only grid and no message.
TEST_F(BuscaBuck, APortableFormNotFoundIsLookedUpAgainAsItsBaseCallsign) {
    Fuente("buck", ham0);
    Busca("k9abc/p");
    EXPECT_EQ(Caja("TBIndicativo"), "K9ABC") << "the base of the upper-cased callsign sent";
    EXPECT_EQ(Caja("TBApellido"), "SMITH A JR");
    EXPECT_EQ(w->UltimoIndicativo, "k9abc/p");

    Busca("ZZ9ZZ/P");
    EXPECT_EQ(Caja("TBIndicativo"), "ZZ9ZZ");
    EXPECT_EQ(Caja("TBApellido"), "");
    EXPECT_EQ(w->FilasGrid(), 1);
    EXPECT_TRUE(Mensajes().isEmpty());
}

TEST_F(BuscaBuck, AnErrorResultIsShownAndTheBoxesKeepWhatTheyHeld) {
    const QString rota = dir.path() + "/rota/HAM0";
    // "rota" holds one raw record, and its header value at kLongitudPrimera is then overwritten
    // with 100000; that drive must give error-3. The "nada" drive is never written and must give
    // error-2.
    EscribeCrudo(FicheroHamcall(rota), Tipo::Hamcall, {{"K9ABC", "x"}});
    Parchea(FicheroHamcall(rota), kLongitudPrimera, Le32(100000));
    const QString ayuda = "\r\nCheck that the callbook CD is in its drive and that the data source is right.";
    const struct {
        QString drive;
        QString mensaje;
    } casos[] = {
        {dir.path() + "/nada/HAM0", "Callbook library error-2 (CD database not found)" + ayuda},
        {rota, "Callbook library error-3 (error in the CD index)" + ayuda},
    };
    // A good lookup fills the boxes first. Each failing drive afterwards must show its message and
    // leave those values in place.
    Fuente("buck", ham0);
    Busca("K9ABC");
    AceptaMensajes();
    for (const auto& c : casos) {
        EsperaMensajeDeEstado(c.drive, c.mensaje);
        EXPECT_EQ(Caja("TBApellido"), "SMITH A JR");
        EXPECT_EQ(Caja("TBManager1"), "W9MGR");
    }
}

TEST_F(BuscaBuck, ALibraryThatCannotBeHadIsToldAndTheLookupStillEnds) {
    Fuente("buck", ham0);
    // Messages are accepted first so the load failure's box does not stop the test. The state is
    // reset and a library name that cannot be found is set, so the next lookup has to try loading
    // under that name.
    AceptaMensajes();
    libcallbook::ReiniciaEstado();
    libcallbook::PonNombre(libcallbook::Libreria::Hamcall, "libnoexiste.so");
    Busca("K9ABC");
    // Exactly one message is expected, it names the library in both the message and the trace, and
    // the lookup still ends with empty boxes.
    ASSERT_EQ(Mensajes().size(), 1);
    EXPECT_TRUE(Mensaje(0).text.contains("libnoexiste.so cannot be loaded")) << Mensaje(0).text.toStdString();
    EXPECT_TRUE(TrazaCallbook().contains("libnoexiste.so"));
    EXPECT_EQ(Caja("TBApellido"), "");
}

}  // namespace
