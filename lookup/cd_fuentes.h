// The three CD callbooks as the lookup asks them. Each source looks the callsign sent
// up in its library, retries once with the base callsign when a portable form is not
// found, decodes the record into a station and has the window show it. A status the
// library reports is shown and leaves the boxes as they are; a library that cannot be
// loaded is reported (MensajeLibreriaNoCargada) and nothing else happens. The lookup's
// frame (guard, busy label, end marker) is BuscaIndicativo's.
//
// The decoders are plain functions of a record: they read no window and no library.
#pragma once

#include "lookup/estacion.h"

#include <QString>

#include <functional>
#include <optional>

namespace cd {

// What a source does to the main window.
class Ventana {
public:
    virtual ~Ventana() = default;
    // The callsign box's text.
    virtual QString Indicativo() const = 0;
    // Writes the callsign box; its change empties the results.
    virtual void PonIndicativo(const QString& texto) = 0;
    virtual void Muestra(const estacion::Estacion& e) = 0;
    // Empties the results (LimpiaCampos).
    virtual void Vacia() = 0;
};

// The text without blanks at either end (other white space stays, as the old Trim had it).
QString SinBlancos(const QString& texto);
// The callsign sent to a library: the box text trimmed, lower-cased (RAC, QRZ CD) or
// upper-cased (HamCall), with slashed zeros turned back into "0".
QString IndicativoMinusculas(const QString& textoCaja);
QString IndicativoMayusculas(const QString& textoCaja);

// The Radio Amateur Call Book CD (libraccd32a), DriveCD holding DATA.
void BuscaArcb(Ventana& v, const QString& indicativo);
// The QRZ CD (libqrz32), DriveCD the mount point holding CALLBK.
void BuscaQrz(Ventana& v, const QString& indicativo);
// The HamCall CD (libHAMCAL32), DriveCD the HAM0 folder.
void BuscaBuck(Ventana& v, const QString& indicativo);

// ---- The decoders -----------------------------------------------------------------

// A RAC record (registros::ExtraeCampoArcb), fields as they stand. Its QSL managers are
// in the CD's manager file, to which field 18 points: Managers comes back set and empty.
estacion::Estacion EstacionArcb(const QString& registro);
// The fields of the QRZ CD's record found, each asked of `campo` once, in the order the
// library has always been asked for them. Only what comes before the e-mail address:
// the library gives that address by a call of its own, after these, and the source adds
// it and the parts that follow it.
estacion::Estacion EstacionQrz(const std::function<QString(qint16)>& campo);
// A HamCall record of `longitud` characters (registros::ExtraeCampoBuck).
estacion::Estacion EstacionBuck(const QString& registro, qint16 longitud);

// ---- Shared by the sources ----------------------------------------------------------

// The base-callsign retry's turn: when the callsign sent holds "/", its base callsign is
// written into the callsign box in capitals (whose change empties the results) and
// returned in the case the callsign was sent in; otherwise the empty text (no retry).
QString PasaAIndicativoBase(Ventana& v, const QString& indicativo);
// The parts only the HamCall CD has fields for (the FCC licence, telephone, web page,
// 10-10 number, vanity eligibility), empty: the other CDs empty their boxes.
void SinCamposHamcall(estacion::Estacion& e);
// The folder with its final "/".
QString ConBarraFinal(const QString& carpeta);
// A coordinate's number; 0 when the text is not one.
double Coordenada(const QString& texto);
// The locator of a CD's coordinates (longitudes positive to the west); none when both
// are 0, a text that is no number counting as 0.
std::optional<QString> LocatorDeCoordenadas(const QString& latitud, const QString& longitud);

}  // namespace cd
