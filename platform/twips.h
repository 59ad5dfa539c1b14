// Control measures in twips, as the window's layout rules are written.
//
// Each control keeps its own Left/Top/Width/Height in twips (a property of the widget),
// so a rule that reads a measure back gets exactly what the last rule wrote; the
// widget's pixel geometry follows from it through the screen's twips per pixel.
// A control that was never given twips measures reports its pixel geometry in twips.
#pragma once

#include <QString>
#include <QWidget>

class QTableWidget;

namespace twips {

struct Medidas {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

Medidas De(const QWidget* control);
void Pon(QWidget* control, const Medidas& m);

// A new control of this kind on its parent, named (its objectName) and placed.
template <typename T>
T* Control(QWidget* padre, const char* nombre, const Medidas& m) {
    T* c = new T(padre);
    c->setObjectName(QString::fromLatin1(nombre));
    Pon(c, m);
    return c;
}

// A top-level window's own measures: Left/Top its place on the screen, Width/Height its
// inside (the window manager's frame not counted).
Medidas DeVentana(const QWidget* ventana);
void PonPosicionVentana(QWidget* ventana, int left, int top);
void PonTamanyoVentana(QWidget* ventana, int width, int height);
// Its state as the old windows numbered it: 0 normal, 1 minimized, 2 maximized.
int EstadoVentana(const QWidget* ventana);
void PonEstadoVentana(QWidget* ventana, int estado);

// One measure each. A negative width or height is refused, as the old controls refused
// it: the call returns false and the control keeps its measures.
bool PonLeft(QWidget* control, int valor);
bool PonTop(QWidget* control, int valor);
bool PonWidth(QWidget* control, int valor);
bool PonHeight(QWidget* control, int valor);

// Column widths of a grid, in twips; a negative width is refused in the same way. The
// columns' pixel widths follow from their twips edges, counted from the first column.
int AnchoColumna(const QTableWidget* grid, int columna);
bool PonAnchoColumna(QTableWidget* grid, int columna, int valor);

}  // namespace twips
