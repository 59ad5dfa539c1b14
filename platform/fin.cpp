/*
 * Holds the one recorded program end in a function-local optional: Termina throws it, Toma records
 * the first and exits every loop, RelanzaSiTerminado throws it again, and Olvida drops it for
 * tests.
 */
#include "platform/fin_pruebas.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <optional>

namespace fin {

namespace {

std::optional<FinDelPrograma>& Recogido() {
    static std::optional<FinDelPrograma> fin;
    return fin;
}

}  // namespace

void Termina(int codigo, const char* origen) { throw FinDelPrograma(codigo, origen); }

const FinDelPrograma* Tomado() { return Recogido() ? &*Recogido() : nullptr; }

void Toma(const FinDelPrograma& fin) {
    // A later end never replaces the first, so the exit code is always the first end's.
    if (!Recogido()) Recogido() = fin;
    if (QCoreApplication::instance()) QCoreApplication::exit(Recogido()->Codigo);
}

void RelanzaSiTerminado() {
    if (const FinDelPrograma* fin = Tomado()) throw *fin;
}

void Olvida() {
    if (!Recogido()) return;
    Recogido().reset();
    // Until the application's own loop runs, every loop begun after the exit ends at once.
    if (QCoreApplication::instance() && QThread::currentThread()->loopLevel() == 0) {
        // A zero-delay timer ends the loop on its first turn, with code 0.
        QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
}

}  // namespace fin
