#include "lookup/ritmo_pintado_pruebas.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

// A frame's length other than the screen's, which tests set (lookup/ritmo_pintado_pruebas.h).
std::optional<int>& FotogramaDePrueba() {
    static std::optional<int> ms;
    return ms;
}

}  // namespace

void PonFotogramaDePrueba(std::optional<int> ms) { FotogramaDePrueba() = ms; }

int RitmoPintado::Fotograma() { return FotogramaDePrueba().value_or(16); }

RitmoPintado::RitmoPintado(QWidget* ventana) : QObject(ventana), ventana_(ventana) {
    finFotograma_.setSingleShot(true);
    connect(&finFotograma_, &QTimer::timeout, this, &RitmoPintado::Pinta);
    ventana_->installEventFilter(this);
}

bool RitmoPintado::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto != ventana_) {
        // Qt paints an exposed part of the window straight away, with what it holds then.
        if (objeto == nativa_ && evento->type() == QEvent::Expose) enPantalla_.reset();
        return false;
    }
    switch (evento->type()) {
    case QEvent::UpdateRequest:
        break;
    case QEvent::Show:
        // The native window, made at the first show (or made anew since).
        if (QWindow* nativa = ventana_->windowHandle(); nativa && nativa != nativa_) {
            nativa_ = nativa;
            nativa_->installEventFilter(this);
        }
        return false;
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        enPantalla_.reset();
        return false;
    default:
        return false;
    }
    if (pintando_) return false;
    const int fotograma = Fotograma();
    const qint64 pasado = desdeUltima_.isValid() ? desdeUltima_.elapsed() : fotograma;
    if (pasado < fotograma) {
        // Held: Qt posts no other request until this one is served, and the frame's end
        // serves it.
        if (!finFotograma_.isActive()) finFotograma_.start(int(fotograma - pasado));
        return true;
    }
    finFotograma_.stop();
    // Qt paints it right after this, as the window is now.
    desdeUltima_.start();
    enPantalla_ = aspecto::De(*ventana_);
    return false;
}

void RitmoPintado::Pinta() {
    Sirve();
    enPantalla_ = aspecto::De(*ventana_);
}

void RitmoPintado::PintaYa() {
    aspecto::Aspecto ahora = aspecto::De(*ventana_);
    if (enPantalla_ && *enPantalla_ == ahora) return;
    finFotograma_.stop();
    // A request still queued is served here rather than painting nothing later.
    pintando_ = true;
    QCoreApplication::sendPostedEvents(ventana_, QEvent::UpdateRequest);
    pintando_ = false;
    Sirve();
    // Painting changes nothing of it.
    enPantalla_ = std::move(ahora);
}

void RitmoPintado::Sirve() {
    pintando_ = true;
    QEvent peticion(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(ventana_, &peticion);
    pintando_ = false;
    desdeUltima_.start();
}
