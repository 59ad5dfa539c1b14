/*
 * Holds the module's state in one function-local static; resetting closes the log workspace before
 * replacing it.
 */
#include "spot/module1.h"

namespace module1 {

namespace {
EstadoModulo& Unico() {
    static EstadoModulo estado;
    return estado;
}
}  // namespace

EstadoModulo& Estado() { return Unico(); }

void ReiniciaEstado() {
    EstadoModulo& e = Unico();
    e.WRKLog.Close();
    e = EstadoModulo();
}

}  // namespace module1
