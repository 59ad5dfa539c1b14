// Tests only: what a test may change of the database engine.
#pragma once

#include "platform/db.h"

namespace dao {

// The next engine starts fail (3028) as if the library could not initialise, until false.
void InjectStartFailureForTest(bool fail);
// How long a write waits for another program's lock before 3260; databases opened
// afterwards take it (DBEngine::DefaultBusyWaitMs gives the engine's own back).
void SetBusyWaitForTest(int ms);

}  // namespace dao
