// The database maintenance's entry, run when a start-up database step fails and the
// user chooses to retry. Tests install a hook that runs in its place.
#pragma once

#include <functional>

void CompactarLaBD();

using GanchoCompactar = std::function<void()>;
void PonGanchoCompactar(GanchoCompactar gancho);
