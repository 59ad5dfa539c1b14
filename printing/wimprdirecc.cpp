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

namespace {

// The envelope page, twips.
constexpr int AltoSobre = 6840, AnchoSobre = 9975;
constexpr int Y0Apaisado = 8500, Y0Vertical = 2500;
constexpr int XLineas = 5000, XPais = 5700;

}  // namespace

WImprDirecc::WImprDirecc(QWidget* padre) : DialogoImpresion(padre, "WImprDirecc", "CID") {
    setFixedSize(paths::PixelsFromTwips(6570), paths::PixelsFromTwips(4380));
    twips::Pon(FMuestra, {240, 120, 6135, 3135});
    twips::Pon(BImprimir, {2520, 3480, 1515, 675});
    twips::Pon(BCancelar, {4680, 3495, 1545, 660});
    twips::Pon(BCambiarFormato, {360, 3465, 1545, 660});
}

bool WImprDirecc::Carga() {
    TopIndicativo = twips::De(Lindicativo).Top;
    PonTextosComunes();
    HelpContextID = 52;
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

void WImprDirecc::LeeCamposFinales(dao::Recordset& rs) { CIDOrientacion = formato::ComoBooleano(rs.Fields(54).Value()); }

void WImprDirecc::BImprimir_Click() {
    if (modulo::Estado().SenyalAcustica == 0) QApplication::beep();
    Imprime([this](printer::Printer& p) {
        const int orientacion = p.Orientation();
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

        if (YdImpr[Indicativo]) {
            p.CurrentX = XLineas;
            p.CurrentY = Y0;
            PonFormatoImpresora(p, Indicativo);
            p.PrintOnLine(Lindicativo->text());
        }
        if (YdImpr[Nombre]) {
            // The bottom of the name level with the bottom of the callsign.
            const int diferencia = Alto(Indicativo) - Alto(Nombre);
            p.CurrentY = diferencia <= 0 ? Y0 : Y0 + diferencia;
            PonFormatoImpresora(p, Nombre);
            if (YdImpr[Indicativo]) {
                p.SetTextColor(0);
                p.PrintOnLine(" - ");
            } else {
                p.CurrentX = XLineas;
            }
            p.SetTextColor(Formato[Nombre].FontColor);
            p.Print(LNombre->text());
        } else if (YdImpr[Indicativo]) {
            p.Print();
        } else {
            p.CurrentY = Y0;
        }
        for (int k = Linea1; k <= Pais; ++k) {
            if (!YdImpr[k]) continue;
            p.CurrentX = k == Pais ? XPais : XLineas;
            PonFormatoImpresora(p, k);
            p.Print(Muestra(k)->text());
        }
        p.EndDoc();
    });
}
