#include "lookup/compactar.h"

namespace {
GanchoCompactar& Gancho() {
    static GanchoCompactar gancho;
    return gancho;
}
}  // namespace

void PonGanchoCompactar(GanchoCompactar gancho) { Gancho() = std::move(gancho); }

void CompactarLaBD() {
    if (Gancho()) {
        Gancho()();
        return;
    }
    // The repair and compaction of the databases comes with the maintenance; until then
    // a retry simply runs the failed step again.
}
