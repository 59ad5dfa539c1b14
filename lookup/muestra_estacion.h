// A station of any source in the main window. Every source's parts are written in one
// order (the on-line answer's: the first tab's boxes with the licence's among them, the
// address after the fax, then the IOTA, the QSL routes, the managers and the biography
// download), each box's change handling running as it is written: the ZIP box's ZIP+4,
// the mail, web and map buttons and the print menu following their boxes. No event is
// served meanwhile, so nothing outside sees the boxes half written. Parts left unset
// leave their controls as they are.
#pragma once

#include "lookup/estacion.h"

class WPrincipal;

namespace estacion {

void Muestra(WPrincipal& w, const Estacion& e);

}  // namespace estacion
