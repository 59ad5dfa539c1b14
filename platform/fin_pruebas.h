// Tests only: the program's end forgotten, so that a test goes on, or the next one
// starts, as if none had come.
#pragma once

#include "platform/fin.h"

namespace fin {

// Drops the end a guard took, and leaves the event loops free to run again (the
// application's loop runs once, outside any other loop, as QCoreApplication::exit wants
// before a loop may start anew).
void Olvida();

}  // namespace fin
