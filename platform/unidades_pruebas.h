// Tests only: the drives a test lays out.
#pragma once

#include "platform/unidades.h"

#include <functional>
#include <vector>

namespace unidades {

// A list of the test's own in place of the system's (nullptr gives the system's back).
void PonFuenteMontajes(std::function<std::vector<Unidad>()> fuente);

}  // namespace unidades
