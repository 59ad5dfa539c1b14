// The envelope and the labels of the station just looked up: its address, cut into the
// print dialog's six sample captions, which are what the dialog prints.
#include "lookup/wprincipal.h"

#include "lookup/modulocb.h"
#include "platform/fin.h"
#include "printing/imprimir.h"
#include "shared/modulo.h"
#include "shared/pais.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// The envelope keeps the address's parts as cut and trims the callsign; the labels do
// the opposite.
void PreparaImpresion(WPrincipal& w, DialogoImpresion& dialogo, bool etiquetas) {
    const QString cb = modulocb::Estado().CB;
    const QChar separador = cb == "arcb" || cb == "buck" ? QChar(',') : cb == "qrz" ? QChar('\r') : QChar();
    modulo::Estado().Contexto = "Bralto";
    if (!dialogo.Carga()) return;

    const QString direccion = WPrincipal::TextoCaja(w.TBDireccion);
    auto segmento = [&](int n) {
        const QString s = modulo::ExtraeLinea(direccion, n, separador);
        return etiquetas ? s.trimmed() : s;
    };
    const QString indicativo = w.TBIndicativo->text().toUpper();
    dialogo.Lindicativo->setText(etiquetas ? indicativo : indicativo.trimmed());
    dialogo.LNombre->setText(segmento(1));
    dialogo.LLinea1->setText(segmento(2));
    dialogo.LLinea2->setText(segmento(3));

    const modulo::DatosPais pais = modulo::BuscaPais(w.TBIndicativo->text().trimmed().toUpper());
    const bool eeuu = pais.Codigo == 291;
    if (eeuu) {
        if (cb == "arcb")
            dialogo.LLinea2->setText(dialogo.LLinea2->text() + ",  " + w.TBEstado->text() + " - " + w.TBZip->text());
        else if (cb == "buck")
            dialogo.LLinea2->setText(dialogo.LLinea2->text() + ",  " + modulo::ExtraeLinea(direccion, 4, separador));
        dialogo.LLinea3->setText(QString());
    } else {
        const QString cuarto = segmento(4);
        const bool tercera = (cb == "arcb" || cb == "buck") && cuarto != dialogo.LLinea2->text();
        dialogo.LLinea3->setText(tercera ? cuarto : QString());
    }

    if (!w.TBPais->text().trimmed().isEmpty()) dialogo.LPais->setText(w.TBPais->text());
    else if (eeuu) dialogo.LPais->setText("USA");
    else dialogo.LPais->setText(modulo::NombreAreaDXCC(pais.DXCC));

    // A QRZ town line may end in the country, which the country line prints already.
    const QString final = ", " + dialogo.LPais->text().trimmed();
    if (cb == "qrz" && final.size() > 2)
        for (EtiquetaMuestra* linea : {dialogo.LLinea1, dialogo.LLinea2}) {
            QString texto = linea->text();
            while (!texto.isEmpty() && texto.back().isSpace()) texto.chop(1);
            if (texto.endsWith(final, Qt::CaseInsensitive)) linea->setText(texto.chopped(final.size()));
        }

    dialogo.exec();
    fin::RelanzaSiTerminado();
}

}  // namespace

void WPrincipal::Sobres_Click() {
    WImprDirecc dialogo(this);
    PreparaImpresion(*this, dialogo, false);
}

void WPrincipal::Etiquetas_Click() {
    WImprEtiqDirecc dialogo(this);
    PreparaImpresion(*this, dialogo, true);
}
