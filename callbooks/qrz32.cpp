// libqrz32.so: the QRZ CD, a mount point holding CALLBK/CALLBK.DAT. Its records are
// lists of numbered fields; the library keeps the found one and hands out a field at a
// time, as its callers expect.
#include "callbook_api.h"
#include "formato.h"
#include "platform/sincaso.h"

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

namespace {

// A record longer than this is read only this far; the fields past it are lost.
constexpr std::uint32_t kMaxRegistro = 65535;

std::mutex cerrojo;
cbformato::Lector lector;
bool listo = false;
std::string actual;  // the current record, empty when none

// Someone updating the callbook holds its lock file exclusively.
bool EnUso(const std::string& carpeta) {
    const int fd = ::open(sincaso::Resuelve(carpeta + "CALLBK/UPDATE.LCK").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool enUso = false;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) enUso = errno == EWOULDBLOCK;
    else ::flock(fd, LOCK_UN);
    ::close(fd);
    return enUso;
}

bool LeeRegistro(const char* indicativo, std::string& registro) {
    if (!listo || !indicativo) return false;
    bool encontrado = false;
    std::uint32_t desplazamiento = 0, longitud = 0;
    if (lector.Busca(cbformato::Clave(indicativo), encontrado, desplazamiento, longitud) !=
            cbformato::Fallo::Ninguno ||
        !encontrado)
        return false;
    registro.resize(longitud < kMaxRegistro ? longitud : kMaxRegistro);
    return lector.Lee(desplazamiento, std::uint32_t(registro.size()), registro.data()) ==
           cbformato::Fallo::Ninguno;
}

// Field by number: 16-bit number, 16-bit length, the text. A field that claims more bytes
// than the record has ends the walk.
bool Campo(std::string_view registro, int numero, std::string_view& texto) {
    std::size_t en = 0;
    while (registro.size() - en >= 4) {
        const int n = std::uint8_t(registro[en]) | (std::uint8_t(registro[en + 1]) << 8);
        const std::size_t lon = std::uint8_t(registro[en + 2]) | (std::uint8_t(registro[en + 3]) << 8);
        en += 4;
        if (lon > registro.size() - en) return false;
        if (n == numero) {
            texto = registro.substr(en, lon);
            return true;
        }
        en += lon;
    }
    return false;
}

// Copies at most limite - 1 bytes and a 0; returns the bytes copied.
std::size_t Copia(std::string_view texto, char* destino, std::size_t limite) {
    const std::size_t n = texto.size() < limite - 1 ? texto.size() : limite - 1;
    if (n > 0) std::memcpy(destino, texto.data(), n);
    destino[n] = '\0';
    return n;
}

}  // namespace

extern "C" {

int16_t QRZInit(const char* drive) {
    std::lock_guard<std::mutex> guarda(cerrojo);
    actual.clear();
    listo = false;
    if (!drive || !*drive) return 0;
    const std::string carpeta = cbformato::ConBarra(drive);
    if (EnUso(carpeta)) return -1;
    listo = lector.Abre(carpeta + "CALLBK/CALLBK.DAT", cbformato::kTipoQrz) == cbformato::Fallo::Ninguno;
    return listo ? 1 : 0;
}

int16_t QRZSearch(int16_t kind, const char* callsign, const char*, const char*, char* buffer,
                  int16_t max) {
    std::lock_guard<std::mutex> guarda(cerrojo);
    actual.clear();
    if (kind != 1 || max < 1 || !callsign) return 0;
    std::string registro;
    if (!LeeRegistro(callsign, registro)) return 0;
    actual = std::move(registro);
    if (buffer) {
        std::string_view indicativo;
        const std::string clave = cbformato::Clave(callsign);
        Copia(Campo(actual, 0, indicativo) ? indicativo : std::string_view(clave), buffer,
              QRZ_BUFFER_SIZE);
    }
    return 1;
}

void QRZField(int16_t field, char* buffer, int16_t* length) {
    std::lock_guard<std::mutex> guarda(cerrojo);
    std::string_view texto;
    if (!Campo(actual, field, texto)) texto = {};
    std::size_t n = 0;
    if (buffer) n = Copia(texto, buffer, QRZ_BUFFER_SIZE);
    if (length) *length = int16_t(n);
}

int32_t QRZGetEmail(const char* callsign, char* buffer, int16_t size) {
    std::lock_guard<std::mutex> guarda(cerrojo);
    if (!buffer || size < 1) return 0;
    std::string registro;
    std::string_view direccion;
    if (!LeeRegistro(callsign, registro) || !Campo(registro, QRZ_FIELD_EMAIL_ADDRESS, direccion) ||
        direccion.empty())
        return 0;
    return int32_t(Copia(direccion, buffer, std::size_t(size))) + 1;
}

}  // extern "C"
