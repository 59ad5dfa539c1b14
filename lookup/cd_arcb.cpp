// The Radio Amateur Call Book CD: one record of control-coded fields per callsign, and
// the station's QSL managers from the CD's own manager file.
#include "lookup/cd_fuentes.h"

#include "lookup/libcallbook.h"
#include "lookup/modulocb.h"
#include "lookup/modulocb_cd.h"
#include "lookup/registros.h"
#include "lookup/wprincipal.h"
#include "shared/modulo.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace cd {

namespace {

constexpr qint16 kEncontrado = 0;

bool NoEncontrado(qint16 status) { return status == RACCD_NOT_FOUND || status == RACCD_DECODE_ERROR; }

void MuestraRegistro(WPrincipal& w, const QString& registro) {
    auto campo = [&registro](qint16 codigo) { return registros::ExtraeCampoArcb(registro, codigo); };

    w.TBDireccion->setPlainText(campo(2));
    w.TBApellido->setText(campo(3));
    w.TBCiudad->setText(campo(4));
    w.TBZip->setText(campo(5));
    w.TBEstado->setText(campo(6));
    w.TBClase->setText(campo(7));
    w.TBEmision->setText(campo(8));
    w.TBCaduca->setText(campo(9));
    w.TBLongitud->setText(campo(10));
    w.TBLatitud->setText(campo(11));
    // Longitudes are positive to the west on this CD.
    const double lat = Coordenada(w.TBLatitud->text());
    const double lon = -Coordenada(w.TBLongitud->text());
    w.TBLocator->setText(lat != 0 || lon != 0 ? modulo::LocatorDeCoordenadas(lat, lon) : campo(26));
    w.TBCodArea->setText(campo(12));
    w.TBCondado->setText(campo(13));
    w.TBZonaHoraria->setText(campo(14));
    w.TBFechaNacimiento->setText(campo(15));
    w.TBDXCC->setText(campo(16));
    w.TBPais->setText(campo(17));
    w.TBIndicativoA->setText(campo(19));
    w.TBClaseA->setText(campo(20));
    w.LVanityCall->setVisible(campo(21) == "T");
    w.TBComentario->setText(campo(22));
    w.TBFaxNr->setText(campo(23));
    w.TBeMail->setText(campo(24));
    w.TBNombre->setText(campo(25));
    for (QLineEdit* c : {w.TBUltCambio, w.TBTranType, w.TBLicId, w.TBFRN, w.TBTelefono, w.TBURL, w.TBTenTen})
        c->setText(QString());
    w.LVanityElig->setText(QString());

    const qint64 n = registros::NumeroManagerArcb(campo(18));
    w.InicializaGridManager();
    if (n > 0) {
        const registros::ManagersArcb m =
            registros::LeeManagersArcb(modulocb::Estado().DriveCD, n, w.TBIndicativo->text());
        if (m.fallo) {
            w.InicializaGridManager();
            return;
        }
        for (const registros::FilaManager& f : m.filas) w.AnyadeFilaGrid(f.TextoGrid());
        w.TBManager1->setText(m.manager1);
        w.TBManager2->setText(m.manager2);
    }
}

}  // namespace

void BuscaArcb(WPrincipal& w, const QString& indicativo) {
    const QString path = ConBarraFinal(modulocb::Estado().DriveCD);
    QString registro(libcallbook::LongRegistroArcb, QChar(255));
    qint16 status = 0;
    if (libcallbook::sGetCallInfo(path, indicativo, registro, status) != libcallbook::Llamada::Hecha)
        return modulocb::MensajeLibreriaNoCargada();
    if (NoEncontrado(status)) {
        const QString base = PasaAIndicativoBase(w, indicativo);
        if (!base.isEmpty() &&
            libcallbook::sGetCallInfo(path, base, registro, status) != libcallbook::Llamada::Hecha)
            return modulocb::MensajeLibreriaNoCargada();
    }
    if (NoEncontrado(status)) w.LimpiaCampos();
    else if (status != kEncontrado) modulocb::MensajeErrorArcb(status);
    else MuestraRegistro(w, registro);
}

}  // namespace cd
