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
// call). It may run inside a nested event loop too.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

class RitmoPintado : public QObject {
public:
    explicit RitmoPintado(QWidget* ventana);
    void PintaYa();

    // Milliseconds of a frame. A test seam.
    int Fotograma = 16;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void Pinta();

    QWidget* ventana_;
    QElapsedTimer desdeUltima_;  // since the last paint
    QTimer finFotograma_;        // running while a request is held
    bool pintando_ = false;
};
