/*
 * Turns one log record into a spot. The date helpers decide whether a QSO is later than the last
 * one handled. Valores builds the values from the record and the options, and TextoSpot and
 * DireccionSpot both format those same values, trimming the locators alike. PaginaFallo and
 * PaginaVacia build pages through Aviso, with their outside text escaped.
 */
#include "spot/spot.h"

#include "spot/url_helper.h"

namespace spot {

namespace {

// The text or its first four characters, by the locator option.
QString Locator(const QString& locator, int locators) { return locators == 4 ? locator.left(4) : locator; }

// A heading and its lines, all already HTML.
QString Aviso(const QString& titulo, const QStringList& lineas) {
    // The title and the lines are inserted as given; the callers escape whatever comes from
    // outside.
    QString html = "<html><body><h3 style=\"color:#a00000\">" + titulo + "</h3>";
    for (const QString& l : lineas) html += "<p>" + l + "</p>";
    return html + "</body></html>";
}

}  // namespace

std::optional<QDateTime> Fecha(const QVariant& campo) {
    // Only a value the database gave as a QDateTime counts; a string yields nothing, even one that
    // reads as a date.
    if (campo.isNull() || campo.typeId() != QMetaType::QDateTime) return std::nullopt;
    const QDateTime d = campo.toDateTime();
    if (!d.isValid()) return std::nullopt;
    return d;
}

QString Texto(const QVariant& campo) { return campo.isNull() ? QString() : campo.toString(); }

bool Completado(const RegistroLog& r) {
    const QString c = Texto(r.Completado);
    return !(c.startsWith(u'N') || c == QLatin1String("?"));
}

bool PosteriorA(const RegistroLog& r, const QDateTime& momento) {
    const std::optional<QDateTime> inicio = Fecha(r.FechaHora);
    if (!inicio) return false;
    // With momento at 10:00, a start of 10:05 qualifies, and a start of 09:50 with an end of 10:05
    // qualifies by its end. A start of 09:50 with a Null end does not.
    if (*inicio > momento) return true;
    const std::optional<QDateTime> fin = Fecha(r.HoraFin);
    return fin && *fin > momento;
}

QDateTime UltimaHora(const RegistroLog& r) {
    const QDateTime inicio = Fecha(r.FechaHora).value_or(QDateTime());
    const std::optional<QDateTime> fin = Fecha(r.HoraFin);
    // An end of 10:12 after a start of 10:00 gives 10:12; an end that is Null or not later gives
    // the start.
    return fin && *fin > inicio ? *fin : inicio;
}

std::optional<ValoresSpot> Valores(const RegistroLog& r, const Opciones& o) {
    ValoresSpot v;
    v.mycall = Texto(r.IndUsado);
    if (v.mycall.isEmpty()) v.mycall = o.IndDefecto;
    // This is checked after the default is filled in, so a QSO without IndUsado also gets the
    // marker when IndDefecto equals IndYoMismo; the match is exact and case-sensitive.
    if (!o.IndYoMismo.isEmpty() && v.mycall == o.IndYoMismo) v.mycall = MarcaYoMismo;
    v.dxcall = Texto(r.Estacion);

    // The downlink when there is one; a text that is no number leaves the spot without
    // a frequency rather than falling back to the uplink.
    std::optional<double> mhz;
    const std::optional<double> bajada = url_helper::NumeroDeCampo(r.FrecDown);
    // A FrecDown that is Null, blank or 0 falls back to Frecuencia, and a readable non-zero
    // FrecDown is used. Text such as "abc" gives no spot.
    if (bajada && *bajada != 0)
        mhz = bajada;
    else if (!bajada && !Texto(r.FrecDown).trimmed().isEmpty())
        return std::nullopt;
    else
        mhz = url_helper::NumeroDeCampo(r.Frecuencia);
    if (!mhz) return std::nullopt;
    const std::optional<QString> freq = url_helper::TextoFrecuencia(*mhz);
    if (!freq) return std::nullopt;
    v.freq = *freq;

    v.myloc = Texto(r.MiLocator);
    if (v.myloc.isEmpty()) v.myloc = o.LocDefecto;
    v.dxloc = Texto(r.Locator);
    v.prop = Texto(r.TipoPropa);
    v.remark = Texto(r.Observacio);
    // The mode goes in front with a blank even when the remark is empty.
    if (o.Modo) v.remark = Texto(r.Modo) + " " + v.remark;
    return v;
}

QString TextoSpot(const ValoresSpot& v, int locators) {
    // Two blanks follow the station. With locators at 4, "IN52PE" and "FN31AB" around the
    // propagation become "IN52<TR>FN31".
    const QString cabeza = "DX de " + v.mycall + ": " + v.freq + " " + v.dxcall + "  ";
    if (locators == 0) return cabeza + v.remark;
    return cabeza + Locator(v.myloc, locators) + "<" + v.prop + ">" + Locator(v.dxloc, locators) + " " + v.remark;
}

QString DireccionSpot(const QString& servidor, const ValoresSpot& v, int locators, const QString& idioma) {
    using url_helper::CodificaValor;
    // servidor goes in unencoded. Only the remark uses CodificaURL, so its blanks become "+". fmto
    // is 6 without locators and 1 with them.
    return "https://" + servidor + "/sendspots/sendspot.php?mycall=" + CodificaValor(v.mycall) +
           "&dxcall=" + CodificaValor(v.dxcall) + "&freq=" + CodificaValor(v.freq) +
           "&myloc=" + CodificaValor(Locator(v.myloc, locators)) +
           "&dxloc=" + CodificaValor(Locator(v.dxloc, locators)) + "&prop=" + CodificaValor(v.prop) +
           "&remark=" + url_helper::CodificaURL(v.remark) + (locators == 0 ? "&fmto=6" : "&fmto=1") +
           "&src=pexwin&Lan=" + CodificaValor(idioma);
}

QString PaginaFallo(const QString& indicativo, const QString& motivo, const QString& idioma) {
    // Only exactly "S" gives Spanish; anything else, empty text included, gives English.
    const bool espanyol = idioma == QLatin1String("S");
    const QString i = indicativo.toHtmlEscaped();
    return Aviso(espanyol ? "No se ha podido enviar el DX-Spot de " + i : "The DX-Spot of " + i + " could not be sent",
                 {motivo.toHtmlEscaped(), espanyol ? QString::fromUtf8("Pexwin no volverá a enviarlo.")
                                                   : QStringLiteral("Pexwin will not send it again.")});
}

QString PaginaVacia(const QString& indicativo, const QString& idioma) {
    const bool espanyol = idioma == QLatin1String("S");
    const QString i = indicativo.toHtmlEscaped();
    return Aviso(espanyol ? QString::fromUtf8("El servicio de spots ha enviado una respuesta vacía al DX-Spot de ") + i
                          : "The spot service sent an empty answer to the DX-Spot of " + i,
                 {espanyol ? QString::fromUtf8("No se sabe si lo ha aceptado. Pexwin no volverá a enviarlo.")
                           : QStringLiteral("Whether it was accepted is not known. Pexwin will not send it again.")});
}

}  // namespace spot
