// Top-level windows of every program on the desktop, found and closed by title, the way
// the old platform's FindWindow / EnumWindows / GetWindowText / SendMessage(WM_CLOSE)
// offered them.
//
// Two kinds of window are seen:
// - this program's own top-level widgets, always (so it works on the offscreen platform
//   too). A widget counts while it has a native window: shown, hidden again, or given one
//   and never shown (a hidden application window). Closing it destroys that window, so a
//   closed widget is gone.
// - when DISPLAY is set, the X11 top-level windows of other programs, mapped or not,
//   titled by _NET_WM_NAME (UTF-8) or else WM_NAME: a root child that has a title or the
//   window manager's WM_STATE, or else the client windows of that kind found below it, up
//   to six levels down (a window manager's frame and wrapper hold the client two levels
//   down), or else the root child itself, untitled. Our own widgets' X windows are left
//   out there, as they are already listed as widgets.
// Qt must run on its xcb platform for other programs to see this program's windows.
// Windows that vanish while they are walked are simply skipped.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace windows {

// A top-level window: one of our own widgets, or an X11 window of any program.
struct Ventana {
    QPointer<QWidget> widget;
    unsigned long x11 = 0;  // X11 Window id when it is not ours

    bool EsPropia() const { return x11 == 0; }
    bool operator==(const Ventana& otra) const { return widget == otra.widget && x11 == otra.x11; }
};

// How long SendClose waits for another program's window to go, unless told otherwise.
inline constexpr int EsperaCierreMs = 10000;

// The first top-level window whose whole title is this text, without regard to case.
std::optional<Ventana> FindWindow(const QString& titulo);

// Every top-level window, our own widgets first, then the X11 ones from the top of the
// stacking order down; the list is taken before the first call. The callback returns
// false to stop.
void EnumWindows(const std::function<bool(const Ventana&)>& callback);

// The window's title cut to what a buffer of this many characters holds with its
// terminator (255 characters for 256); empty for a window that is gone.
QString GetWindowText(const Ventana& ventana, int caracteresBuffer = 256);

// Whether the window still counts as a top-level window (see above); an X11 window is
// there, mapped or not, until it is destroyed.
bool IsWindow(const Ventana& ventana);
// Whether it is there and shown (an X11 window: mapped).
bool IsWindowVisible(const Ventana& ventana);

// Asks the window to close and waits until it is gone. Our own widget: close(), which
// returns at once; a closeEvent that refuses leaves it there, one that ends the program
// (platform/fin.h) has its end thrown again here. Another program's window:
// a WM_DELETE_WINDOW client message, then up to timeoutMs for it to be destroyed, or
// unmapped when it was mapped. True when the window is gone.
bool SendClose(const Ventana& ventana, int timeoutMs = EsperaCierreMs);

}  // namespace windows
