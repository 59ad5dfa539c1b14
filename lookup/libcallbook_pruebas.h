// Tests only: a callbook library looked for under another file name.
#pragma once

#include "lookup/libcallbook.h"

namespace libcallbook {

// From its next load (ReiniciaEstado gives every library its own name back).
void PonNombre(Libreria libreria, const QString& nombre);

}  // namespace libcallbook
