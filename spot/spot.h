// One spot from the newest QSO of the log: when that QSO is due, the values the spot
// carries, the text the user confirms, the address of the request and the page shown
// when no answer of the service's can be.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace spot {

// The fields of the log that the poll reads, as the database gave them (a Null is a
// null QVariant).
struct RegistroLog {
    QVariant FechaHora, HoraFin, Estacion, Frecuencia, TipoPropa, Locator, Observacio, IndUsado, MiLocator,
        Completado, FrecDown, Modo;
};

// What the window's options and the settings add to a spot.
struct Opciones {
    bool Modo = false;      // CBMode ticked: the mode goes in front of the remark
    int Locators = 6;       // 0 OBLocator0, 4 OBLocator4, anything else OBLocator6
    QString IndDefecto;     // own callsign when the QSO names none
    QString LocDefecto;     // own locator when the QSO names none
    QString IndYoMismo;     // an own callsign sent as the marker instead
    QString Idioma;         // "S" or "E"
};

// The marker the request carries in place of IndYoMismo.
inline const QString MarcaYoMismo = QStringLiteral("YOMISMO@");

struct ValoresSpot {
    QString mycall, dxcall, freq, myloc, dxloc, prop, remark;
};

// A date field's value; nothing for a Null or a text that is no date.
std::optional<QDateTime> Fecha(const QVariant& campo);
// A text field's value; a Null is the empty text.
QString Texto(const QVariant& campo);

// Completed unless Completado begins with a capital "N" or is exactly "?".
bool Completado(const RegistroLog& r);
// Either time later than the moment; a Null or unreadable FechaHora makes the QSO no
// candidate at all, a Null HoraFin takes no part.
bool PosteriorA(const RegistroLog& r, const QDateTime& momento);
// The later of its two times: what the poll remembers once the QSO is handled.
QDateTime UltimaHora(const RegistroLog& r);

// The spot's values; nothing when the frequency it needs holds no number.
std::optional<ValoresSpot> Valores(const RegistroLog& r, const Opciones& o);
// "DX de ..." as the confirmation shows it.
QString TextoSpot(const ValoresSpot& v, int locators);
// "https://" + servidor + the path and the query, each value percent-encoded.
QString DireccionSpot(const QString& servidor, const ValoresSpot& v, int locators, const QString& idioma);

// The page shown in place of the service's answer, in the language of `idioma` ("S"
// Spanish, else English): the spot of `indicativo` was not sent and `motivo` says why,
// or the service's answer to it had nothing to show. The callsign (from the log) and
// the reason (the network's words) are shown as text, never read as markup.
QString PaginaFallo(const QString& indicativo, const QString& motivo, const QString& idioma);
QString PaginaVacia(const QString& indicativo, const QString& idioma);

}  // namespace spot
