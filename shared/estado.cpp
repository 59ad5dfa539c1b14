/*
 * Keeps one module-wide EstadoModulo, built on first use, and resets it by closing its workspaces
 * and language database before replacing it with a default one.
 */
#include "shared/modulo.h"

namespace modulo {

namespace {
EstadoModulo& Unico() {
    static EstadoModulo estado;
    return estado;
}
}  // namespace

EstadoModulo& Estado() { return Unico(); }

void ReiniciaEstado() {
    EstadoModulo& e = Unico();
    for (dao::Workspace* ws : {&e.WRKConfig, &e.WRKTablas, &e.WRKLog, &e.WRKDirecc}) ws->Close();
    e.dbIdioma.Close();
    e = EstadoModulo();
}

}  // namespace modulo
