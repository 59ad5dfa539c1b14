// The guard of the windows' event handlers: a failure is told (message and callbook
// trace line) and the window goes on; the program's end is taken there (platform/fin.h);
// nothing is thrown back into the toolkit.
#pragma once

#include "platform/db.h"
#include "platform/fin.h"
#include "platform/prompt.h"
#include "shared/modulo.h"

#include <exception>

namespace protegido {

inline void Informa(int numero, const QString& descripcion) {
    const QString texto = "Error" + modulo::NumeroEnTexto(numero) + " " + descripcion;
    modulo::TraceCallbook(texto);
    prompt::MsgBox(texto, prompt::OKOnly, prompt::Critical, "Warning !");
}

// A step inside a handler: its failure is told, the program's end goes on up. True when
// it ran to its end.
template <typename F>
bool Informando(F&& f) {
    try {
        f();
        return true;
    } catch (const dao::DaoError& e) {
        Informa(e.Number, e.Description);
    } catch (const std::exception& e) {
        Informa(dao::ErrGeneric, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

// An event handler. True when it ran to its end.
template <typename F>
bool Protegido(F&& f) {
    bool completo = false;
    fin::Guarda([&] { completo = Informando(f); });
    return completo;
}

}  // namespace protegido
