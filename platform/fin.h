// The program's end, as the old runtime's End statement ended it, without leaving the
// toolkit half way through an event.
//
// - An end of the program does its work first (stores the window place, closes the
//   workspaces, closes a running Pexwin...), then throws FinDelPrograma (Termina). It is
//   no std::exception, so no handler of failures takes it: it goes up to main(), or to
//   the guard of the event handler that was running (Guarda).
// - No exception may pass through the toolkit's event dispatch. The guard takes the end
//   before it gets there: it records it and tells every event loop to end
//   (QCoreApplication::exit with the end's code). Every loop of ours that was running
//   under that handler (a wait, a dialog, a message box) throws the recorded end again
//   as it returns (RelanzaSiTerminado), and so does a close request our code sent to a
//   window of its own: the code after it does not run either, up to the next guard and
//   at last to main(), which ends with the code.
// - Once an end is recorded no guarded handler runs, no message box is shown and the
//   command link serves nothing more: the program is ending.
#pragma once

namespace fin {

// What passes every handler of failures on its way up: the program's end, or a test
// stopped by its own double (a prompt its script did not foresee).
class Interrupcion {
public:
    virtual ~Interrupcion() = default;
};

// The program ends with exit code Codigo. Origen names the end that threw it
// ("SalirPrograma", "FinPrograma"...).
class FinDelPrograma : public Interrupcion {
public:
    FinDelPrograma(int codigo, const char* origen) : Codigo(codigo), Origen(origen) {}
    int Codigo;
    const char* Origen;
};

// Called by an end once its work is done.
[[noreturn]] void Termina(int codigo, const char* origen);

// The end a guard took, nullptr while the program is not ending.
const FinDelPrograma* Tomado();
inline bool Terminado() { return Tomado() != nullptr; }
// Records the end (the first one counts) and tells every event loop to end.
void Toma(const FinDelPrograma& fin);
// Throws the recorded end again, when there is one.
void RelanzaSiTerminado();

// Runs an event handler of ours: an end thrown in it is taken here (Toma) and goes no
// further. True when the handler ran to its end; false when it ended the program, or did
// not run because the program is ending.
template <class F>
bool Guarda(F&& manejador) {
    if (Terminado()) return false;
    try {
        manejador();
        return true;
    } catch (const FinDelPrograma& fin) {
        Toma(fin);
    }
    return false;
}

}  // namespace fin
