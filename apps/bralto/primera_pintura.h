// Waits for a window's first paint, then runs an action once: Bralto's script switches
// act there, and the start-up benchmark's limit times itself the same way.
#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

class PrimeraPintura : public QObject {
public:
    PrimeraPintura(QWidget* ventana, std::function<void()> accion) : accion_(std::move(accion)) {
        ventana->installEventFilter(this);
    }
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() == QEvent::Paint && accion_) {
            objeto->removeEventFilter(this);
            // Queued, so the whole window has been painted when it runs.
            QTimer::singleShot(0, this, [this] { std::exchange(accion_, nullptr)(); });
        }
        return false;
    }

private:
    std::function<void()> accion_;
};
