// The browser control shows a page and reads nothing the page names.
#include "platform/navegador.h"
#include "tests/support/testsupport.h"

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
         "<p style=\"font-size:2000px; color:#999999; margin-left:-2000px; line-height:1.5\">"},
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

    // Past the bound on tags the page ends (20000 nested tags held the window for seconds).
    const QString muchas = navegador::LimpiaHtml(QString("<b>x ").repeated(navegador::EtiquetasMaximas + 10));
    EXPECT_EQ(muchas, QString("<b>x ").repeated(navegador::EtiquetasMaximas));
    const QString larga = navegador::LimpiaHtml(QString(navegador::LargoMaximo + 10, u'a'));
    EXPECT_EQ(larga.size() - larga.count(QChar(0x200B)), navegador::LargoMaximo);

    // A word past its bound gets places to break, never inside a character reference
    // or a surrogate pair.
    const QString palabra = QString(navegador::PalabraMaxima - 1, u'a') + "&amp;" + QString::fromUtf8("😀") + "b c";
    EXPECT_EQ(navegador::LimpiaHtml(palabra), QString(navegador::PalabraMaxima - 1, u'a') + "&amp;" + QChar(0x200B) +
                                                  QString::fromUtf8("😀") + "b c");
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
    const Medidas m = Mide(*limpio.document());
    EXPECT_EQ(m.tablas, 2);
    EXPECT_EQ(m.celdas, 3 * 2 + 1 * 2 * 2);
    EXPECT_EQ(m.listas, 2);
}
