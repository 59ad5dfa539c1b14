/*
 * Keeps every normal top-level window on the screens as it is shown. An application-wide event
 * filter catches each Show event and collects the available area of every screen. It passes the
 * window's frame rectangle to Ajusta, which returns the rectangle unchanged when all four corners
 * lie on some area. Otherwise Ajusta moves the rectangle into the area it overlaps most and
 * shrinks it to fit. The filter then moves the window, resizes it only when its size changed, and
 * never consumes the event.
 */
#include "platform/pantallas.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace pantallas {

namespace {

// False on an empty list, because any_of finds nothing.
bool EnAlguna(const QPoint& punto, const QList<QRect>& areas) {
    return std::any_of(areas.begin(), areas.end(), [&](const QRect& a) { return a.contains(punto); });
}

// Widened to 64 bits so a large width times height cannot overflow an int. An empty intersection
// counts 0, so an area that does not overlap loses to any area that does.
qint64 Superficie(const QRect& r) { return r.isEmpty() ? 0 : qint64(r.width()) * r.height(); }

class Vigia : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() != QEvent::Show) return false;
        auto* w = qobject_cast<QWidget*>(objeto);
        if (!w || !w->isWindow() || (w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
            return false;
        QList<QRect> areas;
        for (const QScreen* s : QGuiApplication::screens()) areas << s->availableGeometry();
        // Before it is first mapped the frame is not known yet: the frame is then the window.
        const QSize marco = w->frameGeometry().size();
        // The frame's extra size, which is zero before the window is first mapped.
        const QSize extra = marco - w->size();
        const QRect lugar(w->pos(), marco);
        const QRect nuevo = Ajusta(lugar, areas);
        if (nuevo == lugar) return false;
        w->move(nuevo.topLeft());
        // A resize takes the client size, so the frame's share is taken off. A 1000x700 fit with a
        // 2x30 frame becomes a resize to 998x670.
        if (nuevo.size() != marco) w->resize(nuevo.size() - extra);
        return false;
    }
};

}  // namespace

QRect Ajusta(const QRect& lugar, const QList<QRect>& areas) {
    if (areas.isEmpty() || lugar.isEmpty()) return lugar;
    // QRect's right() and bottom() are the last pixels inside, so each corner is tested as a pixel
    // of the window. The four corners may lie on different areas when a window spans two screens.
    if (EnAlguna(lugar.topLeft(), areas) && EnAlguna(lugar.topRight(), areas) && EnAlguna(lugar.bottomLeft(), areas) &&
        EnAlguna(lugar.bottomRight(), areas))
        return lugar;
    // max_element keeps the first of equal overlaps, so when nothing overlaps, every area scores 0
    // and the first area is taken.
    const QRect destino = *std::max_element(areas.begin(), areas.end(), [&](const QRect& a, const QRect& b) {
        return Superficie(a.intersected(lugar)) < Superficie(b.intersected(lugar));
    });
    // The size is bounded first, so the later moves cannot conflict. Take area 0,0 1920x1080 and a
    // 400x300 window at (1800,900): it is moved to (1520,780).
    QRect r(lugar.topLeft(), lugar.size().boundedTo(destino.size()));
    if (r.right() > destino.right()) r.moveRight(destino.right());
    if (r.bottom() > destino.bottom()) r.moveBottom(destino.bottom());
    if (r.left() < destino.left()) r.moveLeft(destino.left());
    if (r.top() < destino.top()) r.moveTop(destino.top());
    return r;
}

QObject* MantenVentanasEnPantalla() {
    // Without a QApplication there are no widgets to watch, and the result is null.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return nullptr;
    auto* vigia = new Vigia(app);
    app->installEventFilter(vigia);
    return vigia;
}

}  // namespace pantallas
