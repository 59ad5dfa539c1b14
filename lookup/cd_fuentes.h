// The three CD callbooks as the lookup asks them. Each source looks the callsign sent
// up in its library, retries once with the base callsign when a portable form is not
// found, and fills the main window's result boxes from the record. A status the
// library reports is shown and leaves the boxes as they are; a library that cannot be
// loaded is reported (MensajeLibreriaNoCargada) and nothing else happens. The lookup's
// frame (guard, busy label, end marker) is BuscaIndicativo's.
#pragma once

#include <QString>

class WPrincipal;

namespace cd {

// The text without blanks at either end (other white space stays, as the old Trim had it).
QString SinBlancos(const QString& texto);
// The callsign sent to a library: the box text trimmed, lower-cased (RAC, QRZ CD) or
// upper-cased (HamCall), with slashed zeros turned back into "0".
QString IndicativoMinusculas(const QString& textoCaja);
QString IndicativoMayusculas(const QString& textoCaja);

// The Radio Amateur Call Book CD (libraccd32a), DriveCD holding DATA.
void BuscaArcb(WPrincipal& w, const QString& indicativo);
// The QRZ CD (libqrz32), DriveCD the mount point holding CALLBK.
void BuscaQrz(WPrincipal& w, const QString& indicativo);
// The HamCall CD (libHAMCAL32), DriveCD the HAM0 folder.
void BuscaBuck(WPrincipal& w, const QString& indicativo);

// ---- Shared by the sources ----------------------------------------------------------

// The base-callsign retry's turn: when the callsign sent holds "/", its base callsign is
// written into TBIndicativo in capitals (whose Change empties the results) and returned
// in the case the callsign was sent in; otherwise the empty text (no retry).
QString PasaAIndicativoBase(WPrincipal& w, const QString& indicativo);
// The folder with its final "/".
QString ConBarraFinal(const QString& carpeta);
// A coordinate box's number; 0 when the text is not one.
double Coordenada(const QString& texto);

}  // namespace cd
