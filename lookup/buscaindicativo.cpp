// The one lookup of the main window: guard, busy display, dispatch on the callbook kind,
// and the end marker the logging program waits for.
#include "lookup/cd_fuentes.h"
#include "lookup/enlinea.h"
#include "lookup/enlace_dde.h"
#include "lookup/modulocb.h"
#include "lookup/modulocb_cd.h"
#include "lookup/muestra_estacion.h"
#include "lookup/wprincipal.h"
#include "platform/db.h"
#include "platform/prompt.h"
#include "shared/modulo.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The window as the CD sources see it.
class VentanaCD : public cd::Ventana {
public:
    explicit VentanaCD(WPrincipal& w) : w_(w) {}
    QString Indicativo() const override { return w_.TBIndicativo->text(); }
    void PonIndicativo(const QString& texto) override { w_.TBIndicativo->setText(texto); }
    void Muestra(const estacion::Estacion& e) override { estacion::Muestra(w_, e); }
    void Vacia() override { w_.LimpiaCampos(); }

private:
    WPrincipal& w_;
};

}  // namespace

void WPrincipal::BuscaIndicativo() {
    // Never a lookup inside a lookup: its waits and message boxes run event loops.
    if (BusquedasEnCurso > 0) return;
    const EnlaceDDE::BusquedaEnCurso enCurso(*this);
    const QString texto = TBIndicativo->text();
    const bool toca = cd::SinBlancos(texto).size() > 2 && !modulo::EsTextoLetras(texto) && texto != UltimoIndicativo;
    if (toca) {
        LBuscando->show();
        TBIndicativo->hide();
        UltimoIndicativo = texto;
        Refresca();

        // The kinds are compared exactly, in this order.
        const modulocb::EstadoCB& cb = modulocb::Estado();
        VentanaCD ventana(*this);
        try {
            if (cb.CB == "arcb") {
                cd::BuscaArcb(ventana, cd::IndicativoMinusculas(texto));
            } else if (cb.CB == "qrz") {
                if (cb.Origen == "CD") cd::BuscaQrz(ventana, cd::IndicativoMinusculas(texto));
                else enlinea::Busca(*this);
            } else if (cb.CB == "buck") {
                cd::BuscaBuck(ventana, cd::IndicativoMayusculas(texto));
            }
        } catch (const dao::DaoError& e) {
            // The logging program still gets its end marker.
            modulocb::MensajeFalloBusqueda(e.Number, e.Description);
        } catch (const std::exception& e) {
            modulocb::MensajeFalloBusqueda(dao::ErrGeneric, QString::fromLocal8Bit(e.what()));
        }

        TBIndicativo->show();
        LBuscando->hide();
        // The results are painted by the event loop with the frame's other changes:
        // nothing blocks before it gets there.
    } else if (texto != UltimoIndicativo) {
        LimpiaCampos();
    }
    TBFinBusqueda->setText("SI");
    BEMail->setEnabled(!TBeMail->text().isEmpty());
}
