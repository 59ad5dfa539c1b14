// The one file format behind the three callbook libraries (see FORMAT.md): a header, an
// index of fixed entries sorted by callsign, and the records. Plain C++ without Qt, so
// the libraries stay free of it; the writer builds files through Serializa.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cbformato {

inline constexpr char kMagia[8] = {'B', 'R', 'C', 'A', 'L', 'L', 'B', 'K'};
inline constexpr std::uint16_t kVersion = 1;
inline constexpr char kTipoArcb = 'R';
inline constexpr char kTipoQrz = 'Q';
inline constexpr char kTipoHamcall = 'H';
inline constexpr std::size_t kCabecera = 32;
inline constexpr std::size_t kEntrada = 24;
inline constexpr std::size_t kLongClave = 16;
inline constexpr std::uint64_t kIndiceEnMemoria = 64u << 20;  // 2.8 million entries

// The index key of a callsign: ASCII letters upper-cased, every other byte as it is.
// Empty when the callsign is empty or longer than a key holds.
std::string Clave(std::string_view indicativo);

// The bytes of a whole callbook file of one kind from (callsign, record) pairs. Keys are
// made with Clave and sorted; throws std::invalid_argument for a callsign without a key
// or one that occurs twice, std::length_error when the file would pass 4 GiB.
std::string Serializa(char tipo, std::vector<std::pair<std::string, std::string>> registros);

enum class Fallo {
    Ninguno,
    CarpetaNoExiste,  // the folder that should hold the file is missing
    FicheroNoExiste,
    AccesoDenegado,
    ErrorLectura,
    NoEsCallbook,     // too short, or not our magic
    OtraVersion,
    OtroTipo,         // a callbook of another kind
    Incoherente,      // header, index or an entry point past the file
};

// Reads one callbook file with pread and bounds checks; never maps it, so a file that
// shrinks under it gives a failure, not a signal. Keeps the file open between calls and
// opens it again when it changed (other inode, size or time). The index is read into
// memory at each opening, up to kIndiceEnMemoria bytes of it; a larger one is searched
// in the file.
class Lector {
public:
    Lector() = default;
    Lector(const Lector&) = delete;
    Lector& operator=(const Lector&) = delete;
    ~Lector();

    // The file is found whatever the letter case of its names (sincaso::Resuelve).
    Fallo Abre(const std::string& fichero, char tipo);
    void Cierra();
    bool Abierto() const { return fd_ >= 0; }

    // Looks the key up. Ninguno with encontrado true: the record's place in the data.
    Fallo Busca(const std::string& clave, bool& encontrado, std::uint32_t& desplazamiento,
                std::uint32_t& longitud) const;
    // Reads n bytes of the data at desplazamiento into destino.
    Fallo Lee(std::uint32_t desplazamiento, std::uint32_t n, char* destino) const;

private:
    bool LeeEn(std::uint64_t donde, std::size_t n, char* destino) const;

    int fd_ = -1;
    std::string ruta_;
    dev_t dispositivo_ = 0;
    ino_t inodo_ = 0;
    off_t tamano_ = 0;
    timespec modificado_{};
    std::uint32_t cuenta_ = 0;
    std::uint32_t indice_ = 0;
    std::uint32_t datos_ = 0;
    std::uint32_t longDatos_ = 0;
    std::string indiceEnMemoria_;  // empty: search the file
};

// "folder" + "/" unless it already ends with one.
std::string ConBarra(const char* carpeta);

}  // namespace cbformato
