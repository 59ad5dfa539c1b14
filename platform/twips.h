// Control measures in twips, as the window's layout rules are written.
//
// Each control keeps its own Left/Top/Width/Height in twips (a property of the widget),
// so a rule that reads a measure back gets exactly what the last rule wrote; the
// widget's pixel geometry follows from it through the screen's twips per pixel.
// A control that was never given twips measures reports its pixel geometry in twips.
#pragma once

class QTableWidget;
class QWidget;

namespace twips {

struct Medidas {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

Medidas De(const QWidget* control);
void Pon(QWidget* control, const Medidas& m);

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
