// What a printed PDF holds, read back with poppler's pdfinfo and pdftotext -bbox, in
// twips from the top left corner of each page (1 point = 20 twips).
#pragma once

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
};

struct Pdf {
    bool existe = false;
    std::vector<PaginaPdf> paginas;
};

Pdf LeePdf(const QString& fichero);

}  // namespace testsupport
