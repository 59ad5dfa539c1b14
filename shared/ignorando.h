// Steps of a program end whose failures are skipped, one by one.
#pragma once

#include "platform/prompt.h"

namespace modulo {

// Runs one step and skips its failure. A prompt a test did not script still fails the
// test instead of being taken for a failing step.
template <class F>
void Ignorando(F&& paso) {
    try {
        paso();
    } catch (const prompt::UnscriptedPrompt&) {
        throw;
    } catch (...) {
    }
}

}  // namespace modulo
