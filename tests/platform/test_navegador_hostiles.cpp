// Pages made to hold the window, each shown in the real control at the sizes the two
// programs give it, visible and in a hidden tab shown afterwards, laid out whole and
// painted within a second. Each took from seconds to forever before the layout's cost
// was bounded; the fuzzer of tests/fuzz found those marked so.
#include "platform/navegador.h"
#include "tests/support/testsupport.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Ordinary words, `largo` characters of them.
QString Palabras(int largo) {
    // Every word is followed by one space, so the text is cut to exactly `largo` characters and
    // may end inside a word; with largo 5 the loop builds "the dog " (indices 0, then 7) and
    // left(5) keeps "the d".
    static const QStringList palabras = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "radio",
                                         "amateur", "station", "licence", "antenna", "contest"};
    QString r;
    for (int k = 0; r.size() < largo; ++k) r += palabras[(k * 7) % palabras.size()] + u' ';
    return r.left(largo);
}

// Returns `n` copies of `t` joined with nothing between them, so any markup in `t` is repeated
// whole.
QString Veces(const QString& t, int n) { return t.repeated(n); }

// Characters picked from the given ranges, always the same.
QString Azar(std::initializer_list<std::pair<char32_t, char32_t>> rangos, int largo) {
    // The fixed seed gives the same sequence on every run, so a page that fails the timing is the
    // same page the next time.
    QRandomGenerator azar(30);
    std::vector<char32_t> todos;
    // Every code point of each inclusive range is listed once. Surrogate halves are left out
    // because they are not characters on their own. '<' and '&' are left out because they would
    // open a tag or a reference in the HTML.
    for (const auto& [desde, hasta] : rangos)
        for (char32_t c = desde; c <= hasta; ++c)
            if ((c < 0xD800 || c > 0xDFFF) && c != u'<' && c != u'&') todos.push_back(c);
    QString r;
    while (r.size() < largo) r += QString::fromUcs4(&todos[azar.bounded(int(todos.size()))], 1);
    return r;
}

// U+0301, the combining acute accent, which attaches to the character before it.
const QString Acento = QString(QChar(0x301));
// U+FFFD, the Unicode replacement character.
const QString Reemplazo = QString(QChar(0xFFFD));

// One case of the suite. `nombre` is what gtest prints and what it appends to the test's name.
// `pagina` builds the page only when its test runs, so a run holds one of these large strings at a
// time.
struct Hostil {
    const char* nombre;
    std::function<QString()> pagina;
};

// gtest makes one test per entry and takes its suffix from `nombre`, so each name must be unique
// and made only of letters, digits and underscores.
const Hostil Hostiles[] = {
    // Font sizes past what a window shows.
    {"FontSizeInPixels", [] { return "<p style=\"font-size:2000px\">" + Palabras(24000) + "</p>"; }},
    {"FontSizeInPoints", [] { return "<p style=\"font-size:2000pt\">" + Palabras(24000) + "</p>"; }},
    {"FontSizeInAStyleSheet", [] { return "<style>p { font-size: 2000px }</style><p>" + Palabras(24000); }},
    {"FontSizeInTheShorthand", [] { return "<p style=\"font:bold 2000px/2000px Arial\">" + Palabras(24000); }},
    {"FontSizeBehindAnEscape", [] { return "<p style=\"font-siz\\65:2000px\">" + Palabras(24000); }},
    {"FontSizeInATableCell", [] { return "<table><tr><td style=\"font-size:2000px\">" + Palabras(24000); }},
    {"FontSizeTagStepsPastSeven", [] { return Veces("<font size=2000><big><h1>", 100) + Palabras(100000); }},
    {"FontSizeJustUnderTheBoundOnEveryParagraph",
     [] { return "<style>p { font-size: 72px; line-height: 300% }</style>" + Veces("<p>" + Palabras(80), 2900); }},
    {"LineHeightInPixels", [] { return "<p style=\"line-height:2000px\">" + Palabras(200000); }},
    {"LineHeightInPercent", [] { return "<p style=\"line-height:2000%\">" + Palabras(200000); }},
    {"LineHeightAsAFactor", [] { return "<p style=\"line-height:2000\">" + Palabras(200000); }},
    {"LetterSpacing", [] { return "<p style=\"letter-spacing:2000px\">" + Palabras(200000); }},
    {"WordSpacing", [] { return "<p style=\"word-spacing:2000px\">" + Palabras(200000); }},
    // Pictures.
    {"FloatingPictures",
     [] { return Veces("<img src=\"a\" width=2000 height=2000 align=left>", 2900); }},
    {"PicturesFloatingByStyle", [] { return Veces("<img src=a width=2000 height=2000 style=\"float:right\">", 2900); }},
    {"PicturesFloatingByStyleSheet",
     [] { return "<style>img { float: left }</style>" + Veces("<img src=a width=2000 height=2000>", 2900); }},
    {"TablesFloatingByStyle",
     [] { return Veces("<table style=\"float:left\" width=2000 height=2000><tr><td>x</td></tr></table>", 900); }},
    {"PicturesInOneParagraph", [] { return Veces("<img src=a width=100 height=100>", 2999); }},
    {"PicturesWithOneSide", [] { return Veces("<img src=a width=2000>", 2999); }},
    {"PicturesAfterLongTextInOneParagraph", [] { return QString(150000, u'x') + Veces("<img src=a>", 500); }},
    {"PicturesAmongTextInOneParagraph", [] { return Veces(QString(300, u'x') + " <br><img src=a>", 500); }},
    {"FloatingPicturesAfterLongText", [] { return QString(150000, u'x') + Veces("<img src=a align=left>", 16); }},
    // Found by the fuzzer: pictures with long names among replacement characters.
    {"PicturesAmongReplacementCharacters",
     [] {
         // Builds 4096 copies of a fragment holding 120 replacement characters (20 + 50 + 50)
         // between pieces of markup whose quotes and brackets do not pair up.
         return Veces("<img src=\"h%ight:a" + Reemplazo.repeated(20) + "<tt\">" + Reemplazo.repeated(50) + "e=\"font-size" +
                          Reemplazo.repeated(50) + "ft>",
                      4096);
     }},
    // Characters laid out as one, or each looked for in every face.
    {"CombiningAccents", [] { return "a" + Acento.repeated(250000); }},
    {"CombiningAccentsByReference", [] { return "a" + QString("&#769;").repeated(40000); }},
    {"AccentsWithNoLetter", [] { return Acento.repeated(250000); }},
    {"Joiners", [] { return "a" + QString("&zwj;").repeated(50000) + QString(QChar(0x200D)).repeated(100000); }},
    {"VariationSelectors", [] { return "a" + QString(QChar(0xFE0F)).repeated(250000); }},
    {"HangulJamo", [] { return QString(QChar(0x1100)).repeated(125000) + QString(QChar(0x1161)).repeated(125000); }},
    {"DirectionControls", [] { return QString(QChar(0x202E)).repeated(100000) + Palabras(100000); }},
    {"DevanagariConjuncts", [] { return QString::fromUtf8("क्").repeated(120000); }},
    {"ThaiWithoutBlanks", [] { return QString::fromUtf8("กขคงจฉชซ").repeated(30000); }},
    {"ChineseWithoutBlanks", [] { return QString::fromUtf8("一二三四五六七八九十").repeated(25000); }},
    {"CharactersOfEveryScript", [] { return Azar({{0x20, 0xFFFD}}, 250000); }},
    {"CharactersOfTheUpperPlanes", [] { return Azar({{0x1F000, 0x1FAFF}, {0x20000, 0x2A6DF}}, 250000); }},
    {"NullCharacters", [] { return QString(250000, QChar(0)); }},
    {"ControlCharacters", [] { return Veces(QString(9, QChar(7)) + " ", 25000); }},
    {"ReplacementCharacters", [] { return Reemplazo.repeated(250000); }},
    // Lines: many, or made long to look for the end of a word in.
    {"AWordSqueezedIntoACell", [] { return "<table><tr><td>" + QString(250000, u'a') + "</td><td width=100%>x</td></tr></table>"; }},
    {"LettersSqueezedIntoACell", [] { return "<table><tr><td>" + Veces("a ", 125000) + "</td><td width=100%>x</td></tr></table>"; }},
    {"AWordInAnAlmostFullMargin", [] { return "<p style=\"margin-left:240px\">" + QString(250000, u'a'); }},
    {"WordsInNestedMargins", [] { return Veces("<div style=\"margin-left:2000px\">", 250) + Veces("a ", 120000); }},
    {"TextInSixNestedTables", [] { return Veces("<table><tr><td>", 6) + Palabras(250000); }},
    {"APreformattedLinePerCharacter", [] { return "<pre>" + Veces("x\n", 120000) + "</pre>"; }},
    {"PreformattedLinesOfBigLetters", [] { return "<pre style=\"font-size:2000px\">" + Veces("x\r\n", 60000) + "</pre>"; }},
    {"LinesKeptByAStyleSheet", [] { return "<style>p { white-space: pre-wrap }</style><p>" + Veces("x&#10;", 40000); }},
    {"ALongLineThatNeverBreaks", [] { return "<pre style=\"font-size:100px\">" + QString(250000, u'W') + "</pre>"; }},
    {"ParagraphMargins", [] { return Veces("<p style=\"margin-top:2000px;margin-bottom:2000px\">x</p>", 2900); }},
    {"ParagraphMarginsAndASqueezedCell",
     [] {
         // The page has 2000 paragraphs, each with a 2000px top margin: 4,000,000 px of margin
         // before the table even starts. The table's first cell holds 100,000 short words at 72px,
         // beside a cell that asks for the whole width.
         return Veces("<p style=\"margin-top:2000px\">x", 2000) + "<table><tr><td style=\"font-size:72px\">" +
                Veces("a ", 100000) + "</td><td width=100%>x</td></tr></table>";
     }},
    {"PaddedCells", [] { return "<table cellpadding=2000 cellspacing=2000 border=2000>" + Veces("<tr><td>x</td></tr>", 1300); }},
    {"WideCells", [] { return "<table><tr>" + Veces("<td width=2000>x</td>", 2999) + "</tr></table>"; }},
    {"PageBreaks", [] { return Veces("<p style=\"page-break-before:always;page-break-after:always\">x", 2900); }},
    // Style sheets matched against deep pages.
    {"ElementsNestedUnderAStyleSheet", [] { return "<style>td { color: red }</style>" + Veces("<div>", 2990) + "x"; }},
    {"DescendantRulesOnNestedElements",
     [] {
         // Each of the 200 rules chains four descendant steps ending in a class, over 2990 nested
         // divs. None of the classes appears on the page, so no rule ever applies.
         QString reglas;
         for (int k = 0; k < 200; ++k) reglas += QString("div div div span.c%1 p { color: red }\n").arg(k);
         return "<style>" + reglas + "</style>" + Veces("<div>", 2990) + "x";
     }},
    {"ManyStyleSheets",
     [] {
         QString reglas;
         // Repeated 14 times, this gives 2800 rules. The page has no table cells, so none of them
         // applies.
         for (int k = 0; k < 200; ++k) reglas += QString("td.c%1 { color: red }\n").arg(k);
         return Veces("<style>" + reglas + "</style>", 14) + Veces("<p>x", 2900);
     }},
    {"LinkedStyleSheets", [] { return Veces("<link rel=stylesheet href=a>", 200) + Veces("<div>", 100) + Veces("<p>x</p>", 2500); }},
    {"ImportedStyleSheets",
     [] {
         QString importa;
         // 200 @import rules, each naming a different sheet.
         for (int k = 0; k < 200; ++k) importa += QString("@import url(a%1.css);").arg(k);
         return "<style>" + importa + "</style>" + Veces("<div>", 100) + Veces("<p>x</p>", 2500);
     }},
    {"ParagraphsInAListItemEach", [] { return "<style>td {}</style><ul>" + Veces("<li><p>" + Palabras(40), 2900); }},
    // Found by the fuzzer: an ordinary page's head and body over and over.
    {"RepeatedHeadsAndStyleSheets",
     [] {
         // The whole document, head and body both, is repeated 16384 times, one copy after
         // another.
         return Veces("<html><head><title>EA4XYZ</title><style>td { padding: 4px }</style></head><body><h1>Jos&eacute;</h1>"
                      "<p style=\"color:#336699\">QTH <b>Madrid</b>",
                      16384);
     }},
    {"RepeatedBodiesWithStyleSheets",
     [] { return Veces("<html><head><style>td { padding: 4px }</style></head><body><p>x</p>", 400); }},
    // Found by the fuzzer: an ordinary page whose table is never closed.
    {"UnclosedTablesOfAnOrdinaryPage",
     [] {
         // 64 copies of a page whose table is opened, gets bare text and a stray </td>, and is
         // never closed. Then come 16 blockquotes, each opened inside the last, with 40 characters
         // of words apiece.
         return Veces("<html><head><title>EA4XYZ</title><style>td { padding: 4px }</style></head><body><h1>Jos&eacute;</h1>"
                      "<p>QT, <b>Madrid</b> &amp; <i>Toledo</i><br><table border=1 cellpadding=2>HF</td>",
                      64) +
                Veces("<blockquote>" + Palabras(40), 16);
     }},
    // All the pages at once.
    {"AllAtOnce",
     [] {
         // Three cases at smaller counts, in one page: 8000 characters at 2000px, 900 floating
         // 2000×2000 pictures, and 80,000 accents on one letter.
         return "<p style=\"font-size:2000px\">" + Palabras(8000) + "</p>" +
                Veces("<img src=\"a\" width=2000 height=2000 align=left>", 900) + "a" + Acento.repeated(80000);
     }},
};

// gtest finds this overload by argument lookup in Hostil's own namespace, so a failing case is
// printed by its name instead of as raw bytes.
void PrintTo(const Hostil& h, std::ostream* os) { *os << h.nombre; }

// Lays the whole page out and paints the control at its top and at its end; the
// milliseconds since `desde`.
qint64 Termina(navegador::Navegador& n, const QElapsedTimer& desde) {
    // The size is asked for only so the layout runs; the value itself is dropped.
    n.document()->documentLayout()->documentSize();
    // The first paint covers what shows at the top of the page.
    n.grab();
    // Scrolling both bars to their maxima and painting again reaches the far end of the page. Any
    // layout left for later is therefore counted in the time too.
    n.verticalScrollBar()->setValue(n.verticalScrollBar()->maximum());
    n.horizontalScrollBar()->setValue(n.horizontalScrollBar()->maximum());
    n.grab();
    // The timer was started by the caller before MuestraHtml, so this total includes setting the
    // page as well as laying it out and painting it.
    return desde.elapsed();
}

// The fixture has no state of its own; each Hostil entry gets a fresh instance.
class PaginaHostil : public ::testing::TestWithParam<Hostil> {};

TEST_P(PaginaHostil, IsShownWithinASecondVisibleOrInAHiddenTab) {
    // The page is built once, before the timers start. The same string is then shown in all four
    // windows: two sizes, each both visible and in a hidden tab.
    const QString pagina = GetParam().pagina();
    testsupport::Vigilante vigilante(60, GetParam().nombre);
    // Bralto's biography and Pexwin's answer page.
    for (const QSize tamano : {QSize(273, 172), QSize(773, 511)}) {
        // Labels any failure with the size, for example "273x172".
        SCOPED_TRACE(std::to_string(tamano.width()) + "x" + std::to_string(tamano.height()));
        {
            // The control is shown before the page is set, so MuestraHtml runs on a visible
            // widget.
            navegador::Navegador n;
            n.resize(tamano);
            n.show();
            QElapsedTimer t;
            t.start();
            n.MuestraHtml(pagina);
            EXPECT_LT(Termina(n, t), 1000) << "shown";
            // The laid-out height must stay under twice AlturaMaxima. For scale, ParagraphMargins
            // alone asks for 2900 × 4000 = 11,600,000 px of margins.
            EXPECT_LT(n.document()->documentLayout()->documentSize().height(), 2 * navegador::AlturaMaxima);
        }
        {
            QTabWidget pestanas;
            // The first tab added becomes the current one, so the control added next is hidden
            // when the page is set.
            pestanas.addTab(new QWidget, "Datos");
            // addTab makes pestanas the control's parent, so it is destroyed with pestanas at the
            // end of the block.
            auto* n = new navegador::Navegador;
            pestanas.addTab(n, "Bio");
            pestanas.resize(tamano + QSize(10, 40));
            pestanas.show();
            QElapsedTimer t;
            t.start();
            n->MuestraHtml(pagina);
            // Switching tabs shows the control. The time taken by that first show is inside the
            // measured second.
            pestanas.setCurrentIndex(1);
            // Checked so that Termina times a control that is really on screen, not one still
            // hidden.
            EXPECT_TRUE(n->isVisible());
            EXPECT_LT(Termina(*n, t), 1000) << "in a hidden tab";
        }
    }
}

// The generator turns each entry's `nombre` into the suffix of its test's name.
INSTANTIATE_TEST_SUITE_P(Navegador, PaginaHostil, ::testing::ValuesIn(Hostiles),
                         [](const ::testing::TestParamInfo<Hostil>& i) { return std::string(i.param.nombre); });

}  // namespace
