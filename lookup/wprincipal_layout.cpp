// The main window's layout: the tab control follows the window, the shown tab is laid
// out with fixed margins, shares of the tab's width and fixed gaps. All in twips.
#include "lookup/wprincipal.h"

#include "platform/twips.h"
#include "platform/paths.h"

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>

#include <cmath>

namespace {

// These helpers read a widget's current geometry in twips, so each call sees any size or position
// set just before it.
int Left(const QWidget* c) { return twips::De(c).Left; }
int Top(const QWidget* c) { return twips::De(c).Top; }
int Width(const QWidget* c) { return twips::De(c).Width; }
int Height(const QWidget* c) { return twips::De(c).Height; }

// Whole twips, halves to even, as the old runtime rounds.
int Redondea(double valor) { return int(std::nearbyint(valor)); }

}  // namespace

// ---- The window's own measures ---------------------------------------------------------

int WPrincipal::PosX() const { return twips::DeVentana(this).Left; }
int WPrincipal::PosY() const { return twips::DeVentana(this).Top; }
int WPrincipal::Alto() const { return twips::DeVentana(this).Height; }
int WPrincipal::Ancho() const { return twips::DeVentana(this).Width; }

void WPrincipal::PonPosicion(int posX, int posY) { twips::PonPosicionVentana(this, posX, posY); }

void WPrincipal::PonTamanyo(int ancho, int alto) { twips::PonTamanyoVentana(this, ancho, alto); }

int WPrincipal::EstadoVentana() const { return twips::EstadoVentana(this); }

void WPrincipal::PonEstadoVentana(int estado) { twips::PonEstadoVentana(this, estado); }

// The base class handles the event first, then the layout is redone for the new window size.
void WPrincipal::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Redimensiona();
}

// Redimensiona does nothing while the window is minimized, so a state change such as a restore
// lays the window out again.
void WPrincipal::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) Redimensiona();
}

// ---- Layout ----------------------------------------------------------------------------

void WPrincipal::Redimensiona() {
    if (isMinimized()) return;
    // The tab control follows the window with fixed margins. For example, a window of 12000 by
    // 9000 twips gives a tab 11800 wide and 7050 high.
    twips::PonHeight(SSTab1, Alto() - 1950);
    twips::PonWidth(SSTab1, Ancho() - 200);
    twips::PonWidth(Line1, Ancho() - 100);  // X2 = X1 + window width - 100
    // W and H are read back from the tab after it is sized, so the tab layouts below work from the
    // applied sizes.
    const int W = Width(SSTab1);
    const int H = Height(SSTab1);
    // Every frame of the window stands on a tab (the notice dialog's frame is not ours).
    for (QGroupBox* marco : SSTab1->findChildren<QGroupBox*>()) twips::PonWidth(marco, W - 200);
    // Only the shown tab is laid out; the other tabs keep their last sizes.
    switch (SSTab1->currentIndex()) {
    case 0: LayoutPestanya0(W); break;
    case 1: LayoutPestanya1(W, H); break;
    case 2: LayoutPestanya2(W); break;
    case 3: LayoutPestanya3(W, H); break;
    default: break;
    }
}

void WPrincipal::LayoutPestanya0(int W) {
    using namespace twips;
    // Shares of the tab's width, rounded to whole twips. With W = 11800, pct(25) gives 2950 and
    // pct(50) gives 5900.
    auto pct = [W](int p) { return Redondea(W * p / 100.0); };
    PonWidth(TBDireccion, W - 1500);
    PonWidth(TBNombre, pct(25));
    // Order matters: each Left is taken from a control whose width was set on an earlier line, so
    // TBNombre must be sized before LApellido is placed.
    PonLeft(LApellido, Left(TBNombre) + Width(TBNombre) + 50);
    PonLeft(TBApellido, Left(LApellido) + 750);
    // The surname box stretches to 160 twips short of the tab's right edge, and the state, 10-10
    // and fax boxes below copy its left and width.
    PonWidth(TBApellido, W - Left(TBApellido) - 160);
    PonWidth(TBCiudad, Width(TBDireccion));
    PonWidth(TBZip, Width(TBNombre));
    PonLeft(LEstado, Left(LApellido));
    PonLeft(TBEstado, Left(TBApellido));
    PonWidth(TBEstado, Width(TBApellido));
    PonWidth(TBPais, pct(50));
    PonWidth(TBFechaNacimiento, Width(TBNombre));
    PonLeft(LTenTen, Left(LApellido));
    PonLeft(TBTenTen, Left(TBApellido));
    PonWidth(TBTenTen, Width(TBApellido));
    PonWidth(TBComentario, Width(TBDireccion));
    PonWidth(TBTelefono, Width(TBNombre));
    PonLeft(LFaxNr, Left(LApellido));
    PonLeft(TBFaxNr, Left(TBApellido));
    PonWidth(TBFaxNr, Width(TBApellido));
    PonWidth(TBeMail, Width(TBDireccion) - 300);
    PonLeft(BEMail, Left(TBeMail) + Width(TBeMail) + 50);
    PonWidth(TBURL, Width(TBeMail));
    PonLeft(BURL, Left(BEMail));
    // Inside FLocalizacion: Left from the frame's edge, W still the tab control's width.
    PonWidth(TBLatitud, pct(20));
    // Longitude follows latitude with a 1000-twip gap, and its box sits 800 twips right of its
    // label.
    PonLeft(LLongitud, Left(TBLatitud) + Width(TBLatitud) + 1000);
    PonLeft(TBLongitud, Left(LLongitud) + 800);
    PonWidth(TBLongitud, Width(TBLatitud));
    PonWidth(TBzCQ, Width(TBLatitud));
    PonLeft(LzITU, Left(TBzCQ) + Width(TBzCQ) + 400);
    PonLeft(TBzITU, Left(LzITU) + Width(LzITU) + 100);
    PonWidth(TBzITU, Width(TBzCQ));
    PonWidth(TBLocator, Width(TBLongitud));
    PonLeft(BGMaps, Left(TBLocator) + Width(TBLocator) + 50);
    PonLeft(LCodArea, Left(LLongitud));
    PonLeft(TBCodArea, Left(TBLongitud));
    PonWidth(TBCodArea, Width(TBLongitud));
    PonWidth(TBZonaHoraria, pct(10));
    PonLeft(LDXCC, Left(TBZonaHoraria) + Width(TBZonaHoraria) + 200);
    PonLeft(TBDXCC, Left(LDXCC) + Width(LDXCC) + 100);
    // These three boxes stretch to 400 twips short of W, which leaves room for the frame's margin.
    PonWidth(TBDXCC, W - Left(TBDXCC) - 400);
    PonWidth(TBCondado, W - Left(TBCondado) - 400);
    PonWidth(TBnomIOTA, W - Left(TBnomIOTA) - 400);
}

void WPrincipal::LayoutPestanya1(int W, int H) {
    twips::PonWidth(GridManager, W - 240);
    twips::PonHeight(GridManager, H - 1250);
    // The columns share the grid's inside: its width less the frame on either side, else
    // they would always reach past it and bring a horizontal scroll bar.
    const int dentro = Width(GridManager) - paths::TwipsFromPixels(2 * GridManager->frameWidth());
    // Half of what remains after the fixed 1400-twip third column. For example, an inside of 10000
    // twips gives 4300 each to columns 0 and 1.
    const int columna = Redondea((dentro - 1400) * 50 / 100.0);
    twips::PonAnchoColumna(GridManager, 0, columna);
    twips::PonAnchoColumna(GridManager, 1, columna);
    twips::PonAnchoColumna(GridManager, 2, 1400);
}

void WPrincipal::LayoutPestanya2(int W) {
    using namespace twips;
    auto pct = [W](int p) { return Redondea(W * p / 100.0); };
    PonWidth(TBClase, pct(15));
    PonLeft(LVanityCall, Left(TBClase) + Width(TBClase) + 200);
    PonWidth(TBEmision, pct(23));
    PonWidth(TBUltCambio, pct(23));
    PonLeft(LCaduca, Left(TBEmision) + Width(TBEmision) + 200);
    PonLeft(TBCaduca, Left(LCaduca) + 1000);
    PonWidth(TBCaduca, Width(TBEmision));
    PonWidth(TBIndicativoA, Width(TBClase));
    PonLeft(LClaseA, Left(TBIndicativoA) + Width(TBIndicativoA) + 200);
    PonLeft(TBClaseA, Left(LClaseA) + 600);
    PonWidth(TBClaseA, Width(TBClase));
}

void WPrincipal::LayoutPestanya3(int W, int H) {
    twips::PonHeight(Imagen, 2500);
    // Picture1 takes the size of the picture loaded into it.
    const QPixmap foto = Picture1->pixmap();
    // With no picture loaded, Picture1's own size stands in, so the ratio falls back to the box's
    // shape.
    const double anchoFoto = foto.isNull() ? Width(Picture1) : paths::TwipsFromPixels(foto.width());
    const double altoFoto = foto.isNull() ? Height(Picture1) : paths::TwipsFromPixels(foto.height());
    // Imagen keeps the picture's proportions at a fixed height of 2500. A 4000-by-2000 picture
    // gives a width of 5000. The check skips a zero height, which would divide by zero.
    if (altoFoto > 0) twips::PonWidth(Imagen, Redondea(anchoFoto / altoFoto * Height(Imagen)));
    twips::PonTop(WebBio, Top(Imagen) + Height(Imagen) + 100);
    twips::PonWidth(WebBio, W - 200);
    // WebBio fills the tab below the image, starting 100 twips under it and leaving 650 twips in
    // all. With H = 7050, that is 7050 − 2500 − 650 = 3900 twips high.
    twips::PonHeight(WebBio, H - Height(Imagen) - 650);
}
