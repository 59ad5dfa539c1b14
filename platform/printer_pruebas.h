// Tests only: the printer as a test needs it.
#pragma once

#include "platform/printer.h"

namespace printer {

// The printer refuses this paper size (0: refuses none).
void RefusePaperSize(int code);
// The system has no default printer, whatever CUPS says.
void HideSystemPrinter(bool hidden);
// The next ThePrinter() is a new object with the device's own settings; the two above
// are undone.
void ResetPrinter();

}  // namespace printer
