// What a window shows, as its widgets' state tells it: two equal aspects of one window
// paint the same pixels.
//
// The aspect walks the window's widgets (not the windows it owns): for each one its
// place, whether it shows, is enabled, has the focus, is under the mouse, is pressed or
// checked, and for those that carry text or values, what they show (a box's text, cursor
// and selection, a label's text and picture, a grid's cells, a slider's value, a menu
// bar's items). A hidden widget counts only as hidden: neither it nor what it holds is
// painted. A rich-text view counts by its document's revision, so any edit of it counts
// as a change.
//
// What it does not tell (a text cursor's blink, colours, style, the screen's pixel ratio)
// is for its user to watch through the window's own events.
#pragma once

#include <QString>

#include <array>
#include <vector>

class QObject;
class QWidget;

namespace aspecto {

struct Trazo {
    const QObject* objeto = nullptr;
    quint32 estado = 0;
    std::array<qint64, 4> valores {};  // place, size, and two of what it shows
    QString texto;
    bool operator==(const Trazo&) const = default;
};

using Aspecto = std::vector<Trazo>;

Aspecto De(const QWidget& ventana);

}  // namespace aspecto
