// Opening a file, web address or mailto: target with the desktop's opener (xdg-open).
#pragma once

#include <QString>

#include <functional>

namespace shell {

// Told why a target could not be opened, in the opener's own words (its last line on
// stderr, of its last 4 KiB at most, or its exit status when it said nothing).
using AlFallar = std::function<void(const QString& motivo)>;

// The target names a file (a path), not a web or mailto: address.
bool EsFichero(const QString& target);

// Hands the target to the desktop's opener: a web or mailto: address as it stands,
// anything else as a file path (made absolute). False when the opener could not be
// started (alFallar is told at once). The opener works on: when it ends reporting a
// failure, alFallar is told later, from the event loop, under the end's guard
// (platform/fin.h).
bool ShellExecuteOpen(const QString& target, AlFallar alFallar = {});

}  // namespace shell
