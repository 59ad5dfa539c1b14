// One spot from the newest QSO: when it is due, its values, the confirmation text, the
// request's address with the query keys in their order, and the pages of a failed spot.
#include "spot/spot.h"

#include "platform/db.h"

#include <QTextDocument>
#include <gtest/gtest.h>

using namespace spot;

namespace {

// Parses a stored date text through the database layer, so the test times use the same format the
// log keeps.
QDateTime T(const char* texto) { return dao::DateFromStored(texto); }

// A complete QSO that ends two and a half minutes after its start; each test copies it and changes
// only the fields it checks.
RegistroLog Qso() {
    RegistroLog r;
    r.FechaHora = T("2024-03-02 09:15:00");
    r.HoraFin = T("2024-03-02 09:17:30");
    r.Estacion = "DL1ABC";
    r.Frecuencia = 14.025;
    r.FrecDown = 0.0;
    r.TipoPropa = "F2";
    r.Locator = "JO62QM";
    r.Observacio = "tnx fer QSO";
    r.IndUsado = "EA3BRL";
    r.MiLocator = "JN11CJ";
    r.Completado = "S";
    r.Modo = "CW";
    return r;
}

// Options with defaults for the own callsign and locator; the locator count defaults to 6, so the
// whole locator is used unless a test asks for fewer.
Opciones Opc(int locators = 6) {
    Opciones o;
    o.Locators = locators;
    o.IndDefecto = "EA3XX";
    o.LocDefecto = "JN01AA";
    o.Idioma = "E";
    return o;
}

}  // namespace

TEST(SpotQso, IsCompletedUnlessMarkedNOrQuestionMark) {
    struct Caso { QVariant completado; bool si; } casos[] = {
        {"S", true}, {"", true}, {QVariant(), true}, {"n", true}, {"Yes", true}, {"??", true},
        {"N", false}, {"No", false}, {"?", false},
    };
    for (const Caso& c : casos) {
        RegistroLog r = Qso();
        r.Completado = c.completado;
        EXPECT_EQ(Completado(r), c.si) << c.completado.toString().toStdString();
    }
}

TEST(SpotQso, IsLaterThanAMomentByEitherTimeAndNeverWithoutAStart) {
    const QDateTime antes = T("2024-03-02 09:16:00");
    RegistroLog r = Qso();
    // The start is 09:15:00 and the end 09:17:30; the end comes after 09:16:00, so the QSO is
    // later.
    EXPECT_TRUE(PosteriorA(r, antes));                     // by its end
    EXPECT_FALSE(PosteriorA(r, T("2024-03-02 09:17:30")));  // equal is not later
    // Without the end, only the start 09:15:00 is compared: it is before 09:16:00 but after
    // 09:14:59.
    r.HoraFin = QVariant();
    EXPECT_FALSE(PosteriorA(r, antes));                    // no end: its start alone
    EXPECT_TRUE(PosteriorA(r, T("2024-03-02 09:14:59")));
    r.HoraFin = T("2024-03-02 09:17:30");
    r.FechaHora = QVariant();
    EXPECT_FALSE(PosteriorA(r, antes));                    // no start: never a candidate
    // A start that is not a date is treated like a missing start.
    r.FechaHora = QString("not a date");
    EXPECT_FALSE(PosteriorA(r, antes));
    EXPECT_EQ(UltimaHora(Qso()), T("2024-03-02 09:17:30"));
    r = Qso();
    // UltimaHora takes the end only when it comes after the start; here the end, 09:00, is before
    // 09:15, so the start is returned.
    r.HoraFin = T("2024-03-02 09:00:00");  // an end before the start does not count
    EXPECT_EQ(UltimaHora(r), T("2024-03-02 09:15:00"));
}

TEST(SpotValores, TakeTheQsoOrTheDefaultsAndTheMarkerForTheOwnCallsign) {
    // Dereferenced without a check because this QSO has a usable frequency.
    ValoresSpot v = *Valores(Qso(), Opc());
    EXPECT_EQ(v.mycall, "EA3BRL");
    EXPECT_EQ(v.dxcall, "DL1ABC");
    // 14.025 MHz becomes the kHz text with one decimal.
    EXPECT_EQ(v.freq, "14025.0");
    EXPECT_EQ(v.myloc, "JN11CJ");
    EXPECT_EQ(v.dxloc, "JO62QM");
    EXPECT_EQ(v.prop, "F2");
    EXPECT_EQ(v.remark, "tnx fer QSO");

    RegistroLog vacio = Qso();
    // A Null and an empty text both fall back: the own callsign and locator take the option
    // defaults, and the remark and DX locator become empty.
    vacio.IndUsado = QVariant();  // a Null counts as empty
    vacio.MiLocator = "";
    vacio.Observacio = QVariant();
    vacio.Locator = QVariant();
    v = *Valores(vacio, Opc());
    EXPECT_EQ(v.mycall, "EA3XX");
    EXPECT_EQ(v.myloc, "JN01AA");
    EXPECT_EQ(v.remark, "");
    EXPECT_EQ(v.dxloc, "");

    Opciones yo = Opc();
    // When the callsign used equals the own callsign exactly, it is replaced by MarcaYoMismo.
    yo.IndYoMismo = "EA3BRL";
    EXPECT_EQ(Valores(Qso(), yo)->mycall, MarcaYoMismo);
    yo.IndYoMismo = "ea3brl";  // exact comparison
    EXPECT_EQ(Valores(Qso(), yo)->mycall, "EA3BRL");
    // The comparison is made after the default is taken, so a default that matches the own
    // callsign is marked too.
    yo.IndYoMismo = "EA3XX";  // the default callsign is replaced too
    EXPECT_EQ(Valores(vacio, yo)->mycall, MarcaYoMismo);
    // No own callsign anywhere and none to replace: the empty callsign stays empty.
    RegistroLog sinIndicativo = vacio;
    // With an empty default and no own callsign set, nothing matches, and mycall stays empty.
    Opciones nadie = Opc();
    nadie.IndDefecto = "";
    EXPECT_EQ(Valores(sinIndicativo, nadie)->mycall, "");

    Opciones modo = Opc();
    // The Modo option puts the mode and a blank before the remark; when both are empty, the remark
    // is a single blank.
    modo.Modo = true;
    EXPECT_EQ(Valores(Qso(), modo)->remark, "CW tnx fer QSO");
    vacio.Modo = QVariant();
    EXPECT_EQ(Valores(vacio, modo)->remark, " ");
}

TEST(SpotValores, TakeTheDownlinkWhenThereIsOneAndNoSpotWithoutAFrequency) {
    // The downlink replaces the uplink whenever it parses to a nonzero number, for example 145.9
    // MHz gives "145900.0". Zero, Null and an empty text fall back to the uplink. An uplink text
    // with a comma or letters, or a downlink text that does not parse, gives no spot at all.
    struct Caso { QVariant frecuencia, bajada; const char* freq; } casos[] = {
        {14.025, 0.0, "14025.0"},
        {14.025, QVariant(), "14025.0"},
        {14.025, QString(""), "14025.0"},
        {435.0, 145.9, "145900.0"},
        {435.0, QString("145.9"), "145900.0"},
        {QString("7.074"), 0, "7074.0"},
        {QVariant(), 0.0, nullptr},
        {QString("abc"), 0.0, nullptr},
        {QString("14,025"), 0.0, nullptr},
        {14.025, QString("x"), nullptr},
        {QVariant(), 145.9, "145900.0"},  // the uplink is not needed
    };
    for (const Caso& c : casos) {
        RegistroLog r = Qso();
        r.Frecuencia = c.frecuencia;
        r.FrecDown = c.bajada;
        const std::optional<ValoresSpot> v = Valores(r, Opc());
        // A nullptr in freq marks the cases where no spot is expected.
        if (c.freq)
            EXPECT_EQ(v ? v->freq : QString("none"), c.freq) << c.frecuencia.toString().toStdString();
        else
            EXPECT_FALSE(v.has_value()) << c.frecuencia.toString().toStdString();
    }
}

TEST(SpotTexto, ShowsTheLocatorsByTheOption) {
    // The fields, in order: mycall, dxcall, freq, myloc, dxloc, prop, remark.
    ValoresSpot v{"EA3BRL", "DL1ABC", "14025.0", "JN11CJ", "JO6", "F2", "tnx"};
    EXPECT_EQ(TextoSpot(v, 0), "DX de EA3BRL: 14025.0 DL1ABC  tnx");
    // With 4, the own locator is cut to four characters and the shorter "JO6" stays whole. With 0,
    // the locators and the propagation mark between them are left out. 5 acts like 6.
    EXPECT_EQ(TextoSpot(v, 4), "DX de EA3BRL: 14025.0 DL1ABC  JN11<F2>JO6 tnx");
    EXPECT_EQ(TextoSpot(v, 6), "DX de EA3BRL: 14025.0 DL1ABC  JN11CJ<F2>JO6 tnx");
    EXPECT_EQ(TextoSpot(v, 5), TextoSpot(v, 6));
}

TEST(SpotDireccion, CarriesTheKeysInOrderWithEveryValueEncoded) {
    // The remark holds a blank, a non-ASCII letter and a slash: the blank becomes a plus and the ñ
    // a single code-page byte.
    ValoresSpot v{"EA3BRL", "DL1ABC", "14025.0", "JN11CJ", "JO62QM", "F2", "CQ ñ/1"};
    // The fmto key is 1 when the text shows locators (4 or 6) and 6 when it shows none.
    const QString base = "https://spots.example.net/sendspots/sendspot.php?";
    EXPECT_EQ(DireccionSpot("spots.example.net", v, 6, "E"),
              base + "mycall=EA3BRL&dxcall=DL1ABC&freq=14025.0&myloc=JN11CJ&dxloc=JO62QM&prop=F2"
                     "&remark=CQ+%F1%2F1&fmto=1&src=pexwin&Lan=E");
    // With 4, both locators in the request are also cut to four characters.
    EXPECT_EQ(DireccionSpot("spots.example.net", v, 4, "S"),
              base + "mycall=EA3BRL&dxcall=DL1ABC&freq=14025.0&myloc=JN11&dxloc=JO62&prop=F2"
                     "&remark=CQ+%F1%2F1&fmto=1&src=pexwin&Lan=S");
    // Without locators in the text, the request still carries both whole.
    EXPECT_EQ(DireccionSpot("spots.example.net", v, 0, "E"),
              base + "mycall=EA3BRL&dxcall=DL1ABC&freq=14025.0&myloc=JN11CJ&dxloc=JO62QM&prop=F2"
                     "&remark=CQ+%F1%2F1&fmto=6&src=pexwin&Lan=E");

    // A field of the log cannot add or change a key.
    ValoresSpot raro{"YOMISMO@", "EA8/DL1XYZ&fmto=9", "7074.0", "JN", "IO91#x", "E S", ""};
    // Every other value is percent-encoded, so "&", "=", "/", "@" and a blank cannot form new
    // keys. "IO91#x" is cut to "IO91" by the four-character option, and the host may carry a port.
    EXPECT_EQ(DireccionSpot("127.0.0.1:8443", raro, 4, "E"),
              "https://127.0.0.1:8443/sendspots/sendspot.php?mycall=YOMISMO%40&dxcall=EA8%2FDL1XYZ%26fmto%3D9"
              "&freq=7074.0&myloc=JN&dxloc=IO91&prop=E%20S&remark=&fmto=1&src=pexwin&Lan=E");
}

TEST(SpotPagina, ShowsTheCallsignAndTheReasonAsTextInTheLanguage) {
    // The callsign and the reason carry markup and entities; once the page is parsed as HTML, its
    // plain text must show them literally.
    const QString indicativo = "EA8/<b>X</b>&amp;";
    const QString motivo = "Error 35799: <img src=/etc/passwd> & <a href=x>here</a>";
    // The empty-answer pages have no reason, so only the title is checked for them.
    struct Caso { QString pagina; const char* titulo; bool conMotivo; } casos[] = {
        {PaginaFallo(indicativo, motivo, "E"), "The DX-Spot of EA8/<b>X</b>&amp; could not be sent", true},
        {PaginaFallo(indicativo, motivo, "S"), "No se ha podido enviar el DX-Spot de EA8/<b>X</b>&amp;", true},
        {PaginaVacia(indicativo, "E"), "The spot service sent an empty answer to the DX-Spot of EA8/<b>X</b>&amp;",
         false},
        {PaginaVacia(indicativo, "S"),
         "El servicio de spots ha enviado una respuesta vacía al DX-Spot de EA8/<b>X</b>&amp;", false},
    };
    for (const Caso& c : casos) {
        QTextDocument documento;
        documento.setHtml(c.pagina);
        const QString texto = documento.toPlainText();
        EXPECT_TRUE(texto.contains(QString::fromUtf8(c.titulo))) << texto.toStdString();
        if (c.conMotivo) EXPECT_TRUE(texto.contains(motivo)) << texto.toStdString();
        // The raw page must not hold these tags unescaped, so none of them can render.
        EXPECT_FALSE(c.pagina.contains("<b>") || c.pagina.contains("<img") || c.pagina.contains("<a "));
    }
}
