/*
 * Sincroniza calls fsync unless a test has installed its own function, which then receives the
 * descriptor and answers instead.
 */
#include "platform/durable_pruebas.h"

#include <unistd.h>

namespace durable {

namespace {

std::function<int(int)>& DePrueba() {
    static std::function<int(int)> sincroniza;
    return sincroniza;
}

}  // namespace

int Sincroniza(int fd) { return DePrueba() ? DePrueba()(fd) : ::fsync(fd); }

void PonSincronizaDePrueba(std::function<int(int fd)> sincroniza) { DePrueba() = std::move(sincroniza); }

}  // namespace durable
