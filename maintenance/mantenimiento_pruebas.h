// Tests only: a look at the progress window each time it is redrawn.
#pragma once

#include "maintenance/mantenimiento.h"
#include "maintenance/wprogreso.h"

#include <functional>

namespace mantenimiento {

// Runs after each redraw of the progress window; nullptr: nothing.
void PonAlRefrescar(std::function<void(WProgreso&)> accion);

}  // namespace mantenimiento
