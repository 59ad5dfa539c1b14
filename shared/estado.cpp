#include "shared/modulo.h"

#include <QCoreApplication>

#include <cstdlib>

namespace modulo {

namespace {
EstadoModulo& Unico() {
    static EstadoModulo estado;
    return estado;
}
GanchoFin& Gancho() {
    static GanchoFin gancho;
    return gancho;
}
}  // namespace

EstadoModulo& Estado() { return Unico(); }

void ReiniciaEstado() {
    EstadoModulo& e = Unico();
    for (dao::Workspace* ws : {&e.WRKConfig, &e.WRKTablas, &e.WRKLog, &e.WRKDirecc}) ws->Close();
    e.dbIdioma.Close();
    e = EstadoModulo();
}

void PonGanchoFin(GanchoFin gancho) { Gancho() = std::move(gancho); }

void FinPrograma() {
    if (Gancho()) {
        Gancho()("FinPrograma");
        return;
    }
    EstadoModulo& e = Estado();
    for (dao::Workspace* ws : {&e.WRKConfig, &e.WRKTablas, &e.WRKLog, &e.WRKDirecc}) {
        try {
            ws->Close();
        } catch (...) {
        }
    }
    std::exit(0);
}

void TerminaYa(int codigo) {
    if (Gancho()) Gancho()("TerminaYa");
    std::exit(codigo);
}

}  // namespace modulo
