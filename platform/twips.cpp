/*
 * Keeps each widget's position and size in twips in a dynamic property and derives the pixel
 * geometry from it, so values set in twips read back exactly instead of being rounded through
 * pixels. De prefers the stored twips and otherwise converts the current pixel geometry; Pon
 * stores and applies them. The single-edge setters read through De, change one field and write
 * back through Pon. Window calls convert directly and store nothing. Grid column widths are kept
 * per column in properties named by the column's index.
 */
#include "platform/twips.h"

#include "platform/paths.h"

#include <QRect>
#include <QTableWidget>
#include <QVariant>
#include <QWidget>

namespace twips {

namespace {

const char* const Propiedad = "twips";

QString PropiedadColumna(int columna) { return QStringLiteral("twipsColumna%1").arg(columna); }

}  // namespace

Medidas De(const QWidget* control) {
    const QVariant v = control->property(Propiedad);
    if (v.isValid()) {
        // The QRect carries the four twips values (left, top, width, height), not pixel
        // coordinates.
        const QRect r = v.toRect();
        return {r.x(), r.y(), r.width(), r.height()};
    }
    const QRect g = control->geometry();
    return {paths::TwipsFromPixels(g.x()), paths::TwipsFromPixels(g.y()), paths::TwipsFromPixels(g.width()),
            paths::TwipsFromPixels(g.height())};
}

void Pon(QWidget* control, const Medidas& m) {
    control->setProperty(Propiedad, QRect(m.Left, m.Top, m.Width, m.Height));
    // Right and bottom edges from the twips edges, so neighbours laid out edge to edge
    // stay edge to edge in pixels too.
    const int x = paths::PixelsFromTwips(m.Left);
    const int y = paths::PixelsFromTwips(m.Top);
    control->setGeometry(x, y, paths::PixelsFromTwips(m.Left + m.Width) - x, paths::PixelsFromTwips(m.Top + m.Height) - y);
}

Medidas DeVentana(const QWidget* ventana) {
    // A window's measures are not kept in twips, so they always pass through pixels and may come
    // back rounded.
    return {paths::TwipsFromPixels(ventana->pos().x()), paths::TwipsFromPixels(ventana->pos().y()),
            paths::TwipsFromPixels(ventana->width()), paths::TwipsFromPixels(ventana->height())};
}

void PonPosicionVentana(QWidget* ventana, int left, int top) {
    ventana->move(paths::PixelsFromTwips(left), paths::PixelsFromTwips(top));
}

void PonTamanyoVentana(QWidget* ventana, int width, int height) {
    ventana->resize(paths::PixelsFromTwips(width), paths::PixelsFromTwips(height));
}

int EstadoVentana(const QWidget* ventana) {
    // Minimized is checked first, so a window both minimized and maximized reports 1; 0 is the
    // normal state.
    if (ventana->isMinimized()) return 1;
    if (ventana->isMaximized()) return 2;
    return 0;
}

void PonEstadoVentana(QWidget* ventana, int estado) {
    // Full-screen is cleared as well, so any estado other than 1 or 2 returns the window to
    // normal; other state flags are kept.
    Qt::WindowStates s =
        ventana->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    if (estado == 1) s |= Qt::WindowMinimized;
    else if (estado == 2) s |= Qt::WindowMaximized;
    ventana->setWindowState(s);
}

bool PonLeft(QWidget* control, int valor) {
    Medidas m = De(control);
    m.Left = valor;
    Pon(control, m);
    return true;
}

bool PonTop(QWidget* control, int valor) {
    Medidas m = De(control);
    m.Top = valor;
    Pon(control, m);
    return true;
}

bool PonWidth(QWidget* control, int valor) {
    // A negative size is refused with false and nothing changes; the position setters accept any
    // value.
    if (valor < 0) return false;
    Medidas m = De(control);
    m.Width = valor;
    Pon(control, m);
    return true;
}

bool PonHeight(QWidget* control, int valor) {
    if (valor < 0) return false;
    Medidas m = De(control);
    m.Height = valor;
    Pon(control, m);
    return true;
}

int AnchoColumna(const QTableWidget* grid, int columna) {
    const QVariant v = grid->property(PropiedadColumna(columna).toLatin1().constData());
    // A column never set in twips reports its pixel width converted to twips.
    return v.isValid() ? v.toInt() : paths::TwipsFromPixels(grid->columnWidth(columna));
}

bool PonAnchoColumna(QTableWidget* grid, int columna, int valor) {
    if (valor < 0) return false;
    grid->setProperty(PropiedadColumna(columna).toLatin1().constData(), valor);
    // Pixel widths from the twips edges of the columns, as for the controls, so columns
    // that add up to the grid's inside fill it to the pixel, with no overhang.
    int borde = 0;
    // Every column is laid out again from edge 0, because changing one width moves the edges of
    // all the columns after it. A column never set in twips takes its converted pixel width, which
    // is not stored.
    for (int c = 0; c < grid->columnCount(); ++c) {
        const int ancho = AnchoColumna(grid, c);
        grid->setColumnWidth(c, paths::PixelsFromTwips(borde + ancho) - paths::PixelsFromTwips(borde));
        borde += ancho;
    }
    return true;
}

}  // namespace twips
