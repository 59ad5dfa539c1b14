// Tests only: what durable::Sincroniza calls in place of fsync, to see which files reach
// the disk and when, or to make it fail.
#pragma once

#include "platform/durable.h"

#include <functional>

namespace durable {

// An empty function puts fsync back.
void PonSincronizaDePrueba(std::function<int(int fd)> sincroniza);

// The call in place for as long as the object lives, whichever way the test ends.
class SincronizaDePrueba {
public:
    explicit SincronizaDePrueba(std::function<int(int fd)> sincroniza) { PonSincronizaDePrueba(std::move(sincroniza)); }
    ~SincronizaDePrueba() { PonSincronizaDePrueba({}); }
    SincronizaDePrueba(const SincronizaDePrueba&) = delete;
    SincronizaDePrueba& operator=(const SincronizaDePrueba&) = delete;
};

}  // namespace durable
