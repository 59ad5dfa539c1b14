// The HamCall CD: one record of marker-coded fields per callsign, with at most one QSL
// manager.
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

// The length handed over leaves room for the 0 the library adds after the record.
constexpr qint16 kLongitudBuck = libcallbook::LongRegistroBuck - 1;

// Commas would split the address where the envelope splits it.
QString Limpio(const QString& x) { return modulo::ReemplazaCaracter(",", ".", x); }

// YYYYMMDD as YYYY/MM/DD; any other length as it stands.
QString Fecha(const QString& f) { return f.size() == 8 ? f.left(4) + "/" + f.mid(4, 2) + "/" + f.mid(6, 2) : f; }

void MuestraRegistro(WPrincipal& w, const QString& registro, qint16 longitud) {
    auto campo = [&](qint16 marcador) { return registros::ExtraeCampoBuck(registro, longitud, marcador); };

    w.TBNombre->setText(Limpio(campo(184)));
    w.TBApellido->setText(Limpio(campo(185)));
    for (qint16 parte : {186, 187}) {
        const QString actual = w.TBApellido->text();
        w.TBApellido->setText(actual.isEmpty() ? Limpio(campo(parte)) : actual + " " + Limpio(campo(parte)));
    }
    const QString nombre = w.TBNombre->text();
    w.TBDireccion->setPlainText((nombre.isEmpty() ? QString() : nombre + " ") + w.TBApellido->text() + ", " +
                                Limpio(campo(188)) + ", " + Limpio(campo(191)) + ", " + Limpio(campo(192)) +
                                " - " + Limpio(campo(193)));
    const QString banderas = campo(183);
    w.TBCiudad->setText(campo(191));
    w.TBZip->setText(campo(193));
    // "A": the station's address is not to be published.
    w.TBEstado->setText(banderas.contains('A', Qt::CaseInsensitive) ? QString() : campo(192));
    w.TBClase->setText(campo(182));
    w.TBEmision->setText(Fecha(campo(195)));
    w.TBCaduca->setText(Fecha(campo(196)));
    w.TBUltCambio->setText(Fecha(campo(197)));
    w.TBLongitud->setText(campo(201));
    w.TBLatitud->setText(campo(200));
    w.TBLocator->setText(campo(202));
    if (w.TBLocator->text().isEmpty()) {
        // Longitudes are positive to the west on this CD.
        const double lat = Coordenada(w.TBLatitud->text());
        const double lon = -Coordenada(w.TBLongitud->text());
        w.TBLocator->setText(lat != 0 || lon != 0 ? modulo::LocatorDeCoordenadas(lat, lon) : QString());
    }
    w.TBCodArea->setText(campo(203));
    w.TBCondado->setText(campo(198));
    w.TBZonaHoraria->setText(campo(199));
    w.TBFechaNacimiento->setText(Fecha(campo(194)));
    w.TBDXCC->setText(QString());
    w.TBPais->setText(campo(209));
    w.TBIndicativoA->setText(campo(204));
    w.TBClaseA->setText(campo(205));
    w.LVanityCall->setVisible(banderas.contains('V', Qt::CaseInsensitive));
    w.TBComentario->setText(QString());
    w.TBFaxNr->setText(campo(212));
    w.TBeMail->setText(campo(207));
    w.TBTranType->setText(campo(206));
    w.TBLicId->setText(campo(215));
    w.TBFRN->setText(campo(217));
    w.LVanityElig->setText(modulo::TextoIdioma("VanityFlag" + campo(211)));
    w.TBTelefono->setText(campo(214));
    w.TBURL->setText(campo(210));
    w.TBTenTen->setText(campo(216));

    w.InicializaGridManager();
    const QString manager = campo(208);
    if (!manager.isEmpty()) {
        w.AnyadeFilaGrid(manager + "\t" + "\t");
        w.TBManager1->setText(manager);
    }
}

}  // namespace

void BuscaBuck(WPrincipal& w, const QString& indicativo) {
    const QString path = ConBarraFinal(modulocb::Estado().DriveCD);
    QString registro(libcallbook::LongRegistroBuck, QChar(255));
    qint16 r = 0;
    if (libcallbook::LookupCallSign(path, indicativo, kLongitudBuck, registro, r) != libcallbook::Llamada::Hecha)
        return modulocb::MensajeLibreriaNoCargada();
    if (r == HAMCALL_NOT_FOUND) {
        const QString base = PasaAIndicativoBase(w, indicativo);
        if (!base.isEmpty() &&
            libcallbook::LookupCallSign(path, base, kLongitudBuck, registro, r) != libcallbook::Llamada::Hecha)
            return modulocb::MensajeLibreriaNoCargada();
    }
    if (r == HAMCALL_NOT_FOUND) w.LimpiaCampos();
    else if (r < 1) modulocb::MensajeErrorBuck(r);
    else MuestraRegistro(w, registro, r);
}

}  // namespace cd
