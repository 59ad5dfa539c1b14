// The lookup's frame until the callbook sources come: the guard, the busy display and the
// end marker; no source is asked yet.
#include "lookup/modulocb.h"
#include "lookup/wprincipal.h"
#include "shared/modulo.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

void WPrincipal::BuscaIndicativo() {
    const QString texto = TBIndicativo->text();
    const bool toca = texto.trimmed().size() > 2 && !modulo::EsTextoLetras(texto) && texto != UltimoIndicativo;
    if (toca) {
        LBuscando->show();
        TBIndicativo->hide();
        UltimoIndicativo = texto;
        repaint();
        TBIndicativo->show();
        LBuscando->hide();
        repaint();
    } else if (texto != UltimoIndicativo) {
        LimpiaCampos();
    }
    TBFinBusqueda->setText("SI");
    BEMail->setEnabled(!TBeMail->text().isEmpty());
}

namespace modulocb {

// Only the Radio Amateur Call Book CD has a format to check, and its library is not
// there yet.
bool CompruebaFormatoCB(const QString&) { return true; }

}  // namespace modulocb
