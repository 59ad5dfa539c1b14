// Bralto: the main window is the program. Its Load brings everything up before it is
// first shown; its close ends the program (platform/fin.h): main() returns the end's code.
//
// Two switches for scripts, both acting at the window's first paint:
//   BRALTO_SCREENSHOT=<file.png>  saves a picture of the main window there and quits;
//   BRALTO_MIDE_ARRANQUE=<t>      prints "first paint after N ms" and quits. t is the
//                                 caller's steady-clock time in nanoseconds when it
//                                 started the process; any other value measures from main().
#include "apps/bralto/primera_pintura.h"
#include "lookup/enlace_dde.h"
#include "lookup/wprincipal.h"

#include "platform/fin.h"
#include "platform/pantallas.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>

using Reloj = std::chrono::steady_clock;

int main(int argc, char** argv) {
    const Reloj::time_point inicioMain = Reloj::now();
    // A logging program that stops reading our output, or a peer gone early, gives a
    // failed write, not the end of the program.
    std::signal(SIGPIPE, SIG_IGN);
    // No application name of "Bralto": Qt would give its hidden X11 leader window that
    // title, and the programs that look for Bralto's window by its title would find that.
    QApplication app(argc, argv);
    pantallas::MantenVentanasEnPantalla();

    WPrincipal ventana;
    // The start-up's end, or one a handler took while it ran, ends here.
    try {
        ventana.Carga();
        fin::RelanzaSiTerminado();
    } catch (const fin::FinDelPrograma& f) {
        return f.Codigo;
    }
    EnlaceDDE enlace(ventana);
    enlace.Inicia();

    std::unique_ptr<PrimeraPintura> vigia;
    const QString captura = qEnvironmentVariable("BRALTO_SCREENSHOT");
    const QString mide = qEnvironmentVariable("BRALTO_MIDE_ARRANQUE");
    if (!mide.isEmpty()) {
        bool esNumero = false;
        const qint64 desde = mide.toLongLong(&esNumero);
        const Reloj::time_point inicio = esNumero ? Reloj::time_point(std::chrono::nanoseconds(desde)) : inicioMain;
        vigia = std::make_unique<PrimeraPintura>(&ventana, [inicio] {
            const double ms = std::chrono::duration<double, std::milli>(Reloj::now() - inicio).count();
            std::printf("first paint after %.1f ms\n", ms);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    } else if (!captura.isEmpty()) {
        vigia = std::make_unique<PrimeraPintura>(&ventana, [&ventana, captura] {
            // A moment for the window manager and the toolbar to settle.
            QTimer::singleShot(300, &ventana, [&ventana, captura] {
                if (!ventana.grab().save(captura, "PNG"))
                    std::fprintf(stderr, "Could not save the screenshot to %s\n", qPrintable(captura));
                QCoreApplication::exit(0);
            });
        });
    }

    ventana.show();
    const int codigo = app.exec();
    // The loop ended for the program's end: its code.
    if (const fin::FinDelPrograma* f = fin::Tomado()) return f->Codigo;
    return codigo;
}
