/*
 * One callbook state, built at first use and replaced whole by ReiniciaEstado.
 */
#include "lookup/modulocb.h"

namespace modulocb {

EstadoCB& Estado() {
    static EstadoCB estado;
    return estado;
}

void ReiniciaEstado() { Estado() = EstadoCB(); }

}  // namespace modulocb
