// The language question that LeeIdioma asks while no language has been chosen.
#pragma once

#include <functional>

namespace modulo {

// Tests answer the question with a language number instead of a dialog.
void PonEleccionIdiomaParaPruebas(std::function<int()> eleccion);

}  // namespace modulo
