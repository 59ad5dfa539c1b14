/*
 * Runs poppler's command-line tools as child processes and turns their text output into Pdf,
 * PaginaPdf and PalabraPdf values in twips. LeePdf reads the page count and sizes from pdfinfo,
 * then the words from pdftotext -bbox. PaginaPdf then groups its words into lines on demand.
 * PaginaComoImagen and ColorMasOscuro work on a rendered page, converting twips back to pixels by
 * dividing by 20.
 */
#include "tests/support/pdf.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace testsupport {

namespace {

// Yields an empty string when the program has not finished within 30 s, which callers read as no
// pages or no words.
QString Ejecuta(const QString& programa, const QStringList& argumentos) {
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString SinEntidades(QString t) {
    t.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'");
    // &amp; is undone last, so "&amp;lt;" yields the literal "&lt;" rather than "<".
    return t.replace("&amp;", "&");
}

}  // namespace

// Lines are rebuilt on every call, so Linea and Textos each pay for a full sort and grouping.
std::vector<LineaPdf> PaginaPdf::Lineas() const {
    std::vector<PalabraPdf> orden = palabras;
    std::stable_sort(orden.begin(), orden.end(), [](const PalabraPdf& a, const PalabraPdf& b) { return a.y < b.y; });
    std::vector<LineaPdf> lineas;
    for (const PalabraPdf& p : orden) {
        // A word joins the current line when its top is within 20 twips of that line's first word,
        // not its last; tops 100, 115, 125 give lines {100, 115} and {125}, because 125 is 25 from
        // 100.
        if (lineas.empty() || std::abs(p.y - lineas.back().palabras.front().y) > 20) lineas.push_back({});
        lineas.back().palabras.push_back(p);
    }
    for (LineaPdf& l : lineas) {
        std::sort(l.palabras.begin(), l.palabras.end(), [](const PalabraPdf& a, const PalabraPdf& b) { return a.x < b.x; });
        QStringList textos;
        l.x = l.palabras.front().x;
        l.y = l.palabras.front().y;
        // The right edge is that of the leftmost-ordered last word, not the largest derecha in the
        // line.
        l.derecha = l.palabras.back().derecha;
        for (const PalabraPdf& p : l.palabras) {
            textos << p.texto;
            // The top is the smallest of the tops, while x stays the first word's left edge after
            // sorting by x.
            l.y = std::min(l.y, p.y);
            l.abajo = std::max(l.abajo, p.abajo);
        }
        l.texto = textos.join(' ');
    }
    return lineas;
}

LineaPdf PaginaPdf::Linea(const QString& comienzo) const {
    for (const LineaPdf& l : Lineas())
        if (l.texto.startsWith(comienzo)) return l;
    return {};
}

PalabraPdf PaginaPdf::Palabra(const QString& texto) const {
    for (const PalabraPdf& p : palabras)
        if (p.texto == texto) return p;
    return {};
}

QStringList PaginaPdf::Textos() const {
    QStringList t;
    for (const LineaPdf& l : Lineas()) t << l.texto;
    return t;
}

Pdf LeePdf(const QString& fichero) {
    Pdf pdf;
    // existe is true as soon as the file exists, even when pdfinfo fails and no pages are
    // returned.
    if (!QFileInfo::exists(fichero)) return pdf;
    pdf.existe = true;
    static const QRegularExpression paginas("^Pages:\\s+(\\d+)", QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = paginas.match(Ejecuta("pdfinfo", {fichero}));
    const int n = m.hasMatch() ? m.captured(1).toInt() : 0;
    if (n == 0) return pdf;
    pdf.paginas.resize(n);
    static const QRegularExpression tamanyo("^Page\\s+(\\d+) size:\\s+([0-9.]+) x ([0-9.]+) pts",
                                            QRegularExpression::MultilineOption);
    // Without -f and -l, pdfinfo prints only one overall size, so the range is needed to get one
    // line per page.
    auto it = tamanyo.globalMatch(Ejecuta("pdfinfo", {"-f", "1", "-l", QString::number(n), fichero}));
    while (it.hasNext()) {
        const QRegularExpressionMatch t = it.next();
        const int i = t.captured(1).toInt() - 1;
        if (i < 0 || i >= n) continue;
        pdf.paginas[i].ancho = t.captured(2).toDouble() * 20;
        pdf.paginas[i].alto = t.captured(3).toDouble() * 20;
    }
    // The "<page " alternative matches each page start so that the counter advances, and words
    // seen before any page are dropped.
    static const QRegularExpression etiqueta("<page |<word xMin=\"([0-9.-]+)\" yMin=\"([0-9.-]+)\" xMax=\"([0-9.-]+)\" yMax=\"([0-9.-]+)\">([^<]*)</word>");
    int pagina = -1;
    auto palabras = etiqueta.globalMatch(Ejecuta("pdftotext", {"-bbox", fichero, "-"}));
    while (palabras.hasNext()) {
        const QRegularExpressionMatch w = palabras.next();
        if (w.captured(0).startsWith("<page")) {
            ++pagina;
            continue;
        }
        if (pagina < 0 || pagina >= n) continue;
        pdf.paginas[pagina].palabras.push_back({SinEntidades(w.captured(5)), w.captured(1).toDouble() * 20,
                                                w.captured(2).toDouble() * 20, w.captured(3).toDouble() * 20,
                                                w.captured(4).toDouble() * 20});
    }
    return pdf;
}

QImage PaginaComoImagen(const QString& fichero, int pagina) {
    // -singlefile makes pdftoppm write exactly raiz.png beside the PDF, with no page suffix added.
    const QString raiz = fichero + ".pagina" + QString::number(pagina);
    QProcess p;
    p.start("pdftoppm", {"-r", "72", "-png", "-singlefile", "-f", QString::number(pagina), "-l",
                         QString::number(pagina), fichero, raiz});
    if (!p.waitForFinished(30000)) return {};
    return QImage(raiz + ".png");
}

QColor ColorMasOscuro(const QImage& imagen, double x, double y, double derecha, double abajo) {
    QColor masOscuro = Qt::white;
    // Twips become pixels by integer division with inclusive bounds: a box from 200 to 400 twips
    // covers pixels 10 through 20.
    for (int py = int(y / 20); py <= int(abajo / 20) && py < imagen.height(); ++py)
        for (int px = int(x / 20); px <= int(derecha / 20) && px < imagen.width(); ++px) {
            const QColor c = imagen.pixelColor(px, py);
            if (c.lightness() < masOscuro.lightness()) masOscuro = c;
        }
    return masOscuro;
}

}  // namespace testsupport
