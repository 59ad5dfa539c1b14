#include "lookup/ritmo_pintado.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

RitmoPintado::RitmoPintado(QWidget* ventana) : QObject(ventana), ventana_(ventana) {
    finFotograma_.setSingleShot(true);
    connect(&finFotograma_, &QTimer::timeout, this, &RitmoPintado::Pinta);
    ventana_->installEventFilter(this);
}

bool RitmoPintado::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto != ventana_ || evento->type() != QEvent::UpdateRequest || pintando_) return false;
    const qint64 pasado = desdeUltima_.isValid() ? desdeUltima_.elapsed() : Fotograma;
    if (pasado < Fotograma) {
        // Held: Qt posts no other request until this one is served, and the frame's end
        // serves it.
        if (!finFotograma_.isActive()) finFotograma_.start(int(Fotograma - pasado));
        return true;
    }
    finFotograma_.stop();
    desdeUltima_.start();
    return false;
}

void RitmoPintado::Pinta() {
    pintando_ = true;
    QEvent peticion(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(ventana_, &peticion);
    pintando_ = false;
    desdeUltima_.start();
}

void RitmoPintado::PintaYa() {
    finFotograma_.stop();
    // A request still queued is served here rather than painting nothing later.
    pintando_ = true;
    QCoreApplication::sendPostedEvents(ventana_, QEvent::UpdateRequest);
    pintando_ = false;
    Pinta();
}
