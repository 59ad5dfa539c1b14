// The lookup's frame on the real main window: which texts start a lookup, the busy
// display, the dispatch on the callbook kind, the end marker; and the two library-error
// messages with every code they name.
#include "tests/lookup/fixture_busca.h"

#include <QEvent>
#include <QLabel>
#include <QScreen>

namespace {

// Counts the times a widget is shown.
class CuentaMuestras : public QObject {
public:
    // The filter is installed on the watched widget as soon as the counter is built, and Qt drops
    // it when the counter is destroyed, so a counter on a test's stack watches only for that test.
    explicit CuentaMuestras(QWidget* w) { w->installEventFilter(this); }
    int veces = 0;
protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // Only Show events are counted; returning false lets the widget go on handling every event
        // as usual.
        if (e->type() == QEvent::Show) ++veces;
        return false;
    }
};

// Every test here starts from a source whose folder holds no callbook, so each lookup that gets
// past the guard ends in exactly one message, and the prompt count tells whether the source was
// asked.
class Guarda : public BuscaTest {
protected:
    // A source that answers every lookup with a message: a HamCall CD that is not there.
    void SetUp() override {
        BuscaTest::SetUp();
        // The path points below the test's temporary folder at a callbook folder that these tests
        // never write.
        Fuente("buck", dir.path() + "/nada/HAM0");
        AceptaMensajes();
    }
    // Whether the text was looked up; the boxes hold "x" before the search, and the last
    // lookup is taken to be `ultimo` when given.
    bool Buscado(const QString& texto, const std::optional<QString>& ultimo = std::nullopt) {
        // The text goes into the callsign box as typed, untrimmed and in its own case, because the
        // guard's decisions on spaces and case are what is checked.
        w->TBIndicativo->setText(texto);
        if (ultimo) w->UltimoIndicativo = *ultimo;
        w->TBApellido->setText("x");
        // One new prompt means the lookup reached the source. The fixture's source answers every
        // lookup with a message, so the counts before and after the press differ only when it was
        // asked.
        const size_t antes = script->Prompts().size();
        Pulsa();
        return script->Prompts().size() > antes;
    }
};

// Rejected cases: two characters, two letters padded with spaces (length counts after trimming),
// letters only ("ABCDE", "AB CD") and the empty text. Any digit or '/' with three or more trimmed
// characters is looked up.
TEST_F(Guarda, ALookupNeedsMoreThanTwoCharactersAndSomethingButLetters) {
    const struct {
        const char* texto;
        bool buscado;
    } casos[] = {
        {"AB", false}, {"AB  ", false}, {"  AB", false}, {"ABCDE", false}, {"AB CD", false},
        {"", false},   {"AB1", true},   {"ab1", true},   {"ABC/", true},   {"  K1A  ", true},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Buscado(c.texto, "previous"), c.buscado) << c.texto;
        // The last-lookup text is replaced only by a lookup that passed the guard, and it is
        // stored as typed: "  K1A  " keeps its spaces.
        EXPECT_EQ(w->UltimoIndicativo, c.buscado ? c.texto : "previous") << c.texto;
        // The results box was set to "x" just before the press, so an empty box here shows that
        // the rejected path cleared it.
        if (!c.buscado) EXPECT_EQ(Caja("TBApellido"), "") << "a text other than the last one empties the results";
    }
}

TEST_F(Guarda, TheSameTextAsTheLastLookupKeepsTheResults) {
    EXPECT_TRUE(Buscado("K1ABC"));
    w->TBApellido->setText("kept");
    Pulsa();
    EXPECT_EQ(Caja("TBApellido"), "kept");
    // Only the first lookup produced a message; the repeated press never reached the source.
    EXPECT_EQ(Mensajes().size(), 1);

    // "k1abc" differs from "K1ABC" only in case and is still looked up again.
    EXPECT_TRUE(Buscado("k1abc")) << "the comparison counts case";
}

TEST_F(Guarda, TheBusyLabelShowsOnceForEachLookupThatPassesTheGuard) {
    CuentaMuestras muestras(w->LBuscando);
    Buscado("K1ABC");
    EXPECT_EQ(muestras.veces, 1);
    // Both flags of `durante` must hold for the lookup that passed the guard.
    EXPECT_TRUE(durante.buscando && durante.indicativoOculto);
    // A text the guard rejects must not show the busy label, so the count stays at one.
    Buscado("AB");
    EXPECT_EQ(muestras.veces, 1);
}

// What the window's backing store holds, not a fresh rendering: on the offscreen platform
// the screen grab reads it.
bool HayRojoEn(QWidget& ventana, const QWidget& control) {
    // The control's rectangle is taken in window coordinates so that it can be cut out of the
    // whole window's grab.
    const QRect r(control.mapTo(&ventana, QPoint(0, 0)), control.size());
    const QImage imagen = ventana.screen()->grabWindow(ventana.winId()).toImage().copy(r);
    for (int y = 0; y < imagen.height(); ++y)
        for (int x = 0; x < imagen.width(); ++x) {
            const QColor c = imagen.pixelColor(x, y);
            // Only a strong red counts (red above 200, green and blue below 80), so the box's
            // ordinary colours and anti-aliased edges do not match; the scan stops at the first
            // such pixel.
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80) return true;
        }
    return false;
}

TEST_F(Guarda, TheBusyLabelIsOnScreenWhileTheLibraryBlocksAndGoneAfterTheLookup) {
    bool rojoDurante = false;
    // The source's message is raised while the lookup is still running, so this answer samples the
    // screen at the moment the library blocks.
    script->Fallback([&](const prompt::Recorded&) -> std::optional<QString> {
        rojoDurante = HayRojoEn(*w, *w->LBuscando);
        return QString("OK");
    });
    // Pending paints are flushed first, so the check that follows sees the window as it stands
    // before the lookup.
    Procesa();
    ASSERT_FALSE(HayRojoEn(*w, *w->LBuscando));
    EXPECT_TRUE(Buscado("K1ABC"));
    EXPECT_TRUE(rojoDurante) << "painted at once, before the lookup blocks";
    // The end of the lookup blocks nothing: it is painted with the frame's other changes.
    EXPECT_TRUE(EsperaHasta([&] { return !HayRojoEn(*w, *w->LBuscando); })) << "the callsign box is back on screen";
}

// "ARCB" and "Buck" in these spellings count as unknown kinds, as do "xyz" and the empty text;
// only the lower-case "arcb" used below reaches the source, so the match on the kind respects
// case.
TEST_F(Guarda, AnyOtherKindLooksNothingUpAndStillEnds) {
    CuentaMuestras muestras(w->LBuscando);
    const struct {
        const char* cb;
        const char* origen;
    } casos[] = {{"xyz", "CD"}, {"", "CD"}, {"ARCB", "CD"}, {"Buck", "CD"}};
    int n = 0;
    for (const auto& c : casos) {
        modulocb::Estado().CB = c.cb;
        modulocb::Estado().Origen = c.origen;
        const QString indicativo = "K" + QString::number(++n) + "ABC";
        // A lookup of an unknown kind passes the guard, so the last-lookup text changes, yet no
        // message comes, because no source was asked.
        EXPECT_FALSE(Buscado(indicativo)) << c.cb << " " << c.origen;
        EXPECT_EQ(w->UltimoIndicativo, indicativo);
        EXPECT_EQ(Caja("TBApellido"), "x") << "nothing touched the results";
        EXPECT_EQ(w->FilasGrid(), 1);
    }
    // The busy label still shows for each of these lookups, so showing it does not depend on the
    // kind.
    EXPECT_GE(muestras.veces, int(std::size(casos)));
}

TEST_F(Guarda, AFailureWhileASourceIsAskedIsToldAndTheLookupStillEnds) {
    modulocb::Estado().CB = "arcb";
    w->TBIndicativo->setText("EA4XYZ");
    modulo::Estado().dbTablas.Close();  // the library's status then has no language text
    Pulsa();
    ASSERT_EQ(Mensajes().size(), 1);
    // The failure reaches the user as a warning whose text starts with "Error ", and the same
    // words go to the callbook trace.
    EXPECT_TRUE(Mensaje(0).text.startsWith("Error ")) << Mensaje(0).text.toStdString();
    EXPECT_EQ(Mensaje(0).title, "Warning !");
    EXPECT_TRUE(TrazaCallbook().contains("BuscaIndicativo: Error "));
}

// ---- The library-error messages ------------------------------------------------------

TEST_F(Guarda, EachLibraryCodeIsShownWithItsMeaning) {
    // Every library-error message ends with this hint after a CRLF.
    const QString ayuda = "\r\nCheck that the callbook CD is in its drive and that the data source is right.";
    // The code is glued to "error" when it is negative ("error-5") and separated by a space
    // otherwise ("error 0"). Codes with no meaning of their own (-1, 0, 1, 4 for one kind; -5 and
    // 0 for the other) fall back to "undetermined error".
    const struct {
        bool buck;
        qint16 codigo;
        const char* texto;
    } casos[] = {
        {false, -5, "Callbook library error-5 (internal library error)"},
        {false, -4, "Callbook library error-4 (error decoding the record)"},
        {false, -3, "Callbook library error-3 (wrong CD)"},
        {false, -2, "Callbook library error-2 (unknown library error)"},
        {false, -1, "Callbook library error-1 (undetermined error)"},
        {false, 0, "Callbook library error 0 (undetermined error)"},
        {false, 1, "Callbook library error 1 (undetermined error)"},
        {false, 2, "Callbook library error 2 (file not found)"},
        {false, 3, "Callbook library error 3 (folder not found)"},
        {false, 4, "Callbook library error 4 (undetermined error)"},
        {false, 5, "Callbook library error 5 (access denied)"},
        {false, 21, "Callbook library error 21 (CD read error)"},
        {false, 1101, "Callbook library error 1101 (callsign not found)"},
        {false, 32000, "Callbook library error 32000 (not enough memory)"},
        {true, -4, "Callbook library error-4 (insufficient memory)"},
        {true, -3, "Callbook library error-3 (error in the CD index)"},
        {true, -2, "Callbook library error-2 (CD database not found)"},
        {true, -1, "Callbook library error-1 (undetermined error)"},
        {true, 0, "Callbook library error 0 (undetermined error)"},
        {true, -5, "Callbook library error-5 (undetermined error)"},
    };
    for (const auto& c : casos) {
        const size_t antes = script->Prompts().size();
        if (c.buck) modulocb::MensajeErrorBuck(c.codigo);
        else modulocb::MensajeErrorArcb(c.codigo);
        // Each call must raise exactly one prompt, so Mensaje(antes) is the one it raised.
        ASSERT_EQ(script->Prompts().size(), antes + 1);
        const prompt::Message& m = Mensaje(antes);
        EXPECT_EQ(m.text, c.texto + ayuda) << (c.buck ? "buck " : "arcb ") << c.codigo;
        EXPECT_EQ(m.icon, prompt::Critical);
        EXPECT_EQ(m.buttons, prompt::OKOnly);
        EXPECT_EQ(m.title, "Attention");
    }
}

}  // namespace
