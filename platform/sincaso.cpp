/*
 * Resolves paths name by name against directory listings, folding only ASCII letters, so accented
 * letters must match exactly. Resuelve splits the path on '/', keeps each name that exists as
 * written, and otherwise takes the case-insensitive match Entrada finds in the folder built so
 * far.
 */
#include "platform/sincaso.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

namespace sincaso {

namespace {

// Only A to Z fold; the bytes of multibyte UTF-8 names pass unchanged.
char Minuscula(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool Existe(const std::string& ruta) {
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link still counts as existing.
    return ::lstat(ruta.c_str(), &st) == 0;
}

// The entry of `carpeta` whose name equals `nombre` without regard to case; empty when none.
std::string Entrada(const std::string& carpeta, const std::string& nombre) {
    DIR* d = ::opendir(carpeta.empty() ? "." : carpeta.c_str());
    if (!d) return {};
    std::string elegida;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view n(e->d_name);
        if (n == "." || n == ".." || !Iguales(n, nombre)) continue;
        // Taking the smallest name in byte order makes the choice independent of readdir's order:
        // of "README" and "readme", "README" wins.
        if (elegida.empty() || n < elegida) elegida = n;
    }
    ::closedir(d);
    return elegida;
}

}  // namespace

bool Iguales(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Minuscula(a[i]) != Minuscula(b[i])) return false;
    return true;
}

std::string Resuelve(const std::string& ruta) {
    if (ruta.empty() || Existe(ruta)) return ruta;

    std::vector<std::string> nombres;
    std::size_t desde = 0;
    while (desde <= ruta.size()) {
        const std::size_t hasta = ruta.find('/', desde);
        const std::size_t fin = hasta == std::string::npos ? ruta.size() : hasta;
        // Empty pieces from "//" or from a leading or trailing '/' are dropped: "/a//b/" gives
        // {"a","b"}.
        if (fin > desde) nombres.emplace_back(ruta.substr(desde, fin - desde));
        if (hasta == std::string::npos) break;
        desde = hasta + 1;
    }

    // `actual` is the part found so far: "" (relative, the working folder) or ending in "/".
    std::string actual = ruta.front() == '/' ? "/" : "";
    for (std::size_t i = 0; i < nombres.size(); ++i) {
        const std::string& n = nombres[i];
        std::string tomado = n;
        if (n != "." && n != ".." && !Existe(actual + n)) {
            tomado = Entrada(actual, n);
            if (tomado.empty()) return ruta;
        }
        actual += tomado;
        if (i + 1 < nombres.size()) actual += '/';
    }
    // The loop puts '/' only between names, so a trailing slash of the input is restored here.
    if (ruta.back() == '/' && actual.back() != '/') actual += '/';
    return actual;
}

}  // namespace sincaso
