// Tests only: the language question that LeeIdioma asks while no language has been
// chosen, answered with a language number instead of a dialog.
#pragma once

#include <functional>

namespace modulo {

// nullptr gives the dialog back.
void PonEleccionIdiomaParaPruebas(std::function<int()> eleccion);

}  // namespace modulo
