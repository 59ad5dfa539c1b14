// Paints a top-level window at most once per frame.
//
// Qt paints a window each time its event loop finds an update request. A lookup changes
// every result box, and the command link can run several lookups a frame: each would be
// painted, though the screen shows one frame of them. Here an update request that comes
// within a frame of the last paint is held, and the frame's end paints once whatever
// changed meanwhile. The first change after a quiet spell is painted at once, so typing
// and clicking feel as before.
//
// PintaYa paints what is pending now, held or not: for the one place that must be on the
// screen before the window thread blocks (the busy label before a callbook or network
// call). It may run inside a nested event loop too. When the screen already shows what
// the window would paint (lookups faster than frames: the last one's busy repaint showed
// the same label over the same emptied boxes), it paints nothing, and what is pending
// waits for the frame's end as any other change. What the screen shows is the window's
// aspect (lookup/aspecto.h) at its last paint; it is forgotten when Qt paints an exposed
// part of the window itself and when the window's colours or style change, which no
// aspect tells.
#pragma once

#include "lookup/aspecto.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>

class QWidget;
class QWindow;

class RitmoPintado : public QObject {
public:
    explicit RitmoPintado(QWidget* ventana);
    void PintaYa();

    // Milliseconds of a frame.
    static int Fotograma();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void Pinta();
    // Paints what Qt holds to paint, now.
    void Sirve();

    QWidget* ventana_;
    QPointer<QWindow> nativa_;   // the window's native window, once it has one
    QElapsedTimer desdeUltima_;  // since the last paint
    QTimer finFotograma_;        // running while a request is held
    bool pintando_ = false;
    std::optional<aspecto::Aspecto> enPantalla_;  // what the last paint showed, when known
};
