// Where the program lives and keeps its files, and the old unit of screen measures.
#pragma once

#include <QString>

namespace paths {

// The program folder: $DORUNA_DIR when set, else the folder of the running executable.
// No final "/". A relative $DORUNA_DIR is made absolute at the first call (the program's
// start) and stays so whatever the current folder becomes.
QString CarpetaPrograma();
// The user's own temporary folder, with its final "/": $XDG_RUNTIME_DIR, else "doruna"
// in $XDG_CACHE_HOME or ~/.cache, made for the user alone; never a shared folder such as
// /tmp, never the current folder. A folder that is a link, someone else's or open to
// others is never taken; empty when none can be had.
QString TempPath();
// A folder (not a link to one) of this user that no one else may enter.
bool SoloDelUsuario(const QString& carpeta);
// The existing path whose names match these without regard to letter case, or the path
// as given when there is none (see sincaso.h).
QString RutaSinCaso(const QString& ruta);
// Twips: 1440 to the inch; pixels through the screen's logical DPI (15 twips a pixel at 96 DPI).
int TwipsPerPixel();
int PixelsFromTwips(int twips);
int TwipsFromPixels(int pixels);

}  // namespace paths
