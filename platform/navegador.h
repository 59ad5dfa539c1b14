// The web browser control: a QTextBrowser that shows HTML and nothing else.
//
// - No scripts: the toolkit's rich text runs none.
// - No resources of any kind: images, style sheets and frames a page names are not
//   loaded, neither from the network nor from local files. Each gets a valid empty value
//   (an image of one transparent pixel): on a null one the toolkit reads the name itself,
//   "/etc/passwd", a FIFO or "/dev/stdin" as well.
// - A click on a link goes nowhere.
// - A page is shown through MuestraHtml, which bounds what the page can make the layout
//   do (LimpiaHtml, then what the parsed page would cost to lay out at any width), so
//   that no page from the network holds the window for long.
#pragma once

#include <QSize>
#include <QTextBrowser>

#include <limits>

namespace navegador {

constexpr int LargoMaximo = 256 * 1024;
constexpr int EtiquetasMaximas = 3000;
constexpr int CeldasMaximas = 4000;
constexpr int TablasAnidadas = 6;
constexpr int ListasAnidadas = 16;
constexpr int ProfundidadMaxima = 256;
constexpr int SpanMaximo = 100;
constexpr int PalabraMaxima = 1000;
constexpr int MedidaMaxima = 2000;
constexpr int FuenteMaxima = 72;  // pixels; 54 points
constexpr int InterlineaMaxima = 2 * FuenteMaxima;
constexpr int EspaciadoMaximo = FuenteMaxima;
constexpr int HojasMaximas = 8;
constexpr int ReglasMaximas = 256;
constexpr qint64 CascadaMaxima = 300000;
constexpr int ImagenesMaximas = 500;
constexpr qint64 TextoAntesDeImagenes = 250000;
constexpr int FlotantesMaximos = 16;
constexpr int MarcasMaximas = 16;
constexpr int SaltosMaximos = 4000;

// What the control gives a page: the box its pictures must fit in, and how much of the
// page it lays out, in units of one for every character of text and every tag (about
// the positions the toolkit's document gives them).
struct Cabida {
    QSize caja{MedidaMaxima, MedidaMaxima};
    qint64 unidades = std::numeric_limits<qint64>::max();
};

// The page cut to what lays out in a moment, every tag written out again in one plain
// form, so the toolkit reads the same tags and attributes as the cleaner did:
// - at most LargoMaximo characters are read, at most EtiquetasMaximas tags and
//   cabida.unidades units are written;
// - tables hold at most CeldasMaximas cells in all (rows x columns of each table, spans
//   included, a nested table's cells counting double for every table it is in), and
//   nest at most TablasAnidadas deep; lists nest at most ListasAnidadas deep, and
//   elements at most ProfundidadMaxima, as the toolkit nests them; past any of these the
//   page ends;
// - colspan and rowspan are cut to SpanMaximo, other sizes of a tag (width, height,
//   border, cellpadding, cellspacing, size...) and every number in a style to
//   MedidaMaxima; a size that is not a plain number is dropped; in a style a font's size
//   is cut to FuenteMaxima pixels, a line's height to InterlineaMaxima pixels or three
//   lines, letter and word spacing to EspaciadoMaximo (the toolkit itself takes seven
//   steps of <font size> at most);
// - a picture is fitted into cabida.caja, keeping its shape (a picture with one side given
//   is square, as every picture the control gets is); past ImagenesMaximas pictures, or
//   past TextoAntesDeImagenes characters of text before them in their paragraphs (added
//   up, twice for a floating one), pictures are left out, and past FlotantesMaximos
//   floating ones float no more (style sheets float none);
// - style sheets after HojasMaximas, or after ReglasMaximas rules, are dropped; the page
//   ends where matching them passes CascadaMaxima (for every element and run of text, the
//   rules before it and the sheets before it times its depth);
// - a run of text longer than PalabraMaxima characters without a blank gets a place to
//   break the line (a zero-width space) every PalabraMaxima characters; a character
//   takes at most MarcasMaximas marks and joiners; line breaks the text keeps (in <pre>
//   or white-space: pre) are blanks after SaltosMaximos; control characters but tabs and
//   line breaks are dropped;
// - comments, declarations and scripts are dropped.
QString LimpiaHtml(const QString& html, const Cabida& cabida = {});

// What a parsed page can make the layout do at any width of the control, past which it
// is cut: the work of laying it out, in units of about the time of a Latin character
// (other scripts take three, a line five, a change of format or script ten, a table's
// column thirty; breaking a word anywhere looks for its end again at every line; a table
// lays its cells out three times, as many more for every table around it), and the
// height of its lines (the layout of a page taller than eight million pixels never ends).
constexpr qint64 TrabajoMaximo = 120000;
constexpr qint64 AlturaMaxima = 2000000;

class Navegador : public QTextBrowser {
    Q_OBJECT
public:
    explicit Navegador(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
    // The page, cleaned by LimpiaHtml with the pictures fitted to the control, and cut
    // where laying it out could pass TrabajoMaximo or AlturaMaxima. Its lines break
    // inside words too, as the toolkit's do, unless that could pass those bounds: then
    // only between words.
    void MuestraHtml(const QString& html);
};

}  // namespace navegador
