// Test helper: a second program with top-level windows of the given titles.
// titledwindows TITLE... — a title written "hidden:TITLE" is a never-shown window with a
// native window (like a hidden application window). Prints "ready" once every shown
// window is mapped; on each close request prints "closed TITLE" and destroys that window
// 200 ms later, so a sender that returns early is caught. Ends when no window is left or
// its standard input closes.
#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <unistd.h>

#include <iostream>
#include <vector>

namespace {

constexpr int RetrasoCierreMs = 200;

class Ventana : public QWidget {
public:
    explicit Ventana(const QString& titulo) { setWindowTitle(titulo); }

protected:
    void closeEvent(QCloseEvent* ev) override {
        std::cout << "closed " << windowTitle().toStdString() << std::endl;
        ev->ignore();
        if (!cerrando_) {
            cerrando_ = true;
            QTimer::singleShot(RetrasoCierreMs, this, [this] { deleteLater(); });
        }
    }

private:
    bool cerrando_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    // Its windows are for other programs to find: always on the X server.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList titulos = app.arguments().mid(1);
    if (titulos.isEmpty()) {
        std::cerr << "usage: titledwindows TITLE... (hidden:TITLE for a never-shown window)" << std::endl;
        return 2;
    }

    int vivas = 0;
    std::vector<QPointer<Ventana>> mostradas;
    for (QString titulo : titulos) {
        const bool oculta = titulo.startsWith("hidden:");
        if (oculta) titulo = titulo.mid(7);
        auto* v = new Ventana(titulo);
        ++vivas;
        QObject::connect(v, &QObject::destroyed, &app, [&vivas] {
            if (--vivas == 0) QCoreApplication::exit(0);
        });
        if (oculta) {
            v->winId();
        } else {
            v->resize(200, 80);
            v->show();
            mostradas.push_back(v);
        }
    }

    QSocketNotifier entrada(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&entrada, &QSocketNotifier::activated, &app, [&entrada] {
        char buf[256];
        if (::read(STDIN_FILENO, buf, sizeof buf) <= 0) {
            entrada.setEnabled(false);
            QCoreApplication::exit(0);
        }
    });

    QTimer listo;
    QObject::connect(&listo, &QTimer::timeout, &app, [&] {
        for (const QPointer<Ventana>& v : mostradas)
            if (v && (!v->windowHandle() || !v->windowHandle()->isExposed())) return;
        listo.stop();
        std::cout << "ready" << std::endl;
    });
    listo.start(20);
    return app.exec();
}
