// Tests only: the length of a frame of every window's paint rhythm.
#pragma once

#include "lookup/ritmo_pintado.h"

#include <optional>

// Milliseconds; nothing gives the screen's frame back.
void PonFotogramaDePrueba(std::optional<int> ms);
