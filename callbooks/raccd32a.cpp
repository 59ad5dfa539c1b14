// libraccd32a.so: the Radio Amateur Call Book CD, a folder holding DATA/CALLBOOK.DAT.
#include "callbook_api.h"
#include "formato.h"

#include <cstring>
#include <mutex>

namespace {

std::mutex cerrojo;
cbformato::Lector lector;

// NoEsCallbook and OtroTipo both mean the wrong CD; the final return covers values outside the
// enum.
int16_t CodigoDe(cbformato::Fallo fallo) {
    using cbformato::Fallo;
    switch (fallo) {
    case Fallo::Ninguno: return RACCD_OK;
    case Fallo::CarpetaNoExiste: return RACCD_PATH_NOT_FOUND;
    case Fallo::FicheroNoExiste: return RACCD_FILE_NOT_FOUND;
    case Fallo::AccesoDenegado: return RACCD_ACCESS_DENIED;
    case Fallo::ErrorLectura: return RACCD_READ_ERROR;
    case Fallo::NoEsCallbook:
    case Fallo::OtroTipo: return RACCD_WRONG_CD;
    case Fallo::OtraVersion:
    case Fallo::Incoherente: return RACCD_STRANGE;
    }
    return RACCD_STRANGE;
}

cbformato::Fallo Abre(const char* path) {
    // A null or empty path reports a missing folder, as no file can be named.
    if (!path || !*path) return cbformato::Fallo::CarpetaNoExiste;
    return lector.Abre(cbformato::ConBarra(path) + "DATA/CALLBOOK.DAT", cbformato::kTipoArcb);
}

// The callbook holds plain callsigns only: letters and digits.
bool EsIndicativoSimple(const char* indicativo) {
    // Accepts 1 to 16 ASCII letters or digits, so "EA4/K1ABC" is rejected before any lookup.
    const std::size_t n = std::strlen(indicativo);
    if (n == 0 || n > cbformato::kLongClave) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = indicativo[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

}  // namespace

extern "C" {

void sCheckDatabaseFormat(const char* path, int16_t* format, int16_t* error) {
    std::lock_guard<std::mutex> guarda(cerrojo);
    const cbformato::Fallo fallo = Abre(path);
    // format is 1 only for a file of another version, and error is then 0; otherwise format is 0
    // and error carries the mapped failure, RACCD_OK on success.
    const bool otraVersion = fallo == cbformato::Fallo::OtraVersion;
    if (format) *format = otraVersion ? 1 : 0;
    if (error) *error = otraVersion ? 0 : CodigoDe(fallo);
}

void sGetCallInfo(const char* path, const char* callsign, char* record, int16_t* status) {
    // Argument checks come before the lock; with no status there is nowhere to report, so nothing
    // happens.
    if (!status) return;
    if (!callsign || !record) {
        *status = RACCD_INTERNAL_ERROR;
        return;
    }
    std::lock_guard<std::mutex> guarda(cerrojo);
    cbformato::Fallo fallo = Abre(path);
    if (fallo != cbformato::Fallo::Ninguno) {
        *status = CodigoDe(fallo);
        return;
    }
    // Checked after opening, so a bad folder is reported before a bad callsign.
    if (!EsIndicativoSimple(callsign)) {
        *status = RACCD_DECODE_ERROR;
        return;
    }
    bool encontrado = false;
    std::uint32_t desplazamiento = 0, longitud = 0;
    fallo = lector.Busca(cbformato::Clave(callsign), encontrado, desplazamiento, longitud);
    if (fallo != cbformato::Fallo::Ninguno) {
        *status = CodigoDe(fallo);
        return;
    }
    if (!encontrado) {
        *status = RACCD_NOT_FOUND;
        return;
    }
    // A record too long for the buffer is cut; the record always ends with its 0.
    char copia[RACCD_RECORD_SIZE];
    const std::uint32_t n = longitud < RACCD_RECORD_SIZE - 1 ? longitud : RACCD_RECORD_SIZE - 1;
    // Reading into a local copy first leaves record unchanged when Lee fails.
    fallo = lector.Lee(desplazamiento, n, copia);
    if (fallo != cbformato::Fallo::Ninguno) {
        *status = CodigoDe(fallo);
        return;
    }
    copia[n] = '\0';
    std::memcpy(record, copia, n + 1);
    *status = RACCD_OK;
}

}  // extern "C"
