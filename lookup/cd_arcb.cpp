// The Radio Amateur Call Book CD: one record of control-coded fields per callsign, and
// the station's QSL managers from the CD's own manager file.
#include "lookup/cd_fuentes.h"

#include "lookup/libcallbook.h"
#include "lookup/modulocb.h"
#include "lookup/modulocb_cd.h"
#include "lookup/registros.h"

namespace cd {

namespace {

constexpr qint16 kEncontrado = 0;

bool NoEncontrado(qint16 status) { return status == RACCD_NOT_FOUND || status == RACCD_DECODE_ERROR; }

}  // namespace

estacion::Estacion EstacionArcb(const QString& registro) {
    auto campo = [&registro](qint16 codigo) { return registros::ExtraeCampoArcb(registro, codigo); };
    estacion::Estacion e;
    e.Direccion = campo(2);
    e.Apellido = campo(3);
    e.Ciudad = campo(4);
    e.Zip = campo(5);
    e.Estado = campo(6);
    e.Clase = campo(7);
    e.Emision = campo(8);
    e.Caduca = campo(9);
    e.Longitud = campo(10);
    e.Latitud = campo(11);
    e.Locator = LocatorDeCoordenadas(*e.Latitud, *e.Longitud).value_or(campo(26));
    e.CodArea = campo(12);
    e.Condado = campo(13);
    e.ZonaHoraria = campo(14);
    e.FechaNacimiento = campo(15);
    e.DXCC = campo(16);
    e.Pais = campo(17);
    e.IndicativoA = campo(19);
    e.ClaseA = campo(20);
    e.VanityCall = campo(21) == "T";
    e.Comentario = campo(22);
    e.FaxNr = campo(23);
    e.eMail = campo(24);
    e.Nombre = campo(25);
    SinCamposHamcall(e);
    e.Managers.emplace();
    return e;
}

void BuscaArcb(Ventana& v, const QString& indicativo) {
    const QString path = ConBarraFinal(modulocb::Estado().DriveCD);
    QString registro(libcallbook::LongRegistroArcb, QChar(255));
    qint16 status = 0;
    if (libcallbook::sGetCallInfo(path, indicativo, registro, status) != libcallbook::Llamada::Hecha)
        return modulocb::MensajeLibreriaNoCargada();
    if (NoEncontrado(status)) {
        const QString base = PasaAIndicativoBase(v, indicativo);
        if (!base.isEmpty() &&
            libcallbook::sGetCallInfo(path, base, registro, status) != libcallbook::Llamada::Hecha)
            return modulocb::MensajeLibreriaNoCargada();
    }
    if (NoEncontrado(status)) return v.Vacia();
    if (status != kEncontrado) return modulocb::MensajeErrorArcb(status);

    estacion::Estacion e = EstacionArcb(registro);
    // The managers of the station in the callsign box (the base callsign after a retry).
    const qint64 n = registros::NumeroManagerArcb(registros::ExtraeCampoArcb(registro, 18));
    if (n > 0) {
        const registros::ManagersArcb m = registros::LeeManagersArcb(modulocb::Estado().DriveCD, n, v.Indicativo());
        // A file that cannot be read leaves the grid reset.
        if (!m.fallo) e.Managers = {m.filas, m.manager1, m.manager2};
    }
    v.Muestra(e);
}

}  // namespace cd
