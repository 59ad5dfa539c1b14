// The main window as the source of the logging program's conversation: service "Bralto",
// topic "TBralto" (platform/dde.h).
//
// - Item names match whatever their case; commands are compared exactly.
// - Poke: only TBIndicativo, set through the box, so its Change runs and a text over the
//   box's length is cut as typing would cut it.
// - Request: any text box or label of the main window by its name, as
//   WPrincipal::TextoCaja reads it; any other name is refused.
// - Execute: WPrincipal::LinkExecute; "(EXIT)" ends the program before it answers.
// - While a lookup runs, requests are answered at once from the boxes as they are
//   (TBFinBusqueda reads "" until it ends); pokes and commands wait and run afterwards in
//   order (a lookup's message box runs a nested event loop, and a command run there could
//   start a lookup inside the lookup).
#pragma once

#include "platform/dde.h"

#include <QObject>
#include <QPointer>

class WPrincipal;

class EnlaceDDE : public QObject {
    Q_OBJECT
public:
    explicit EnlaceDDE(WPrincipal& ventana);
    ~EnlaceDDE() override;

    // Starts serving. A link that another running Bralto already serves is left to it:
    // this window then takes no commands, and the user is told so in a message once the
    // event loop runs (the window is up by then). Either failure is told on stderr and in
    // the trace; false then.
    bool Inicia();
    dde::Servidor& Servidor() { return servidor_; }

    // Held by every lookup of the window.
    class BusquedaEnCurso {
    public:
        explicit BusquedaEnCurso(WPrincipal& ventana);
        ~BusquedaEnCurso();
        BusquedaEnCurso(const BusquedaEnCurso&) = delete;
        BusquedaEnCurso& operator=(const BusquedaEnCurso&) = delete;

    private:
        WPrincipal& w_;
        QPointer<EnlaceDDE> enlace_;
    };

private:
    WPrincipal& w_;
    dde::Servidor servidor_;
};
