// Steps of a program end whose failures are skipped, one by one.
#pragma once

#include <exception>

namespace modulo {

// Runs one step and skips its failure. The program's end goes on up (it is no failure).
template <class F>
void Ignorando(F&& paso) {
    try {
        paso();
    } catch (const std::exception&) {
    }
}

}  // namespace modulo
