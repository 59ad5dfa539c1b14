// Inside the printing dialogs: the stored print format read by position, the label
// types and the sheet arithmetic.
#pragma once

#include "printing/imprimir.h"

#include <QStringList>
#include <QVariant>

namespace formato {

// The line words of the stored field names, in line order.
extern const char* const PalabrasLinea[DialogoImpresion::NumLineas];
inline constexpr double TwipsPorMilimetro = 56.7;

// The own callsign, name and address lines and country (positions 0 to 5), then the
// eight attributes of each line (6 + 8 x line + attribute).
QStringList CamposFormato(const QString& prefijo);

// A stored value as a Boolean (0 false, anything else true; Null false), a whole
// number, or a number rounded to a whole one with halves to even.
bool ComoBooleano(const QVariant& v);
int RedondeaPar(double valor);

// The built-in label sheet of type 1, 2 or 3.
HojaTwips HojaTipo(int tipo);
// A sheet in millimetres to twips at 56.7 a millimetre.
HojaTwips EnTwips(const HojaMilimetros& hoja);
// Rows a sheet gives: all of them, or all but the last.
int FilasUsadas(const HojaTwips& hoja, bool ultimaLinea);
// Labels that fill a sheet.
int EtiquetasPorHoja(const HojaTwips& hoja, bool ultimaLinea);
// The first position from the box: a whole number from 1 to 9999, anything else 1.
int PrimeraPosicion(const QString& texto);

}  // namespace formato
