// Lookups in a Radio Amateur Call Book CD of our own making, through the RAC library,
// on the real main window; and the CD's format check.
#include "tests/lookup/fixture_busca.h"

#include <QLabel>
#include <QTableWidget>

namespace {

// A station with every field the lookup reads; codes as the CD numbers them.
Ficha Completa(const QString& indicativo, const QString& latitud = "40.5", const QString& longitud = "3.2") {
    // Codes 1 to 26 except 18, which only the manager stations below use. Field 26 holds the
    // locator IN80XX, used when both coordinates are zero.
    return {indicativo,
            {{1, indicativo},
             {2, "Juan Perez, Calle Mayor 1, Madrid"},
             {3, "PEREZ"},
             {4, "MADRID"},
             {5, "123456789"},
             {6, "MD"},
             {7, "A"},
             {8, "19990101"},
             {9, "20301231"},
             {10, longitud},
             {11, latitud},
             {12, "91"},
             {13, "CENTRO"},
             {14, "+1"},
             {15, "19700102"},
             {16, "281"},
             {17, "SPAIN"},
             {19, "EA4ABC"},
             {20, "B"},
             {21, "T"},
             {22, " a comment "},
             {23, "915551234"},
             {24, "juan@example.net"},
             {25, "JUAN"},
             {26, "IN80XX"}}};
}

// SetUp writes one CD into cd with the stations each test looks up, plus the manager rows. K2SIN
// and K3OTR differ only in field 18, and K4ZER0 ends in the digit zero for the slashed-zero case.
class BuscaArcb : public BuscaTest {
protected:
    void SetUp() override {
        BuscaTest::SetUp();
        // Manager rows are keyed by the station's callsign; their other three fields come out as
        // grid columns, dates included.
        EscribeArcb(cd, {Completa("EA4XYZ"), Completa("EA6XX", "0", "0"), Completa("EA7CER", "abc", "0"),
                         Completa("EA5LAT", "40.5", "0"), Completa("EA5LON", "0", "3.2"),
                         {"K1MGR", {{1, "K1MGR"}, {3, "HAS MANAGERS"}}},
                         {"K2SIN", {{1, "K2SIN"}, {3, "NONE"}, {18, "0"}}},
                         {"K3OTR", {{1, "K3OTR"}, {3, "POINTS ELSEWHERE"}, {18, "1"}}},
                         {"K4ZER0", {{1, "K4ZER0"}, {3, "ZERO"}}}},
                    {{"K1MGR", "EA1AAA", "since 2001", "12311999"},
                     {"K1MGR", "EA2BBB", "direct only", "010120"},
                     {"K1MGR", "EA3CCC", "", "02282005"},
                     {"K4ZER0", "W0ZZZ", "", ""}});
    }
    const QString cd = dir.path() + "/rac";
};

TEST_F(BuscaArcb, EachFieldOfTheRecordGoesToItsBox) {
    // Fuente selects the arcb callbook at cd before any lookup.
    Fuente("arcb", cd);
    Busca("EA4XYZ");
    EsperaCajas({
        {"TBDireccion", "Juan Perez, Calle Mayor 1, Madrid"},
        {"TBApellido", "PEREZ"},
        {"TBCiudad", "MADRID"},
        {"TBZip", "12345-6789"},  // the box's own ZIP+4 form
        {"TBEstado", "MD"},
        {"TBClase", "A"},
        {"TBEmision", "19990101"},  // dates as they stand
        {"TBCaduca", "20301231"},
        {"TBLongitud", "3.2"},
        {"TBLatitud", "40.5"},
        {"TBLocator", modulo::LocatorDeCoordenadas(40.5, -3.2)},
        {"TBCodArea", "91"},
        {"TBCondado", "CENTRO"},
        {"TBZonaHoraria", "+1"},
        {"TBFechaNacimiento", "19700102"},
        {"TBDXCC", "281"},
        {"TBPais", "SPAIN"},
        {"TBIndicativoA", "EA4ABC"},
        {"TBClaseA", "B"},
        {"TBComentario", " a comment "},  // not trimmed
        {"TBFaxNr", "915551234"},
        {"TBeMail", "juan@example.net"},
        {"TBNombre", "JUAN"},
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
    // The CD's longitude 3.2 counts as west, giving the locator for 40.5 N, 3.2 W.
    EXPECT_EQ(modulo::LocatorDeCoordenadas(40.5, -3.2).left(4), "IN80") << "west is positive on the CD";
    EXPECT_FALSE(w->LVanityCall->isHidden());
    EXPECT_EQ(w->LVanityElig->text(), "");
    EXPECT_TRUE(w->BEMail->isEnabled());
    EXPECT_EQ(w->UltimoIndicativo, "EA4XYZ");
    EXPECT_TRUE(Mensajes().isEmpty());
}

TEST_F(BuscaArcb, TheLocatorComesFromTheRecordOnlyWhenBothCoordinatesAreZero) {
    Fuente("arcb", cd);
    // A lower-case callsign is found too.
    Busca("ea6xx");
    // Both coordinates are "0", so the locator is the record's field 26 as it stands.
    EXPECT_EQ(Caja("TBLocator"), "IN80XX");
    Busca("EA7CER");
    // The box shows the stored text even when it is no number.
    EXPECT_EQ(Caja("TBLatitud"), "abc");
    EXPECT_EQ(Caja("TBLocator"), "IN80XX") << "a coordinate that is no number counts as 0";
    // One coordinate at 0 is still a place.
    Busca("EA5LAT");
    EXPECT_EQ(Caja("TBLocator"), "JN00AM");  // 40.5 N on the prime meridian
    Busca("EA5LON");
    EXPECT_EQ(Caja("TBLocator"), "IJ80JA");  // 3.2 W on the equator
}

TEST_F(BuscaArcb, TheQslManagersFillTheGridAndTheTwoHiddenBoxes) {
    Fuente("arcb", cd);
    Busca("K1MGR");
    // Eight-digit dates are read as month, day, year: "12311999" shows as 31/12/1999 and
    // "02282005" as 28/02/2005; the six-digit "010120" is left as it stands.
    EXPECT_EQ(FilasManager(),
              QStringList({"EA1AAA|since 2001|31/12/1999", "EA2BBB|direct only|010120", "EA3CCC||28/02/2005"}));
    // The first two manager callsigns also go to the two hidden boxes; the third goes only to the
    // grid.
    EXPECT_EQ(Caja("TBManager1"), "EA1AAA");
    EXPECT_EQ(Caja("TBManager2"), "EA2BBB");
    EXPECT_EQ(w->TextoGrid(0, 0), modulo::TextoIdioma("Indicativo")) << "the header stays";

    // Neither station has manager rows; field 18 is "0" for one and "1" for the other, and both
    // leave only the header row.
    for (const char* sinManagers : {"K2SIN", "K3OTR"}) {
        Busca(sinManagers);
        EXPECT_EQ(Caja("TBApellido"), sinManagers == QString("K2SIN") ? "NONE" : "POINTS ELSEWHERE");
        EXPECT_EQ(w->FilasGrid(), 1) << sinManagers;
        EXPECT_EQ(Caja("TBManager1"), "") << sinManagers;
        EXPECT_EQ(Caja("TBManager2"), "") << sinManagers;
    }

    // With BarrarCero set, the box shows a slashed zero in place of 0, yet the manager rows keyed
    // by K4ZER0 are still found.
    modulo::Estado().BarrarCero = true;
    Busca("K4ZER0");
    EXPECT_EQ(Caja("TBIndicativo"), QString("K4ZER") + modulo::CeroBarrado);
    EXPECT_EQ(Caja("TBManager1"), "W0ZZZ") << "a box with slashed zeros matches the file's digit 0";

    // Without the manager file the record still fills and no message is shown.
    ASSERT_TRUE(QFile::remove(FicheroManagersArcb(cd)));
    Busca("K1MGR");
    EXPECT_EQ(Caja("TBApellido"), "HAS MANAGERS");
    EXPECT_EQ(w->FilasGrid(), 1) << "a missing manager file leaves the header only";
    EXPECT_EQ(Caja("TBManager1"), "");
    EXPECT_TRUE(Mensajes().isEmpty());
}

TEST_F(BuscaArcb, APortableFormNotFoundIsLookedUpAgainAsItsBaseCallsign) {
    Fuente("arcb", cd);
    // EA4XYZ/P is not on the CD; the retry as EA4XYZ finds the record.
    Busca("EA4XYZ/P");
    EXPECT_EQ(Caja("TBIndicativo"), "EA4XYZ") << "shown in capitals though sent in lower case";
    EXPECT_EQ(Caja("TBApellido"), "PEREZ");
    // UltimoIndicativo keeps the text as typed, not the callsign found.
    EXPECT_EQ(w->UltimoIndicativo, "EA4XYZ/P");

    w->TBApellido->setText("stale");
    // For this form the retry is ZZ9ZZ; with that not found either, the stale text in TBApellido
    // is cleared.
    Busca("EA8/ZZ9ZZ");
    EXPECT_EQ(Caja("TBIndicativo"), "ZZ9ZZ");
    EXPECT_EQ(Caja("TBApellido"), "") << "the base not found either: results emptied";

    Busca("ZZ9ZZ");
    EXPECT_EQ(Caja("TBIndicativo"), "ZZ9ZZ") << "no / : no retry";
    EXPECT_TRUE(Mensajes().isEmpty()) << "not found is no error";
}

TEST_F(BuscaArcb, ALibraryStatusIsShownAndTheBoxesKeepWhatTheyHeld) {
    // Four broken drives: a missing folder, a folder with an empty DATA folder, a file written as
    // a Hamcall CD, and an ARCB file whose first-length field is patched to 100000.
    const QString vacia = dir.path() + "/vacia";
    QDir().mkpath(vacia + "/DATA");
    const QString otra = dir.path() + "/otra";
    EscribeCrudo(FicheroArcb(otra), Tipo::Hamcall, {{"EA4XYZ", "x"}});
    const QString rota = dir.path() + "/rota";
    EscribeCrudo(FicheroArcb(rota), Tipo::Arcb, {{"EA4XYZ", "x"}});
    Parchea(FicheroArcb(rota), kLongitudPrimera, Le32(100000));
    // Every library message ends with the same advice about the CD and the data source.
    const QString ayuda = "\r\nCheck that the callbook CD is in its drive and that the data source is right.";
    const struct {
        QString drive;
        QString mensaje;
    } casos[] = {
        {dir.path() + "/nada", "Callbook library error 3 (folder not found)" + ayuda},
        {vacia, "Callbook library error 2 (file not found)" + ayuda},
        {otra, "Callbook library error-3 (wrong CD)" + ayuda},
        {rota, "Callbook library error-2 (unknown library error)" + ayuda},
    };
    Fuente("arcb", cd);
    // A good lookup first, so the boxes hold values that the failing drives must leave in place.
    Busca("EA4XYZ");
    AceptaMensajes();
    for (const auto& c : casos) {
        EsperaMensajeDeEstado(c.drive, c.mensaje);
        EXPECT_EQ(Caja("TBApellido"), "PEREZ");
        EXPECT_EQ(Caja("TBLocator"), modulo::LocatorDeCoordenadas(40.5, -3.2));
    }
}

TEST_F(BuscaArcb, ARepeatedCallsignLooksNothingUpAndKeepsTheResults) {
    Fuente("arcb", cd);
    Busca("EA4XYZ");
    // The drive now points at a folder that does not exist, so any call to the library would raise
    // a message.
    modulocb::Estado().DriveCD = dir.path() + "/nada";
    // Pulsa repeats the lookup of the same callsign.
    Pulsa();
    EXPECT_TRUE(Mensajes().isEmpty()) << "the broken callbook was not asked";
    EXPECT_EQ(Caja("TBApellido"), "PEREZ");
}

TEST_F(BuscaArcb, ACallsignChangedAndPutBackIsLookedUpAgain) {
    Fuente("arcb", cd);
    Busca("EA4XYZ");
    ASSERT_EQ(Caja("TBApellido"), "PEREZ");
    // The edit emptied the results: the same text again is a new lookup.
    w->TBIndicativo->setText("EA4XY");
    EXPECT_EQ(Caja("TBApellido"), "");
    EXPECT_EQ(w->UltimoIndicativo, "") << "forgotten with the results";
    Busca("EA4XYZ");
    EXPECT_EQ(Caja("TBApellido"), "PEREZ");
    // Emptied with Borrar, as the link's "(CLEAR)" does, and the same callsign put back.
    w->Borrar->trigger();
    EXPECT_EQ(Caja("TBApellido"), "");
    Busca("EA4XYZ");
    EXPECT_EQ(Caja("TBApellido"), "PEREZ");
}

TEST_F(BuscaArcb, ALibraryThatCannotBeHadIsToldAndTheLookupStillEnds) {
    const struct {
        const char* nombre;
        const char* indicativo;
        const char* motivo;
    } casos[] = {
        {"libnoexiste.so", "EA4XYZ", "libnoexiste.so cannot be loaded"},
        {"libqrz32.so", "EA6XX", "has no function sGetCallInfo"},
    };
    Fuente("arcb", cd);
    AceptaMensajes();
    for (const auto& c : casos) {
        // Reset so each case loads the library anew under its own name.
        libcallbook::ReiniciaEstado();
        libcallbook::PonNombre(libcallbook::Libreria::Arcb, c.nombre);
        const size_t antes = script->Prompts().size();
        // Cleared so that what durante records comes from this lookup alone.
        durante = {};
        Busca(c.indicativo);
        ASSERT_EQ(script->Prompts().size(), antes + 1) << c.nombre;
        const prompt::Message& m = Mensaje(antes);
        EXPECT_TRUE(m.text.startsWith("Callbook library error (")) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(c.motivo)) << m.text.toStdString();
        EXPECT_EQ(m.icon, prompt::Critical);
        EXPECT_EQ(m.title, "Attention");
        EXPECT_TRUE(durante.buscando);
        EXPECT_TRUE(TrazaCallbook().contains("Callbook library not available: ")) << TrazaCallbook().toStdString();
        EXPECT_TRUE(TrazaCallbook().contains(c.motivo));
        // The boxes stay empty, yet UltimoIndicativo is set: the lookup still ended.
        EXPECT_EQ(Caja("TBApellido"), "");
        EXPECT_EQ(w->UltimoIndicativo, c.indicativo);
    }
}

// ---- The format check ---------------------------------------------------------------

class FormatoArcb : public BuscaArcb {
protected:
    void SetUp() override {
        BuscaArcb::SetUp();
        EscribeArcb(nueva, {Completa("EA4XYZ")});
        // Only these two bytes differ from a CD that is accepted.
        Parchea(FicheroArcb(nueva), 8, QByteArray("\x02\x00", 2));  // a later version of the CD
    }
    const QString nueva = dir.path() + "/nueva";
};

TEST_F(FormatoArcb, OnlyARejectedFormatOrAReportedErrorGivesFalse) {
    Fuente("arcb", cd);
    AceptaMensajes();
    modulocb::EstadoCB& e = modulocb::Estado();
    // Only the exact kind "arcb" is checked. A version mismatch gives false and is told even while
    // loading. A library error gives false and is told only when not loading; while loading it
    // gives true silently.
    const struct {
        const char* nombre;
        QString cb;
        QString ruta;
        bool cargando;
        bool resultado;
        QString mensaje;
    } casos[] = {
        {"accepted", "arcb", cd, false, true, ""},
        {"another kind of callbook", "buck", nueva, false, true, ""},
        {"kinds compare exactly", "ARCB", nueva, false, true, ""},
        {"another version", "arcb", nueva, false, false,
         "The format of the Radio Amateur Call Book CD is not supported by Bralto."},
        {"another version while loading", "arcb", nueva, true, false,
         "The format of the Radio Amateur Call Book CD is not supported by Bralto."},
        {"a library error", "arcb", dir.path() + "/nada", false, false,
         "Callbook library error 3 (folder not found)\r\nCheck that the callbook CD is in its drive and that the "
         "data source is right."},
        {"a library error while loading goes untold", "arcb", dir.path() + "/nada", true, true, ""},
    };
    for (const auto& c : casos) {
        e.CB = c.cb;
        e.Cargando = c.cargando;
        const size_t antes = script->Prompts().size();
        EXPECT_EQ(modulocb::CompruebaFormatoCB(c.ruta), c.resultado) << c.nombre;
        // With no message expected, the prompt count must stay as it was.
        if (c.mensaje.isEmpty()) {
            EXPECT_EQ(script->Prompts().size(), antes) << c.nombre;
            continue;
        }
        ASSERT_EQ(script->Prompts().size(), antes + 1) << c.nombre;
        EXPECT_EQ(Mensaje(antes).text, c.mensaje) << c.nombre;
        EXPECT_EQ(Mensaje(antes).icon, prompt::Critical);
        EXPECT_EQ(Mensaje(antes).title, "Attention");
    }
    // No case ended the program.
    EXPECT_TRUE(Fines().isEmpty());
}

TEST_F(FormatoArcb, ACheckThatCannotBeMadeEndsTheProgram) {
    Fuente("arcb", cd);
    AceptaMensajes();
    libcallbook::ReiniciaEstado();
    libcallbook::PonNombre(libcallbook::Libreria::Arcb, "libnoexiste.so");
    // While loading, a library that cannot be loaded ends the program: one Error 48 message, then
    // SalirPrograma.
    modulocb::Estado().Cargando = true;
    EXPECT_FALSE(SinFin([&] { modulocb::CompruebaFormatoCB(cd); }));
    ASSERT_EQ(Mensajes().size(), 1);
    EXPECT_TRUE(Mensaje(0).text.startsWith("Error 48 / libnoexiste.so cannot be loaded")) << Mensaje(0).text.toStdString();
    EXPECT_EQ(Mensaje(0).title, "Attention");
    EXPECT_EQ(Fines(), QStringList({"SalirPrograma"}));

    // With another callbook kind the check gives true without touching the library, and no message
    // is added.
    modulocb::Estado().CB = "qrz";
    EXPECT_TRUE(modulocb::CompruebaFormatoCB(cd)) << "only the RAC CD is checked";
    EXPECT_EQ(Mensajes().size(), 1);
}

TEST_F(FormatoArcb, AtStartUpARejectedFormatIsToldAndAMissingLibraryEndsTheProgram) {
    // The start-up check uses the CD of another version: the program still starts but tells the
    // format message.
    Sql("config.mdb", "UPDATE Bralto SET DriveCD = ?, CB = 'arcb'", {nueva});
    AceptaMensajes();
    EXPECT_TRUE(Arranca());
    EXPECT_EQ(Mensajes(), QStringList({"The format of the Radio Amateur Call Book CD is not supported by Bralto."}));

    CarpetaNueva("otra");
    // A missing drive at start-up: the library error goes untold and the start succeeds.
    Sql("config.mdb", "UPDATE Bralto SET DriveCD = ?, CB = 'arcb'", {dir.path() + "/nada"});
    EXPECT_TRUE(Arranca()) << "a library error is not told while loading";
    EXPECT_TRUE(Mensajes().isEmpty());

    CarpetaNueva("sinlibreria");
    libcallbook::ReiniciaEstado();
    // A missing library at start-up makes Arranca fail, with SalirPrograma as the only end asked
    // for.
    libcallbook::PonNombre(libcallbook::Libreria::Arcb, "libnoexiste.so");
    AceptaMensajes();
    EXPECT_FALSE(Arranca());
    EXPECT_EQ(Fines(), QStringList({"SalirPrograma"}));
}

}  // namespace
