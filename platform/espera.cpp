#include "platform/espera.h"

#include "platform/fin.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace espera {

namespace {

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

bool EnHiloVentana() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool Espera::Ejecuta() {
    if (terminada_) return true;
    {
        Retencion retencion;
        // Returns early only when the program quits (every event loop is told to end).
        bucle_.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Ended meanwhile: what waited goes no further.
    if (!terminada_) fin::RelanzaSiTerminado();
    return terminada_;
}

void Espera::Termina() {
    terminada_ = true;
    bucle_.quit();
}

void Duerme(int ms) {
    if (!EnHiloVentana()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    Espera espera;
    QTimer fin;
    fin.setSingleShot(true);
    fin.setTimerType(Qt::PreciseTimer);
    QObject::connect(&fin, &QTimer::timeout, [&espera] { espera.Termina(); });
    fin.start(ms);
    espera.Ejecuta();
}

}  // namespace espera
