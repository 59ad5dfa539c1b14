// The browser control shows a page and reads nothing the page names.
#include "platform/navegador.h"
#include "tests/support/testsupport.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QTextDocument>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>


TEST(Navegador, APageIsShownButNothingItNamesIsRead) {
    testsupport::TempDir dir;
    QImage imagen(40, 40, QImage::Format_RGB32);
    imagen.fill(Qt::red);
    ASSERT_TRUE(imagen.save(dir.file("foto.png")));
    testsupport::WriteFile(dir.file("estilo.css"), "p { color: red; }");
    testsupport::FifoVigilado fifo(dir.file("fifo"));
    const QUrl foto = QUrl::fromLocalFile(dir.file("foto.png"));
    const QUrl estilo = QUrl::fromLocalFile(dir.file("estilo.css"));

    navegador::Navegador n;
    n.setSearchPaths({dir.path()});
    n.setHtml("<html><head><link rel=\"stylesheet\" href=\"" + estilo.toString() + "\"></head><body><p>Hola</p>" +
              "<img src=\"" + foto.toString() + "\"><img src=\"" + dir.file("foto.png") + "\"><img src=\"foto.png\">" +
              "<img src=\"" + fifo.path() + "\"><img src=\"fifo\"><img src=\"/dev/zero\">" +
              "<table background=\"" + dir.file("foto.png") + "\"><tr><td>x</td></tr></table>" +
              "<img src=\"file:///etc/passwd\"></body></html>");
    n.resize(400, 300);
    EXPECT_EQ(testsupport::PixelesDeColor(n, Qt::red), 0) << "the picture's path was read";
    EXPECT_FALSE(fifo.Abierto()) << "the FIFO was opened";
    EXPECT_EQ(n.toPlainText().left(4), "Hola");
    QTextDocument* d = n.document();
    // What the document holds for each name; a name read would hold its bytes.
    auto vacio = [d](int tipo, const QUrl& u) {
        const QVariant v = d->resource(tipo, u);
        if (v.userType() == QMetaType::QImage) {
            const QImage i = v.value<QImage>();
            return !i.isNull() && i.size() == QSize(1, 1) && i.pixelColor(0, 0).alpha() == 0;
        }
        return v.toByteArray().isEmpty();
    };
    for (const QUrl& u : {foto, QUrl("foto.png"), QUrl("fifo"), QUrl("file:///etc/passwd")})
        EXPECT_TRUE(vacio(QTextDocument::ImageResource, u)) << u.toString().toStdString();
    EXPECT_TRUE(vacio(QTextDocument::StyleSheetResource, estilo));
    EXPECT_TRUE(vacio(QTextDocument::HtmlResource, QUrl("file:///etc/passwd")));
    EXPECT_FALSE(n.openLinks());
    EXPECT_FALSE(n.openExternalLinks());
}

TEST(Navegador, TheCleanerWritesEveryTagOutAgainAndCutsSpansAndSizes) {
    const struct {
        QString pagina, limpia;
    } casos[] = {
        {"<p>Hola <b>mundo</b></p>", "<p>Hola <b>mundo</b></p>"},
        {"<TD COLSPAN=99999>x</TD>", "<td colspan=\"100\">x</td>"},
        {"<td colspan='5' rowspan = \"99999\" nowrap>", "<td colspan=\"5\" rowspan=\"100\" nowrap>"},
        {"<td colspan=\"&#57;&#57;&#x39;99\">", "<td colspan=\"100\">"},
        {"<td colspan=99999abc width=\"\">", "<td>"},
        {"<table width=\"99999%\" cellpadding=99999 cellspacing=+3 border=\"3\">",
         "<table width=\"100%\" cellpadding=\"2000\" cellspacing=\"+3\" border=\"3\">"},
        {"<img src=\"a.png\" width=50 height=99999999999999>", "<img src=\"a.png\" width=\"50\" height=\"2000\">"},
        {"<font size=99999>", "<font size=\"2000\">"},
        {"<p style=\"font-size:99999px; color:#999999; margin-left:-99999.5px; line-height:1.5\">",
         "<p style=\"font-size:72px; color:#999999; margin-left:-2000px; line-height:1.5\">"},
        {"<p style=\"width:&#57;&#57;&#57;&#57;&#57;px;font-family:&quot;A&amp;B&quot;\">",
         "<p style=\"width:2000px;font-family:&quot;A&amp;B&quot;\">"},
        {"<style>td { padding: 99999px } p { -qt-block-indent: 5000 }</style>x",
         "<style>td { padding: 2000px } p { -qt-block-indent: 2000 }</style>x"},
        {"<!-- <td colspan=99999> -->x", "x"},
        {"<!DOCTYPE html><?xml version=\"1.0\"?>y", "y"},
        {"<script>document.write('<td colspan=99999>')</SCRIPT>z", "z"},
        {"a < b > c <3 </ d", "a &lt; b > c &lt;3 &lt;/ d"},
        {"<a href=\"x?a=1&amp;b=2\" title='say \"hi\"'>", "<a href=\"x?a=1&amp;b=2\" title=\"say &quot;hi&quot;\">"},
        {"<img src=x alt=\"<td colspan=99999>\"><br/>", "<img src=\"x\" alt=\"&lt;td colspan=99999&gt;\"><br />"},
        {"<a \"odd\"=1 b=2>", "<a b=\"2\">"},
        {"ok<td colspan=\"99999", "ok"},
        {"ok<td colspan=", "ok"},
    };
    for (const auto& c : casos) EXPECT_EQ(navegador::LimpiaHtml(c.pagina).toStdString(), c.limpia.toStdString());

    // Past the bound on tags the page ends (20000 tags held the window for seconds), and
    // past the bound on depth.
    const QString muchas = navegador::LimpiaHtml(QString("<b>x</b> ").repeated(navegador::EtiquetasMaximas + 10));
    EXPECT_EQ(muchas, QString("<b>x</b> ").repeated(navegador::EtiquetasMaximas));
    const QString hondas = navegador::LimpiaHtml(QString("<b>x ").repeated(navegador::ProfundidadMaxima + 10));
    EXPECT_EQ(hondas, QString("<b>x ").repeated(navegador::ProfundidadMaxima));
    const QString larga = navegador::LimpiaHtml(QString(navegador::LargoMaximo + 10, u'a'));
    EXPECT_EQ(larga.size() - larga.count(QChar(0x200B)), navegador::LargoMaximo);

    // A word past its bound gets places to break, never inside a character reference
    // or a surrogate pair.
    const QString palabra = QString(navegador::PalabraMaxima - 1, u'a') + "&amp;" + QString::fromUtf8("😀") + "b c";
    EXPECT_EQ(navegador::LimpiaHtml(palabra), QString(navegador::PalabraMaxima - 1, u'a') + "&amp;" + QChar(0x200B) +
                                                  QString::fromUtf8("😀") + "b c");
}

// What a window shows and the toolkit lays out in a moment: font sizes, line heights and
// spacing in every style, pictures fitted to the control and few floating, short runs of
// marks, few line breaks kept, shallow nesting, few style sheets.
TEST(Navegador, TheCleanerBoundsWhatTheLayoutCosts) {
    const QString acento = QString(QChar(0x301));
    const QString fila = "<tr><td colspan=\"50\">x";
    const QString tabla = "<table>" + fila.repeated(50) + "</table>";  // 2500 cells
    const struct {
        QString pagina, limpia;
    } casos[] = {
        {"<p style=\"font-size:2000pt\">", "<p style=\"font-size:54pt\">"},
        {"<p style=\"font-size:60pt;font-size:70px;font-size:9em\">", "<p style=\"font-size:54pt;font-size:70px;font-size:9em\">"},
        {"<p style=\"font:bold 2000px/2000px Arial\">", "<p style=\"font:bold 72px/72px Arial\">"},
        {"<p style=\"line-height:2000px\"><p style=\"line-height:2000%\"><p style=\"line-height:2000\">",
         "<p style=\"line-height:144px\"><p style=\"line-height:300%\"><p style=\"line-height:3\">"},
        {"<p style=\"letter-spacing:2000px;word-spacing:2000px;letter-spacing:10em\">",
         "<p style=\"letter-spacing:72px;word-spacing:72px;letter-spacing:1em\">"},
        {"<style>p { FONT-SIZE: 2000PX } h1{font-size:20px}</style>x", "<style>p { FONT-SIZE: 72PX } h1{font-size:20px}</style>x"},
        // Escapes and comments do not hide a size.
        {"<p style=\"font-siz\\65:2000px\">", "<p style=\"font-size:72px\">"},
        {"<style>p { font-size:/**/2000px } \\3c /style\\3e</style>", "<style>p { font-size: 72px }  /style></style>"},
        // A style sheet floats nothing; an attribute does, counted.
        {"<style>img { float: left } p { color: red }</style>", "<style>img { } p { color: red }</style>"},
        {"<img src=a style=\"float:right;color:red\">", "<img src=\"a\" style=\"float:right;color:red\">"},
        // Marks on one character, written out or by reference.
        {"a" + acento.repeated(20) + "b" + acento.repeated(3), "a" + acento.repeated(navegador::MarcasMaximas) + "b" + acento.repeated(3)},
        {"a" + QString("&#769;").repeated(20) + "&zwj;&#x200d;", "a" + QString("&#769;").repeated(navegador::MarcasMaximas)},
        {"a<b>" + acento.repeated(10) + "</b>" + acento.repeated(10),
         "a<b>" + acento.repeated(10) + "</b>" + acento.repeated(navegador::MarcasMaximas - 10)},
        // Control characters show nothing; tabs and line breaks stay.
        {"a" + QString(QChar(1)) + QChar(7) + "b&#7;&#0;c\t\f\n" + QChar(0x85) + QChar(0x7F) + "d", "abc\t\f\nd"},
        // Elements nest as the toolkit nests them: these do not.
        {"<table>" + QString("<tr><td>x").repeated(300) + "</table>", "<table>" + QString("<tr><td>x").repeated(300) + "</table>"},
        {"<ul>" + QString("<li>x").repeated(300), "<ul>" + QString("<li>x").repeated(300)},
        {QString("<p><font><b>x").repeated(300), QString("<p><font><b>x").repeated(300)},
        {"<dl>" + QString("<dt>a<dd><b>b</b>").repeated(300), "<dl>" + QString("<dt>a<dd><b>b</b>").repeated(300)},
        {QString("<div>x</div>").repeated(300), QString("<div>x</div>").repeated(300)},
        {QString("<br><hr><img src=a><meta><span/>").repeated(100), QString("<br><hr><img src=\"a\"><meta><span />").repeated(100)},
        // These do: the page ends.
        {QString("<div>").repeated(300), QString("<div>").repeated(navegador::ProfundidadMaxima)},
        {QString("<li><i>").repeated(300), QString("<li><i>").repeated(navegador::ProfundidadMaxima / 2)},
        {QString("<p><div>").repeated(300), QString("<p><div>").repeated(navegador::ProfundidadMaxima / 2)},
        {QString("<link rel=x>").repeated(300), QString("<link rel=\"x\">").repeated(navegador::ProfundidadMaxima)},
        {QString("<ul><li>x").repeated(navegador::ListasAnidadas + 1), QString("<ul><li>x").repeated(navegador::ListasAnidadas)},
        // The bound on cells is for the whole page: the tables ended before count too.
        {tabla + tabla, tabla + "<table>" + fila.repeated((navegador::CeldasMaximas - 2500) / 50)},
    };
    for (const auto& c : casos) EXPECT_EQ(navegador::LimpiaHtml(c.pagina).toStdString(), c.limpia.toStdString());

    // Pictures fitted into the box, keeping their shape; one with a side given is square.
    navegador::Cabida cabida;
    cabida.caja = {300, 200};
    EXPECT_EQ(navegador::LimpiaHtml("<img width=600 height=100><img width=100 height=800><img width=2000>"
                                    "<img height=150><img width=\"50%\" height=900><img width=40 height=30>",
                                    cabida),
              "<img width=\"300\" height=\"50\"><img width=\"25\" height=\"200\"><img width=\"200\">"
              "<img height=\"150\"><img width=\"50%\" height=\"200\"><img width=\"40\" height=\"30\">");
    // Past the bounds pictures float no more, and are left out.
    const QString flotantes = navegador::LimpiaHtml(QString("<img src=a align=left><img src=a style='float:left'>").repeated(10));
    EXPECT_EQ(flotantes.count("align=\"left\"") + flotantes.count("float:left"), navegador::FlotantesMaximos);
    EXPECT_EQ(flotantes.count("<img"), 20);
    const QString imagenes = navegador::LimpiaHtml(QString("<img src=a>x").repeated(navegador::ImagenesMaximas + 10));
    EXPECT_EQ(imagenes.count("<img"), navegador::ImagenesMaximas);
    EXPECT_EQ(imagenes.count("x"), navegador::ImagenesMaximas + 10);

    // Line breaks kept where the text keeps them: after the bound they are blanks.
    const int saltos = navegador::SaltosMaximos;
    for (const QString& abre : {QString("<pre>"), QString("<p style=\"white-space:pre-wrap\">"),
                                QString("<style>p { white-space: pre }</style><p>")}) {
        const QString limpia = navegador::LimpiaHtml(abre + QString("x\r\n").repeated(saltos) + QString("y\n&#10;").repeated(5));
        EXPECT_EQ(limpia.count('\n'), saltos) << abre.toStdString();
        EXPECT_EQ(limpia.count('\r'), saltos) << abre.toStdString();
        EXPECT_TRUE(limpia.endsWith(QString("y  ").repeated(5))) << abre.toStdString();
    }
    const QString prosa = QString("x\n").repeated(saltos + 10);
    EXPECT_EQ(navegador::LimpiaHtml("<p>" + prosa + "</p><pre>x\ny</pre>"), "<p>" + prosa + "</p><pre>x\ny</pre>");

    // Style sheets: the ninth, and those past the bound on rules, are dropped.
    const QString hojas = navegador::LimpiaHtml(QString("<style>p { color: red }</style>").repeated(navegador::HojasMaximas + 2));
    EXPECT_EQ(hojas.count("<style>"), navegador::HojasMaximas);
    const QString reglas = QString("td.a { color: red }\n").repeated(navegador::ReglasMaximas);
    EXPECT_EQ(navegador::LimpiaHtml("<style>" + reglas + "</style><style>p {}</style>x"), "<style>" + reglas + "</style>x");
    // Every element is matched against the sheets before it at every depth: with a sheet
    // deep pages end, without one they do not.
    const QString honda = QString("<div>").repeated(200) + QString("<p>x </p>").repeated(2000);
    EXPECT_EQ(navegador::LimpiaHtml(honda), honda);
    EXPECT_LT(navegador::LimpiaHtml("<style>td {}</style>" + honda).size(), honda.size() / 2);
    EXPECT_EQ(navegador::LimpiaHtml(honda + "<style>td {}</style>"), honda + "<style>td {}</style>");

    // How much of the page is written: a character of text is one unit, a tag one, a
    // style sheet none.
    cabida = {};
    cabida.unidades = 4;
    EXPECT_EQ(navegador::LimpiaHtml("<style>p {}</style><p>abc<b>de</b>fg</p>", cabida), "<style>p {}</style><p>abc");
    cabida.unidades = 8;
    EXPECT_EQ(navegador::LimpiaHtml("<p>abc<b>de</b>fg</p>", cabida), "<p>abc<b>de</b>");
}

namespace {

// What a page made the document hold: the tables' cells (a nested table's counting
// double for every table it is in), how deep tables and lists nest, list items, text.
struct Medidas {
    qint64 celdas = 0;
    int tablas = 0, listas = 0, elementos = 0, caracteres = 0;
};

void MideMarco(QTextFrame* marco, int profundidad, Medidas& m) {
    for (QTextFrame* hijo : marco->childFrames()) {
        int p = profundidad;
        if (auto* t = qobject_cast<QTextTable*>(hijo)) {
            m.celdas += qint64(t->rows()) * t->columns() << profundidad;
            m.tablas = qMax(m.tablas, ++p);
        }
        MideMarco(hijo, p, m);
    }
}

Medidas Mide(const QTextDocument& d) {
    Medidas m;
    MideMarco(d.rootFrame(), 0, m);
    for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
        if (b.textList()) {
            m.listas = qMax(m.listas, b.textList()->format().indent());
            ++m.elementos;
        }
    m.caracteres = d.characterCount() - d.toPlainText().count(QChar(0x200B));  // the breaks added
    return m;
}

QString Veces(const QString& t, int n) { return t.repeated(n); }

}  // namespace

// Each page below took the window from seconds to minutes (or its stack) before the
// cleaner; what the document holds afterwards stays within the cleaner's bounds.
TEST(Navegador, APageCannotMakeTheLayoutHoldTheWindow) {
    const QString rejilla = "<table>" + Veces("<tr>" + Veces("<td>x", 30), 30) + "</table>";
    const struct {
        const char* caso;
        QString pagina;
    } casos[] = {
        {"a cell 99999 columns wide in 50 rows", "<table>" + Veces("<tr><td colspan=99999>x</td></tr>", 50) + "</table>"},
        {"one wide row and many short ones", "<table><tr>" + Veces("<td>", 1000) + "</tr>" + Veces("<tr><td>", 1000)},
        {"rows pushed right by cells spanning them",
         "<table>" + Veces("<tr><td rowspan=100 colspan=100>", 100) + "</table>"},
        {"rows after the table's end, in a table the toolkit opens",
         "<table><tr><td>x<pre></table></pre>" + Veces("<tr><td>", 200) + "<tr>" + Veces("<td>", 200)},
        {"cells with no table", Veces("<td>", 200) + Veces("<tr><td>", 200)},
        {"tables nested 3000 deep", Veces("<table><tr><td>x", 3000)},
        {"grids in tables four deep", Veces("<table><tr><td>", 4) + rejilla},
        {"lists nested 3000 deep", Veces("<ul><li>x", 3000)},
        {"20000 items", "<ul>" + Veces("<li>x", 20000) + "</ul>"},
        {"ten megabytes of text", "<p>" + Veces("abcdefghij ", 1000000)},
        {"a word of a megabyte", "<p>" + Veces("abcdefghij", 100000)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        testsupport::Vigilante vigilante(30, c.caso);
        navegador::Navegador n;
        n.resize(600, 400);
        n.MuestraHtml(c.pagina);
        n.grab();
        const Medidas m = Mide(*n.document());
        EXPECT_LE(m.celdas, navegador::CeldasMaximas);
        EXPECT_LE(m.tablas, navegador::TablasAnidadas);
        EXPECT_LE(m.listas, navegador::ListasAnidadas);
        EXPECT_LE(m.elementos, navegador::EtiquetasMaximas);
        EXPECT_LE(m.caracteres, navegador::LargoMaximo);
    }
}

TEST(Navegador, AnOrdinaryPageIsShownAsItCame) {
    const QString pagina =
        "<html><head><title>EA4XYZ</title><style>td { padding: 4px }</style></head><body>"
        "<h1>Jos&eacute;</h1><p style=\"color:#336699\">QTH <b>Madrid</b> &amp; <i>Toledo</i><br>"
        "<table border=1 cellpadding=2 width=\"80%\"><tr><th colspan=2>Rigs</th></tr>"
        "<tr><td rowspan=2>HF</td><td>IC-7300</td></tr><tr><td>FT-991 <table><tr><td>a</td><td>b</td></tr></table>"
        "</td></tr></table><ul><li>CW<li>SSB<ul><li>20m</li></ul></ul>"
        "<img src=\"https://example.net/p.jpg\" width=120 height=90></body></html>";
    navegador::Navegador limpio, crudo;
    limpio.MuestraHtml(pagina);
    crudo.setHtml(pagina);
    EXPECT_EQ(limpio.toPlainText(), crudo.toPlainText());
    EXPECT_EQ(limpio.toHtml(), crudo.toHtml());
    EXPECT_EQ(limpio.wordWrapMode(), crudo.wordWrapMode()) << "lines break inside long words too";
    const Medidas m = Mide(*limpio.document());
    EXPECT_EQ(m.tablas, 2);
    EXPECT_EQ(m.celdas, 3 * 2 + 1 * 2 * 2);
    EXPECT_EQ(m.listas, 2);
}

// What the parsed page could make the layout do, at any width, decides how its lines
// break and where it ends.
TEST(Navegador, APageEndsWhereLayingItOutCouldPassTheBounds) {
    navegador::Navegador n;
    n.resize(273, 172);
    const auto palabras = [](int largo) { return QString("radio amateur ").repeated(largo / 14 + 1).left(largo); };
    // Breaking inside words too could take a line for every character: a long page
    // breaks between words only, and is shown whole.
    const QString larga = palabras(60000);
    n.MuestraHtml("<p>" + larga + "</p>");
    EXPECT_EQ(n.wordWrapMode(), QTextOption::WordWrap);
    EXPECT_EQ(n.toPlainText(), larga);
    // A longer one ends, where it would pass the bound on work.
    const QString largisima = palabras(200000);
    n.MuestraHtml("<p>" + largisima + "</p>");
    const QString mostrada = n.toPlainText();
    EXPECT_TRUE(largisima.startsWith(mostrada));
    EXPECT_GT(mostrada.size(), 50000);
    EXPECT_LT(mostrada.size(), 150000);
    // One whose margins would make it too tall ends before it passes the bound on height,
    // not long before.
    n.MuestraHtml(QString("<p style=\"margin-top:2000px\">x</p>").repeated(1500));
    EXPECT_GT(n.document()->blockCount(), navegador::AlturaMaxima / 2000 / 2);
    EXPECT_LE(n.document()->blockCount(), navegador::AlturaMaxima / 2000);
    EXPECT_LT(n.document()->documentLayout()->documentSize().height(), navegador::AlturaMaxima);
    // A table's columns cost more than its rows: sizing them takes every cell of a row.
    n.MuestraHtml("<table><tr>" + QString("<td>x</td>").repeated(1000) + "</tr></table>");
    ASSERT_NE(testsupport::PrimeraTabla(*n.document()), nullptr);
    EXPECT_LT(testsupport::PrimeraTabla(*n.document())->columns(), 1000);
    n.MuestraHtml("<table>" + QString("<tr><td>x</td></tr>").repeated(1000) + "</table>");
    ASSERT_NE(testsupport::PrimeraTabla(*n.document()), nullptr);
    EXPECT_EQ(testsupport::PrimeraTabla(*n.document())->rows(), 1000);
    // And a short page breaks inside words again.
    n.MuestraHtml("<p>" + QString(200, u'a') + "</p>");
    EXPECT_EQ(n.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    EXPECT_LT(n.document()->documentLayout()->documentSize().width(), 273);
}

// Measuring a page reads nothing it names either: style sheets are asked for while it
// is read, before it is laid out.
TEST(Navegador, MeasuringAPageReadsNothingItNames) {
    testsupport::TempDir dir;
    testsupport::FifoVigilado fifo(dir.file("fifo"));
    testsupport::WriteFile(dir.file("grande.css"), "p { font-size: 2000px }");
    navegador::Navegador n;
    n.setSearchPaths({dir.path()});
    n.MuestraHtml("<html><head><link rel=\"stylesheet\" href=\"" + QUrl::fromLocalFile(fifo.path()).toString() +
                  "\"><link rel=\"stylesheet\" href=\"grande.css\"><style>@import url(fifo); @import url(\"" +
                  dir.file("grande.css") + "\");</style></head><body><p>Hola</p></body></html>");
    n.resize(400, 300);
    n.grab();
    EXPECT_FALSE(fifo.Abierto()) << "the FIFO was opened";
    EXPECT_EQ(n.toPlainText(), "Hola");
    EXPECT_LT(n.document()->documentLayout()->documentSize().height(), 100) << "a style sheet was read";
}
