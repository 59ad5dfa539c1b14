// A station of any source in the main window, in one order: the personal data and the
// location, the licence between them as the boxes stand, the address and the rest of the
// first tab, the QSL routes and the managers, then the biography download. Each box's
// change handling runs as it is written (the ZIP box's ZIP+4, the buttons and the print
// menu following their boxes). Parts left unset leave their controls as they are.
#pragma once

#include "lookup/estacion.h"

class WPrincipal;

namespace estacion {

void Muestra(WPrincipal& w, const Estacion& e);

}  // namespace estacion
