// Pexwin: the window is the program. Its Load brings everything up before it is first
// shown; a close request to it (or to its hidden application window) ends the program
// (platform/fin.h): main() returns the end's code.
//
// PEXWIN_SCREENSHOT=<file.png> saves a picture of the window and quits, without storing
// its place: once the first poll has run and the page it sent for (if any) is shown.
#include "spot/form1.h"
#include "spot/navegacion.h"

#include "platform/fin.h"
#include "platform/pantallas.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {

void Captura(Form1* ventana, const QString& fichero) {
    // A moment for the window manager to settle.
    QTimer::singleShot(300, ventana, [ventana, fichero] {
        if (!ventana->grab().save(fichero, "PNG"))
            std::fprintf(stderr, "Could not save the screenshot to %s\n", qPrintable(fichero));
        QCoreApplication::exit(0);
    });
}

}  // namespace

int main(int argc, char** argv) {
    // A reader or a peer gone early gives a failed write, not the end of the program.
    std::signal(SIGPIPE, SIG_IGN);
    // No application name of "Pexwin": the toolkit would give its own hidden X11 window
    // that title, and a program that closes Pexwin by its title would wait on a window
    // that never goes.
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    pantallas::MantenVentanasEnPantalla();

    Form1 ventana;
    try {
        ventana.Carga();
        fin::RelanzaSiTerminado();
    } catch (const fin::FinDelPrograma& f) {
        return f.Codigo;
    }

    const QString captura = qEnvironmentVariable("PEXWIN_SCREENSHOT");
    if (!captura.isEmpty()) {
        QObject::connect(
            &ventana, &Form1::SondeoHecho, &ventana,
            [&ventana, captura] {
                if (ventana.Navegador->EnCurso() == 0) {
                    Captura(&ventana, captura);
                    return;
                }
                QObject::connect(
                    &ventana, &Form1::PaginaMostrada, &ventana, [&ventana, captura] { Captura(&ventana, captura); },
                    Qt::SingleShotConnection);
            },
            Qt::SingleShotConnection);
    }

    ventana.show();
    const int codigo = app.exec();
    if (const fin::FinDelPrograma* f = fin::Tomado()) return f->Codigo;
    return codigo;
}
