// What a printed PDF holds, read back with poppler's pdfinfo and pdftotext -bbox, in
// twips from the top left corner of each page (1 point = 20 twips).
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

namespace testsupport {

struct PalabraPdf {
    QString texto;
    double x = 0, y = 0, derecha = 0, abajo = 0;  // left, top, right, bottom
};

// Words of one print line, left to right: those whose tops lie within 1 pt of each other.
struct LineaPdf {
    QString texto;  // the words joined by single blanks
    double x = 0, y = 0, derecha = 0, abajo = 0;
    std::vector<PalabraPdf> palabras;
};

struct PaginaPdf {
    double ancho = 0, alto = 0;  // from pdfinfo, twips
    std::vector<PalabraPdf> palabras;
    std::vector<LineaPdf> Lineas() const;
    // The first line whose text begins with this; a line of texto "" when none does.
    LineaPdf Linea(const QString& comienzo) const;
    QStringList Textos() const;  // the lines' texts, top to bottom
    // The first word of this text; a word of texto "" when there is none.
    PalabraPdf Palabra(const QString& texto) const;
};

struct Pdf {
    bool existe = false;
    std::vector<PaginaPdf> paginas;
};

Pdf LeePdf(const QString& fichero);

// A page (from 1) drawn by pdftoppm at 72 dpi: one pixel a point, 20 twips.
QImage PaginaComoImagen(const QString& fichero, int pagina = 1);
// The darkest colour inside a box of twips on such a picture; white when it is empty.
QColor ColorMasOscuro(const QImage& imagen, double x, double y, double derecha, double abajo);

}  // namespace testsupport
