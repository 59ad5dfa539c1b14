#include "platform/espera.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace espera {

namespace {

bool EnHiloVentana() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool EsEntrada(QEvent::Type tipo) {
    switch (tipo) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    // The window's close button: the program would end with the wait still on the stack.
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// For the length of one wait: the busy cursor, and the user's input held back. A wait
// inside a wait holds its input again, so it all arrives after the outermost one.
class Retencion : public QObject {
public:
    Retencion() {
        QCoreApplication::instance()->installEventFilter(this);
        cursor_ = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
        if (cursor_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~Retencion() override {
        QCoreApplication::instance()->removeEventFilter(this);
        if (cursor_) QGuiApplication::restoreOverrideCursor();
        for (auto& [destino, evento] : retenidos_)
            if (destino) QCoreApplication::postEvent(destino, evento.release());
    }
    bool eventFilter(QObject* destino, QEvent* evento) override {
        if (!EsEntrada(evento->type())) return false;
        retenidos_.emplace_back(destino, std::unique_ptr<QEvent>(evento->clone()));
        return true;
    }

private:
    bool cursor_ = false;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> retenidos_;
};

}  // namespace

void Trabajo(const std::function<void()>& trabajo, const std::function<void()>& aborta) {
    if (!EnHiloVentana()) {
        trabajo();
        return;
    }
    QEventLoop bucle;
    std::atomic<bool> hecho{false};
    std::exception_ptr fallo;
    std::thread hilo([&] {
        try {
            trabajo();
        } catch (...) {
            fallo = std::current_exception();
        }
        hecho.store(true);
        QMetaObject::invokeMethod(&bucle, &QEventLoop::quit, Qt::QueuedConnection);
    });
    {
        // However this scope is left, the work is ended and awaited before its state goes.
        struct Fin {
            std::thread& hilo;
            const std::function<void()>& aborta;
            const std::atomic<bool>& hecho;
            ~Fin() {
                if (!hecho.load()) aborta();
                hilo.join();
            }
        } fin{hilo, aborta, hecho};
        Retencion retencion;
        // Returns early only when the program quits (every event loop is told to end).
        if (!hecho.load()) bucle.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (fallo) std::rethrow_exception(fallo);
}

void Duerme(int ms) {
    if (!EnHiloVentana()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    QEventLoop bucle;
    QTimer::singleShot(ms, Qt::PreciseTimer, &bucle, &QEventLoop::quit);
    Retencion retencion;
    bucle.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace espera
