// Paths taken as the old platform's file system took them: without regard to the letter
// case of a name. Linux names are case-sensitive, and a CD is often mounted with its
// names in lower case while the callbooks name their folders and files in upper case.
//
// Plain C++ without Qt: the callbook libraries compile it in as well.
#pragma once

#include <string>
#include <string_view>

namespace sincaso {

// True when the two names are equal once ASCII letters are folded to one case.
bool Iguales(std::string_view a, std::string_view b);

// The existing path that matches `ruta` name by name without regard to ASCII letter
// case. A path that exists as written is returned as it is; otherwise, for each name
// that is missing as written, the folder's entry of the same letters is taken (the
// first in byte order when several differ only in case). When no such path exists,
// `ruta` comes back unchanged, so that a failure names the path that was asked for.
// A final "/" is kept; "." and ".." are taken as they stand.
std::string Resuelve(const std::string& ruta);

}  // namespace sincaso
