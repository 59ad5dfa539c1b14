// The web browser control: a QTextBrowser that shows HTML and nothing else.
//
// - No scripts: the toolkit's rich text runs none.
// - No resources of any kind: images, style sheets and frames a page names are not
//   loaded, neither from the network nor from local files. Each gets a valid empty value
//   (an image of one transparent pixel): on a null one the toolkit reads the name itself,
//   "/etc/passwd", a FIFO or "/dev/stdin" as well.
// - A click on a link goes nowhere.
// - A page is shown through MuestraHtml, which bounds what the page can make the layout
//   do (LimpiaHtml), so that no page from the network holds the window for long.
#pragma once

#include <QTextBrowser>

namespace navegador {

// The page cut to what lays out in a moment, every tag written out again in one plain
// form, so the toolkit reads the same tags and attributes as the cleaner did:
// - at most LargoMaximo characters are read, and at most EtiquetasMaximas tags;
// - tables hold at most CeldasMaximas cells in all (rows x columns of each table, spans
//   included, a nested table's cells counting double for every table it is in), and
//   nest at most TablasAnidadas deep; lists nest at most ListasAnidadas deep;
//   past any of these the page ends;
// - colspan and rowspan are cut to SpanMaximo, other sizes of a tag (width, height,
//   border, cellpadding, cellspacing, size...) and every number in a style to
//   MedidaMaxima; a size that is not a plain number is dropped;
// - a run of text longer than PalabraMaxima characters without a blank gets a place to
//   break the line (a zero-width space) every PalabraMaxima characters;
// - comments, declarations and scripts are dropped.
QString LimpiaHtml(const QString& html);

constexpr int LargoMaximo = 256 * 1024;
constexpr int EtiquetasMaximas = 3000;
constexpr int CeldasMaximas = 4000;
constexpr int TablasAnidadas = 6;
constexpr int ListasAnidadas = 16;
constexpr int SpanMaximo = 100;
constexpr int PalabraMaxima = 1000;
constexpr int MedidaMaxima = 2000;

class Navegador : public QTextBrowser {
    Q_OBJECT
public:
    explicit Navegador(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
    // The page, cleaned by LimpiaHtml.
    void MuestraHtml(const QString& html);
};

}  // namespace navegador
