// Waiting on the window thread without freezing the window.
//
// While a wait runs on the thread of the application object:
// - the thread's event loop runs: windows repaint, timers fire, sockets are read;
// - the user's input waits: the window system's input stays queued, and input events
//   delivered meanwhile (posted or sent) are held and posted again, in their order,
//   when the outermost wait ends. So no click, key or close request can start anything
//   inside the wait;
// - the busy cursor is shown.
// Off the window thread there is no window to keep alive: Duerme simply blocks.
#pragma once

#include <QEventLoop>

namespace espera {

// On the thread of the application object.
bool EnHiloVentana();

// One wait on the window thread. Ejecuta serves the event loop as above until Termina is
// called, by whatever the loop serves meanwhile (a socket, a timer), or the program quits.
class Espera {
public:
    Espera() = default;
    Espera(const Espera&) = delete;
    Espera& operator=(const Espera&) = delete;
    // True when Termina ended it (at once when it came first), false when the program quit.
    // When the program ended meanwhile (platform/fin.h), its end is thrown again.
    bool Ejecuta();
    void Termina();

private:
    QEventLoop bucle_;
    bool terminada_ = false;
};

// Waits `ms` milliseconds.
void Duerme(int ms);

}  // namespace espera
