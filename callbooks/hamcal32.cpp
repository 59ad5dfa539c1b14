// libHAMCAL32.so: the HamCall CD, a HAM0 folder holding HAMCALL.DAT.
#include "callbook_api.h"
#include "formato.h"

#include <mutex>

namespace {

// One lock guards the shared Lector, so one call's Abre never interleaves with another's reads.
std::mutex cerrojo;
cbformato::Lector lector;

int16_t CodigoDe(cbformato::Fallo fallo) {
    using cbformato::Fallo;
    switch (fallo) {
    // Only an inconsistent file maps to the index error; every other failure, a missing file
    // included, reports the database as not found.
    case Fallo::Incoherente: return HAMCALL_INDEX_ERROR;
    default: return HAMCALL_DB_NOT_FOUND;
    }
}

}  // namespace

extern "C" {

int16_t LookupCallSign(const char* path, const char* callsign, int16_t length, char* buffer) {
    if (!callsign || !buffer || length < 1) return HAMCALL_BAD_ARGUMENT;
    if (!path || !*path) return HAMCALL_DB_NOT_FOUND;
    std::lock_guard<std::mutex> guarda(cerrojo);
    cbformato::Fallo fallo =
        lector.Abre(cbformato::ConBarra(path) + "HAMCALL.DAT", cbformato::kTipoHamcall);
    if (fallo != cbformato::Fallo::Ninguno) return CodigoDe(fallo);
    bool encontrado = false;
    std::uint32_t desplazamiento = 0, longitud = 0;
    fallo = lector.Busca(cbformato::Clave(callsign), encontrado, desplazamiento, longitud);
    if (fallo != cbformato::Fallo::Ninguno) return CodigoDe(fallo);
    // An empty record counts as not found.
    if (!encontrado || longitud == 0) return HAMCALL_NOT_FOUND;
    if (longitud > std::uint32_t(length)) return HAMCALL_INSUFFICIENT;
    fallo = lector.Lee(desplazamiento, longitud, buffer);
    if (fallo != cbformato::Fallo::Ninguno) return CodigoDe(fallo);
    // The 0 is added only when room remains; a record exactly length bytes long fills the buffer
    // without one.
    if (longitud < std::uint32_t(length)) buffer[longitud] = '\0';
    return int16_t(longitud);
}

}  // extern "C"
