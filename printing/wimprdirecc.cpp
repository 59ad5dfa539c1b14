// The envelope dialog: one envelope a click, in the envelope format.
#include "printing/formato.h"

#include "platform/db.h"
#include "platform/paths.h"
#include "platform/printer.h"
#include "platform/twips.h"
#include "shared/modulo.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>

#include <algorithm>

namespace {

// The envelope page, twips.
constexpr int AltoSobre = 6840, AnchoSobre = 9975;
// Top of the first printed line, twips, in landscape and in portrait.
constexpr int Y0Apaisado = 8500, Y0Vertical = 2500;
// X of the address lines and of the country; the country sits 700 twips right of the other lines.
constexpr int XLineas = 5000, XPais = 5700;
// The farthest left a block that does not fit may start, and the least it then keeps
// from the right edge.
constexpr int XMinima = 360;

}  // namespace

WImprDirecc::WImprDirecc(QWidget* padre) : DialogoImpresion(padre, "WImprDirecc", "CID") {
    setFixedSize(paths::PixelsFromTwips(6570), paths::PixelsFromTwips(4380));
    twips::Pon(FMuestra, {240, 120, 6135, 3135});
    twips::Pon(BImprimir, {2520, 3480, 1515, 675});
    twips::Pon(BCancelar, {4680, 3495, 1545, 660});
    twips::Pon(BCambiarFormato, {360, 3465, 1545, 660});
}

bool WImprDirecc::Carga() {
    // Read before CargaValoresCampos and ActualizaMuestra run.
    TopIndicativo = twips::De(Lindicativo).Top;
    PonTextosComunes();
    // On failure the user has already been told, so the dialog just closes.
    if (!CargaValoresCampos()) {
        close();
        return false;
    }
    ActualizaMuestra();
    // Centred on the window that opens it.
    if (QWidget* dueno = parentWidget()) move(dueno->geometry().center() - rect().center());
    return true;
}

QStringList WImprDirecc::CamposFinales() const { return {"CIDOrientacion"}; }

// Position 54 is the first field after the 54 that CamposFormato lists.
void WImprDirecc::LeeCamposFinales(dao::Recordset& rs) { CIDOrientacion = formato::ComoBooleano(rs.Fields(54).Value()); }

void WImprDirecc::BImprimir_Click() {
    // Beeps only when SenyalAcustica is 0.
    if (modulo::Estado().SenyalAcustica == 0) QApplication::beep();
    Imprime([this](printer::Printer& p) {
        const int orientacion = p.Orientation();
        // The destructor puts the orientation back when the job returns or throws.
        struct Restaura {
            printer::Printer& p;
            int orientacion;
            ~Restaura() { p.SetOrientation(orientacion); }
        } restaura{p, orientacion};

        p.SetOrientation(CIDOrientacion ? printer::vbPRORLandscape : printer::vbPRORPortrait);
        const int Y0 = CIDOrientacion ? Y0Apaisado : Y0Vertical;
        p.SetColorMode(ModoColor());
        p.SetHeight(AltoSobre);
        p.SetWidth(AnchoSobre);

        // A block that would pass the right margin moves left until its longest line fits.
        const double bloque = AnchoBloque(p);
        // Worked example: a block 6000 twips wide with derecha at 9615 gives 5000 + 6000 > 9615,
        // so X is max(360, 3615) = 3615 and the country goes to 4315.
        const double derecha = printer::RightLimit(p.PageLayout(), XMinima);
        const double X = XLineas + bloque > derecha ? std::max<double>(XMinima, derecha - bloque) : XLineas;
        const double XAPais = X + (XPais - XLineas);

        if (YdImpr[Indicativo]) {
            p.CurrentX = X;
            p.CurrentY = Y0;
            PonFormatoImpresora(p, Indicativo);
            p.PrintOnLine(Lindicativo->text());
        }
        if (YdImpr[Nombre]) {
            // The bottom of the name level with the bottom of the callsign.
            const int diferencia = Alto(Indicativo) - Alto(Nombre);
            p.CurrentY = diferencia <= 0 ? Y0 : Y0 + diferencia;
            PonFormatoImpresora(p, Nombre);
            // The separator is printed in colour 0 between callsign and name, and the name's
            // colour is set again afterwards.
            if (YdImpr[Indicativo]) {
                p.SetTextColor(0);
                p.PrintOnLine(" - ");
            } else {
                p.CurrentX = X;
            }
            p.SetTextColor(Formato[Nombre].FontColor);
            p.Print(LNombre->text());
        } else if (YdImpr[Indicativo]) {
            // Only the callsign was printed, so this closes the line it left open.
            p.Print();
        } else {
            // Nothing on the first line, so the address starts at Y0.
            p.CurrentY = Y0;
        }
        for (int k = Linea1; k <= Pais; ++k) {
            if (!SeImprime(k)) continue;
            p.CurrentX = k == Pais ? XAPais : X;
            PonFormatoImpresora(p, k);
            p.Print(Muestra(k)->text());
        }
        p.EndDoc();
    });
}

// Measures with the same printer fonts that printing sets, so the width matches the printed text.
// The first line is callsign, separator and name together, and the country counts with its
// 700-twip indent.
double WImprDirecc::AnchoBloque(printer::Printer& p) const {
    double primera = 0;
    if (YdImpr[Indicativo]) {
        PonFormatoImpresora(p, Indicativo);
        primera += p.TextWidth(Lindicativo->text());
    }
    if (YdImpr[Nombre]) {
        PonFormatoImpresora(p, Nombre);
        if (YdImpr[Indicativo]) primera += p.TextWidth(" - ");
        primera += p.TextWidth(LNombre->text());
    }
    double ancho = primera;
    for (int k = Linea1; k <= Pais; ++k) {
        if (!SeImprime(k)) continue;
        PonFormatoImpresora(p, k);
        ancho = std::max(ancho, (k == Pais ? XPais - XLineas : 0) + p.TextWidth(Muestra(k)->text()));
    }
    return ancho;
}
