// The guard of the windows' event handlers: a failure is told (message and callbook
// trace line) and the window goes on; nothing is thrown back into the toolkit. An
// unscripted prompt still reaches the test that caused it.
#pragma once

#include "platform/db.h"
#include "platform/prompt.h"
#include "shared/modulo.h"

#include <exception>

namespace protegido {

inline void Informa(int numero, const QString& descripcion) {
    const QString texto = "Error" + modulo::NumeroEnTexto(numero) + " " + descripcion;
    modulo::TraceCallbook(texto);
    prompt::MsgBox(texto, prompt::OKOnly, prompt::Critical, "Warning !");
}

// True when the handler ran to its end.
template <typename F>
bool Protegido(F&& f) {
    try {
        f();
        return true;
    } catch (const prompt::UnscriptedPrompt&) {
        throw;
    } catch (const dao::DaoError& e) {
        Informa(e.Number, e.Description);
    } catch (const std::exception& e) {
        Informa(dao::ErrGeneric, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

}  // namespace protegido
