// Waiting on the window thread without freezing the window.
//
// While a wait runs on the thread of the application object:
// - the thread's event loop runs: windows repaint, timers fire, sockets are read;
// - the user's input waits: the window system's input stays queued, and input events
//   delivered meanwhile (posted or sent) are held and posted again, in their order,
//   when the outermost wait ends. So no click, key or close request can start anything
//   inside the wait;
// - the busy cursor is shown.
// On any other thread a wait simply blocks, as a plain call would.
#pragma once

#include <functional>

namespace espera {

// Runs `trabajo` and returns when it has ended. On the window thread it runs on a thread
// of its own while the window waits as above; `aborta` (called from the window thread)
// must make it end soon: it is called when the program quits during the wait.
void Trabajo(const std::function<void()>& trabajo, const std::function<void()>& aborta);

// Waits `ms` milliseconds.
void Duerme(int ms);

}  // namespace espera
