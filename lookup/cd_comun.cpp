/*
 * Helpers the three CD sources share: trimming and casing the callsign, the base-callsign retry,
 * emptying the HamCall-only parts, the folder path, and turning a CD's coordinates into a locator.
 */
#include "lookup/cd_fuentes.h"

#include "shared/modulo.h"

#include <stdexcept>

namespace cd {

// Only U+0020 is stripped, unlike QString::trimmed: " \tK1 " gives "\tK1", with i stopping at the
// tab and j stopping before the last blank.
QString SinBlancos(const QString& texto) {
    qsizetype i = 0, j = texto.size();
    while (i < j && texto[i] == u' ') ++i;
    while (j > i && texto[j - 1] == u' ') --j;
    return texto.mid(i, j - i);
}

QString IndicativoMinusculas(const QString& textoCaja) {
    return modulo::QuitaCeroBarrado(SinBlancos(textoCaja).toLower());
}

QString IndicativoMayusculas(const QString& textoCaja) {
    return modulo::QuitaCeroBarrado(SinBlancos(textoCaja).toUpper());
}

QString PasaAIndicativoBase(Ventana& v, const QString& indicativo) {
    if (!indicativo.contains('/')) return {};
    // Taken from the capitals so that the EH prefix is seen whatever case the library wants.
    const QString base = modulo::ExtraeSoloIndicativo(indicativo.toUpper());
    v.PonIndicativo(base);
    // A callsign sent all in lower case gets its base in lower case; any other keeps the capitals
    // the box now shows.
    return indicativo == indicativo.toLower() ? base.toLower() : base;
}

void SinCamposHamcall(estacion::Estacion& e) {
    for (estacion::Estacion::Texto* vacio :
         {&e.UltCambio, &e.TranType, &e.LicId, &e.FRN, &e.Telefono, &e.URL, &e.TenTen, &e.VanityElig})
        *vacio = QString();
}

QString ConBarraFinal(const QString& carpeta) { return carpeta.endsWith('/') ? carpeta : carpeta + "/"; }

double Coordenada(const QString& texto) {
    try {
        return modulo::ConvierteNumero(texto);
    } catch (const std::invalid_argument&) {
        return 0;
    }
}

std::optional<QString> LocatorDeCoordenadas(const QString& latitud, const QString& longitud) {
    const double lat = Coordenada(latitud);
    // Negated because the CDs count longitude positive to the west. Only both values being 0 means
    // no locator; a single 0 still yields one.
    const double lon = -Coordenada(longitud);
    if (lat == 0 && lon == 0) return std::nullopt;
    return modulo::LocatorDeCoordenadas(lat, lon);
}

}  // namespace cd
