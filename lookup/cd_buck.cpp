// The HamCall CD: one record of marker-coded fields per callsign, with at most one QSL
// manager.
#include "lookup/cd_fuentes.h"

#include "lookup/libcallbook.h"
#include "lookup/modulocb.h"
#include "lookup/modulocb_cd.h"
#include "lookup/registros.h"
#include "shared/modulo.h"

namespace cd {

namespace {

// The length handed over leaves room for the 0 the library adds after the record.
constexpr qint16 kLongitudBuck = libcallbook::LongRegistroBuck - 1;

// Commas would split the address where the envelope splits it.
QString Limpio(const QString& x) { return modulo::ReemplazaCaracter(",", ".", x); }

// YYYYMMDD as YYYY/MM/DD; any other length as it stands.
QString Fecha(const QString& f) { return f.size() == 8 ? f.left(4) + "/" + f.mid(4, 2) + "/" + f.mid(6, 2) : f; }

}  // namespace

estacion::Estacion EstacionBuck(const QString& registro, qint16 longitud) {
    auto campo = [&](qint16 marcador) { return registros::ExtraeCampoBuck(registro, longitud, marcador); };
    estacion::Estacion e;

    const QString nombre = Limpio(campo(184));
    // Each later part joins with a blank once there is a surname, an empty part too.
    QString apellido = Limpio(campo(185));
    for (qint16 parte : {186, 187}) apellido = apellido.isEmpty() ? Limpio(campo(parte)) : apellido + " " + Limpio(campo(parte));
    e.Nombre = nombre;
    e.Apellido = apellido;
    e.Direccion = (nombre.isEmpty() ? QString() : nombre + " ") + apellido + ", " + Limpio(campo(188)) + ", " +
                  Limpio(campo(191)) + ", " + Limpio(campo(192)) + " - " + Limpio(campo(193));
    const QString banderas = campo(183);
    e.Ciudad = campo(191);
    e.Zip = campo(193);
    // "A": the station's address is not to be published.
    e.Estado = banderas.contains('A', Qt::CaseInsensitive) ? QString() : campo(192);
    e.Clase = campo(182);
    e.Emision = Fecha(campo(195));
    e.Caduca = Fecha(campo(196));
    e.UltCambio = Fecha(campo(197));
    e.Longitud = campo(201);
    e.Latitud = campo(200);
    const QString locator = campo(202);
    e.Locator = locator.isEmpty() ? LocatorDeCoordenadas(*e.Latitud, *e.Longitud).value_or(QString()) : locator;
    e.CodArea = campo(203);
    e.Condado = campo(198);
    e.ZonaHoraria = campo(199);
    e.FechaNacimiento = Fecha(campo(194));
    e.DXCC = QString();
    e.Pais = campo(209);
    e.IndicativoA = campo(204);
    e.ClaseA = campo(205);
    e.VanityCall = banderas.contains('V', Qt::CaseInsensitive);
    e.Comentario = QString();
    e.FaxNr = campo(212);
    e.eMail = campo(207);
    e.TranType = campo(206);
    e.LicId = campo(215);
    e.FRN = campo(217);
    e.VanityElig = modulo::TextoIdioma("VanityFlag" + campo(211));
    e.Telefono = campo(214);
    e.URL = campo(210);
    e.TenTen = campo(216);

    e.Managers = estacion::Estacion::ManagersQSL::Uno(campo(208));
    return e;
}

void BuscaBuck(Ventana& v, const QString& indicativo) {
    const QString path = ConBarraFinal(modulocb::Estado().DriveCD);
    QString registro(libcallbook::LongRegistroBuck, QChar(255));
    qint16 r = 0;
    if (libcallbook::LookupCallSign(path, indicativo, kLongitudBuck, registro, r) != libcallbook::Llamada::Hecha)
        return modulocb::MensajeLibreriaNoCargada();
    if (r == HAMCALL_NOT_FOUND) {
        const QString base = PasaAIndicativoBase(v, indicativo);
        if (!base.isEmpty() &&
            libcallbook::LookupCallSign(path, base, kLongitudBuck, registro, r) != libcallbook::Llamada::Hecha)
            return modulocb::MensajeLibreriaNoCargada();
    }
    if (r == HAMCALL_NOT_FOUND) v.Vacia();
    else if (r < 1) modulocb::MensajeErrorBuck(r);
    else v.Muestra(EstacionBuck(registro, r));
}

}  // namespace cd
