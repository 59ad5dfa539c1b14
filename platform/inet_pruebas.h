// Tests only: a control that seems busy.
#pragma once

#include "platform/inet.h"

namespace inet {

// The next `calls` requests of the controls (OpenURL, OpenURLBytes) fail with 35764 as
// if one were still running, and send nothing; 0 ends it.
void BusyForTest(int calls);

}  // namespace inet
