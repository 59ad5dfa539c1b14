/*
 * Writes and reads the callbook file. Serializa lays out a 32-byte header (magic, version, kind
 * byte, entry count, index start, data start, data length), then one 24-byte index entry per
 * record holding a zero-padded 16-byte key, the record's data offset and its length, then the
 * records back to back; every integer is little-endian. Lector::Abre checks a file against that
 * layout and keeps it open; Busca binary-searches the index and Lee reads the record found, both
 * returning ErrorLectura until an Abre succeeds.
 */
#include "formato.h"

#include "platform/sincaso.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace cbformato {

namespace {

// Writes into bytes already present, low byte first; the caller must have sized s, e.g. 0x0102
// gives bytes 02 01.
void Pon16(std::string& s, std::size_t en, std::uint16_t v) {
    s[en] = char(v & 0xFF);
    s[en + 1] = char(v >> 8);
}

void Pon32(std::string& s, std::size_t en, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[en + i] = char((v >> (8 * i)) & 0xFF);
}

// Inverse of Pon16 and Pon32; bytes are taken as unsigned so a high byte does not sign-extend.
std::uint16_t Toma16(const char* p) {
    return std::uint16_t(std::uint8_t(p[0]) | (std::uint8_t(p[1]) << 8));
}

std::uint32_t Toma32(const char* p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | std::uint8_t(p[i]);
    return v;
}

// ENOENT and friends: the file is missing when its folder is there, else the folder is.
Fallo FalloDeErrno(int error, const std::string& fichero) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: {
        // For "/cd/DATA/CALLBOOK.DAT" the folder checked is "/cd/DATA/"; a bare name checks ".".
        const auto barra = fichero.find_last_of('/');
        const std::string carpeta = barra == std::string::npos ? "." : fichero.substr(0, barra + 1);
        struct stat st {};
        if (::stat(carpeta.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Fallo::FicheroNoExiste;
        return Fallo::CarpetaNoExiste;
    }
    case EACCES:
    case EPERM:
        return Fallo::AccesoDenegado;
    default:
        return Fallo::ErrorLectura;
    }
}

}  // namespace

// Only ASCII a-z change, e.g. "ea4bq" gives "EA4BQ"; an empty or over-16-byte callsign gives "",
// which callers treat as no key.
std::string Clave(std::string_view indicativo) {
    if (indicativo.empty() || indicativo.size() > kLongClave) return {};
    std::string clave(indicativo);
    for (char& c : clave)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return clave;
}

std::string Serializa(char tipo, std::vector<std::pair<std::string, std::string>> registros) {
    for (auto& [indicativo, registro] : registros) {
        std::string clave = Clave(indicativo);
        if (clave.empty()) throw std::invalid_argument("callsign without a key: '" + indicativo + "'");
        indicativo = std::move(clave);
    }
    // Busca's binary search depends on the index being in this order.
    std::sort(registros.begin(), registros.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // After sorting, a duplicate sits next to its twin; "k1abc" and "K1ABC" count as the same key.
    for (std::size_t i = 1; i < registros.size(); ++i)
        if (registros[i].first == registros[i - 1].first)
            throw std::invalid_argument("callsign twice: " + registros[i].first);

    std::uint64_t longDatos = 0;
    for (const auto& r : registros) longDatos += r.second.size();
    const std::uint64_t indice = kCabecera;
    const std::uint64_t datos = indice + std::uint64_t(registros.size()) * kEntrada;
    // Offsets and sizes are stored in 32 bits, so the whole file must fit: records of 100, 50 and
    // 0 bytes put the data at 32 + 3 × 24 = 104 and make a 254-byte file.
    if (datos + longDatos > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("callbook larger than 4 GiB");

    // Header and index start zero-filled, so key padding and unwritten header bytes stay zero.
    std::string s(std::size_t(datos), '\0');
    s.reserve(std::size_t(datos + longDatos));
    std::memcpy(s.data(), kMagia, sizeof kMagia);
    Pon16(s, 8, kVersion);
    s[10] = tipo;
    Pon32(s, 12, std::uint32_t(registros.size()));
    Pon32(s, 16, std::uint32_t(indice));
    Pon32(s, 20, std::uint32_t(datos));
    Pon32(s, 24, std::uint32_t(longDatos));
    // Offsets count from the data start: records of 100 and 50 bytes sit at 0 and 100.
    std::uint32_t desplazamiento = 0;
    for (std::size_t i = 0; i < registros.size(); ++i) {
        const std::size_t en = std::size_t(indice + i * kEntrada);
        std::memcpy(s.data() + en, registros[i].first.data(), registros[i].first.size());
        Pon32(s, en + kLongClave, desplazamiento);
        Pon32(s, en + kLongClave + 4, std::uint32_t(registros[i].second.size()));
        desplazamiento += std::uint32_t(registros[i].second.size());
    }
    for (const auto& r : registros) s += r.second;
    return s;
}

Lector::~Lector() { Cierra(); }

// Clearing ruta_ makes the next Abre's same-file test fail, so it reopens.
void Lector::Cierra() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ruta_.clear();
    indiceEnMemoria_.clear();
}

Fallo Lector::Abre(const std::string& pedido, char tipo) {
    // The names of a CD keep whatever case its file system gives them; a path that is
    // there as written is taken as it is, as Resuelve would take it.
    std::string fichero = pedido;
    struct stat st {};
    if (::stat(fichero.c_str(), &st) != 0) {
        fichero = sincaso::Resuelve(pedido);
        if (::stat(fichero.c_str(), &st) != 0) {
            // errno is saved before Cierra, whose close could change it.
            const int error = errno;
            Cierra();
            return FalloDeErrno(error, fichero);
        }
    }
    // Same path, device, inode, size and modification time: the open file and its index are reused
    // as they are.
    if (fd_ >= 0 && fichero == ruta_ && st.st_dev == dispositivo_ && st.st_ino == inodo_ &&
        st.st_size == tamano_ && st.st_mtim.tv_sec == modificado_.tv_sec &&
        st.st_mtim.tv_nsec == modificado_.tv_nsec)
        return Fallo::Ninguno;

    // Closing before any further check leaves the Lector closed after every failure below.
    Cierra();
    if (S_ISDIR(st.st_mode)) return Fallo::NoEsCallbook;
    const int fd = ::open(fichero.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FalloDeErrno(errno, fichero);
    // Sizes come from the opened descriptor, not the earlier stat, in case the path changed in
    // between.
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return Fallo::ErrorLectura;
    }
    fd_ = fd;
    tamano_ = st.st_size;

    char cab[kCabecera];
    // Checked in order: length and magic, then version, then kind, each with its own Fallo.
    if (std::uint64_t(tamano_) < kCabecera || !LeeEn(0, kCabecera, cab) ||
        std::memcmp(cab, kMagia, sizeof kMagia) != 0) {
        Cierra();
        return Fallo::NoEsCallbook;
    }
    if (Toma16(cab + 8) != kVersion) {
        Cierra();
        return Fallo::OtraVersion;
    }
    if (cab[10] != tipo) {
        Cierra();
        return Fallo::OtroTipo;
    }
    cuenta_ = Toma32(cab + 12);
    indice_ = Toma32(cab + 16);
    datos_ = Toma32(cab + 20);
    longDatos_ = Toma32(cab + 24);
    // Sums are made in 64 bits so 32-bit header values cannot wrap and pass the test.
    const std::uint64_t tamano = std::uint64_t(tamano_);
    if (indice_ < kCabecera || std::uint64_t(indice_) + std::uint64_t(cuenta_) * kEntrada > tamano ||
        std::uint64_t(datos_) + longDatos_ > tamano) {
        Cierra();
        return Fallo::Incoherente;
    }
    // The index is read once, here; a lookup then reads only its record. One too large
    // to hold is searched in the file.
    const std::uint64_t largo = std::uint64_t(cuenta_) * kEntrada;
    if (largo > 0 && largo <= kIndiceEnMemoria) {
        indiceEnMemoria_.resize(std::size_t(largo));
        // A failed read only clears the copy, so lookups fall back to the file.
        if (!LeeEn(indice_, std::size_t(largo), indiceEnMemoria_.data())) indiceEnMemoria_.clear();
    }
    ruta_ = fichero;
    dispositivo_ = st.st_dev;
    inodo_ = st.st_ino;
    modificado_ = st.st_mtim;
    return Fallo::Ninguno;
}

// Retries on EINTR and continues after short reads; a zero return, as when the file shrank, gives
// false.
bool Lector::LeeEn(std::uint64_t donde, std::size_t n, char* destino) const {
    while (n > 0) {
        const ssize_t leidos = ::pread(fd_, destino, n, off_t(donde));
        if (leidos < 0 && errno == EINTR) continue;
        if (leidos <= 0) return false;
        destino += leidos;
        donde += std::uint64_t(leidos);
        n -= std::size_t(leidos);
    }
    return true;
}

Fallo Lector::Busca(const std::string& clave, bool& encontrado, std::uint32_t& desplazamiento,
                    std::uint32_t& longitud) const {
    encontrado = false;
    if (fd_ < 0) return Fallo::ErrorLectura;
    if (clave.empty() || clave.size() > kLongClave) return Fallo::Ninguno;
    // Padded with zeros to 16 bytes to compare byte for byte with the index keys.
    char buscada[kLongClave] = {};
    std::memcpy(buscada, clave.data(), clave.size());

    std::uint32_t bajo = 0, alto = cuenta_;
    char leida[kEntrada];
    const bool enMemoria = !indiceEnMemoria_.empty();
    while (bajo < alto) {
        const std::uint32_t medio = bajo + (alto - bajo) / 2;
        const char* entrada = enMemoria ? indiceEnMemoria_.data() + std::size_t(medio) * kEntrada : leida;
        if (!enMemoria && !LeeEn(std::uint64_t(indice_) + std::uint64_t(medio) * kEntrada, kEntrada, leida))
            return Fallo::Incoherente;
        const int c = std::memcmp(entrada, buscada, kLongClave);
        if (c < 0) {
            bajo = medio + 1;
        } else if (c > 0) {
            alto = medio;
        } else {
            desplazamiento = Toma32(entrada + kLongClave);
            longitud = Toma32(entrada + kLongClave + 4);
            // An entry pointing past the data is Incoherente rather than found.
            if (std::uint64_t(desplazamiento) + longitud > longDatos_) return Fallo::Incoherente;
            encontrado = true;
            return Fallo::Ninguno;
        }
    }
    return Fallo::Ninguno;
}

Fallo Lector::Lee(std::uint32_t desplazamiento, std::uint32_t n, char* destino) const {
    if (fd_ < 0) return Fallo::ErrorLectura;
    // Offsets are relative to the data start and checked against its length before reading.
    if (std::uint64_t(desplazamiento) + n > longDatos_) return Fallo::Incoherente;
    return LeeEn(std::uint64_t(datos_) + desplazamiento, n, destino) ? Fallo::Ninguno
                                                                      : Fallo::Incoherente;
}

// A null folder counts as empty, and an empty one gets no slash.
std::string ConBarra(const char* carpeta) {
    std::string s = carpeta ? carpeta : "";
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
}

}  // namespace cbformato
