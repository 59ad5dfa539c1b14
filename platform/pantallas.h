// Windows kept on the screens there are: a place stored on a larger screen, or on a
// monitor no longer attached, would open a window out of reach.
#pragma once

#include <QList>
#include <QObject>
#include <QRect>

namespace pantallas {

// The place (the window with its frame) fitted to the screens' available areas: as it is
// when each of its corners lies on one of them; otherwise moved into the area it overlaps
// most (the first area when it overlaps none), and shrunk to that area where it is larger.
QRect Ajusta(const QRect& lugar, const QList<QRect>& areas);

// From now on every top-level window of the program, the main windows and every dialog
// and message box, is fitted as it is shown (a maximized, minimized or full-screen one is
// left to the window system). The watcher belongs to the application; deleting it ends this.
QObject* MantenVentanasEnPantalla();

}  // namespace pantallas
