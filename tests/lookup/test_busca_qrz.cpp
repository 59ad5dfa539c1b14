// Lookups in a QRZ CD of our own making, through the QRZ library, on the real main window.
#include "tests/lookup/fixture_busca.h"

#include <QLabel>

namespace {

// The fixture writes a callbook of four stations under `montaje` for each test. One station
// carries every field used; the other three differ only in field 2 and in whether they have an
// e-mail address.
class BuscaQrz : public BuscaTest {
protected:
    void SetUp() override {
        BuscaTest::SetUp();
        // The numbered pairs are field number and text; fields 100 and 101 are lines of the
        // address block, and the address-field key holds the e-mail address.
        EscribeQrz(montaje, {{"W3RTL",
                              {{0, "W3RTL"},
                               {1, "OKAFOR"},
                               {2, "."},
                               {3, "LINDA"},
                               {4, "M"},
                               {5, "19650304"},
                               {6, "20010203"},
                               {7, "20310203"},
                               {8, "77 Quarry Rd"},
                               {9, "Lancaster"},
                               {10, "PA"},
                               {11, "176021234"},
                               {12, "E"},
                               {13, "N3ABC"},
                               {14, "G"},
                               {100, "Linda M Okafor"},
                               {101, "Lancaster, PA 17602"},
                               {QRZ_FIELD_EMAIL_ADDRESS, "w3rtl@example.org"}}},
                             {"K1NOM", {{0, "K1NOM"}, {1, "NOMAIL"}, {QRZ_FIELD_EMAIL_ADDRESS, "k1nom@example.org"}}},
                             {"K2PUN", {{0, "K2PUN"}, {1, "NOTDOT"}, {2, "x."}, {QRZ_FIELD_EMAIL_ADDRESS, "k2@x.org"}}},
                             {"K3SIN", {{0, "K3SIN"}, {1, "DOTONLY"}, {2, "."}}}});
    }
    // Kept as a fixture member so that tests can point the source at this folder again after
    // moving it elsewhere.
    const QString montaje = dir.path() + "/cdrom";
};

TEST_F(BuscaQrz, EachFieldOfTheRecordGoesToItsBox) {
    Fuente("qrz", montaje);
    Busca("W3RTL");
    EsperaCajas({
        {"TBApellido", "OKAFOR"},
        {"TBCiudad", "Lancaster"},
        {"TBZip", "17602-1234"},
        {"TBEstado", "PA"},
        {"TBClase", "E"},
        {"TBEmision", "20010203"},
        {"TBCaduca", "20310203"},
        {"TBLongitud", ""},
        {"TBLatitud", ""},
        {"TBLocator", ""},
        {"TBCodArea", ""},
        {"TBCondado", ""},
        {"TBZonaHoraria", ""},
        {"TBFechaNacimiento", "19650304"},
        {"TBDXCC", ""},
        {"TBPais", ""},
        {"TBIndicativoA", "N3ABC"},
        {"TBClaseA", "G"},
        {"TBComentario", ""},
        {"TBFaxNr", ""},
        {"TBNombre", "LINDA"},
        {"TBeMail", "w3rtl@example.org"},
        {"TBUltCambio", ""},
        {"TBTranType", ""},
        {"TBLicId", ""},
        {"TBFRN", ""},
        {"TBTelefono", ""},
        {"TBURL", ""},
        {"TBTenTen", ""},
        {"TBManager1", ""},
        {"TBManager2", ""},
    });
    // The address box joins field 100, field 8 and field 101 with CRLF.
    EXPECT_EQ(Caja("TBDireccion"), "Linda M Okafor\r\n77 Quarry Rd\r\nLancaster, PA 17602");
    EXPECT_TRUE(w->LVanityCall->isHidden());
    EXPECT_EQ(w->FilasGrid(), 1);
    // The e-mail button is enabled only because an address came back for this station.
    EXPECT_TRUE(w->BEMail->isEnabled());
    EXPECT_TRUE(Mensajes().isEmpty());
}

TEST_F(BuscaQrz, TheAddressIsAskedForOnlyWhenFieldTwoStartsWithAFullStop) {
    Fuente("qrz", montaje);
    const struct {
        const char* indicativo;
        const char* apellido;
    } casos[] = {{"K1NOM", "NOMAIL"}, {"K2PUN", "NOTDOT"}, {"K3SIN", "DOTONLY"}};
    for (const auto& c : casos) {
        Busca(c.indicativo);
        EXPECT_EQ(Caja("TBApellido"), c.apellido);
        EXPECT_EQ(Caja("TBeMail"), "") << c.indicativo;
        EXPECT_FALSE(w->BEMail->isEnabled());
    }
}

TEST_F(BuscaQrz, APortableFormNotFoundIsLookedUpAgainAsItsBaseCallsign) {
    Fuente("qrz", montaje);
    // The portable form is not in the callbook, so the lookup is repeated with the base callsign,
    // which is found.
    Busca("W3RTL/P");
    EXPECT_EQ(Caja("TBIndicativo"), "W3RTL") << "shown in capitals though sent in lower case";
    EXPECT_EQ(Caja("TBApellido"), "OKAFOR");
    EXPECT_EQ(Caja("TBeMail"), "w3rtl@example.org") << "the address of the callsign sent last";
    // The last-lookup text keeps the form that was typed, not the base that was found.
    EXPECT_EQ(w->UltimoIndicativo, "W3RTL/P");

    // When even the base is missing, the callsign box still shows the base, the results stay empty
    // and no message is raised.
    Busca("ZZ9ZZ/P");
    EXPECT_EQ(Caja("TBIndicativo"), "ZZ9ZZ");
    EXPECT_EQ(Caja("TBApellido"), "");
    Busca("ZZ8ZZ");
    EXPECT_EQ(Caja("TBIndicativo"), "ZZ8ZZ");
    EXPECT_TRUE(Mensajes().isEmpty());
}

TEST_F(BuscaQrz, NoDataOrABusyLibraryIsToldAndNothingIsSearched) {
    Fuente("qrz", montaje);
    Busca("W3RTL");
    // Messages are accepted from here on, so the error prompts below do not block the test.
    AceptaMensajes();

    const QString nada = dir.path() + "/nada/";
    modulocb::Estado().DriveCD = nada;
    // Repite runs the last lookup again against the folder that was just changed.
    Repite();
    ASSERT_EQ(Mensajes().size(), 1);
    EXPECT_EQ(Mensaje(0).text, "Callbook library error (" + nada +
                                   " - No QRZ CD data found)\r\nCheck that the callbook CD is in its drive and that "
                                   "the data source is right.");
    EXPECT_EQ(Mensaje(0).icon, prompt::Critical);
    EXPECT_EQ(Mensaje(0).title, "Attention");
    EXPECT_TRUE(durante.buscando && durante.indicativoOculto);
    // A failed open leaves the previous results in place.
    EXPECT_EQ(Caja("TBApellido"), "OKAFOR");

    modulocb::Estado().DriveCD = montaje;
    {
        // The update object keeps the library busy only within this block, so the folder is free
        // again for later tests.
        ActualizacionQrz actualizando(montaje);
        Repite();
    }
    ASSERT_EQ(Mensajes().size(), 2);
    EXPECT_EQ(Mensaje(1).text, "The callbook library is in use by another program.");
    EXPECT_EQ(Mensaje(1).icon, prompt::Critical);
    EXPECT_EQ(Mensaje(1).title, "Attention");
    // The busy library changes nothing on screen; the earlier address stays.
    EXPECT_EQ(Caja("TBeMail"), "w3rtl@example.org");
}

TEST_F(BuscaQrz, ALibraryThatCannotBeHadIsToldAndTheLookupStillEnds) {
    Fuente("qrz", montaje);
    AceptaMensajes();
    // The state is reset before the rename so that the library loaded by the fixture is not
    // reused.
    libcallbook::ReiniciaEstado();
    // The library under this name lacks QRZInit, so loading fails on the missing symbol. Its name
    // appears in the message and in the trace, and the results stay empty.
    libcallbook::PonNombre(libcallbook::Libreria::Qrz, "libHAMCAL32.so");
    Busca("W3RTL");
    ASSERT_EQ(Mensajes().size(), 1);
    EXPECT_TRUE(Mensaje(0).text.contains("has no function QRZInit")) << Mensaje(0).text.toStdString();
    EXPECT_TRUE(TrazaCallbook().contains("has no function QRZInit"));
    EXPECT_EQ(Caja("TBApellido"), "");
}

}  // namespace
