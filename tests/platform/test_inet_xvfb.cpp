// A request on the window thread against keys typed on a real X server: the window
// system's input waits in its queue until the request has ended.
#include "platform/inet.h"
#include "tests/support/testserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

// Last: Xlib's macros (KeyPress, None, ...) would rename what Qt declares.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// A key pressed and released on the X window, as the server delivers a typed one.
void Teclea(unsigned long ventana, KeySym simbolo) {
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XKeyEvent e{};
    e.display = d;
    e.window = ventana;
    e.root = DefaultRootWindow(d);
    e.time = CurrentTime;
    e.same_screen = True;
    e.keycode = XKeysymToKeycode(d, simbolo);
    for (int tipo : {KeyPress, KeyRelease}) {
        e.type = tipo;
        XSendEvent(d, ventana, True, tipo == KeyPress ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent*>(&e));
    }
    XFlush(d);
    XCloseDisplay(d);
}

bool EsperaHasta(const std::function<bool()>& condicion, int ms = 3000) {
    QElapsedTimer reloj;
    reloj.start();
    while (!condicion() && reloj.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condicion();
}

}  // namespace

TEST(InetXvfb, KeysTypedWhileARequestWaitsOnTheWindowThreadArriveWhenItHasEnded) {
    testsupport::TestServer servidor;
    testsupport::TestServer::TrustCa();
    servidor.Handle("/lento", [](const testsupport::LoggedRequest&) {
        testsupport::Reply r;
        r.body = "late";
        r.delayMs = 1000;
        return r;
    });
    QLineEdit caja;
    caja.show();
    caja.activateWindow();
    caja.setFocus();
    ASSERT_TRUE(EsperaHasta([&] { return QGuiApplication::focusWindow() == caja.windowHandle(); }));
    const unsigned long ventana = caja.winId();
    // Outside a request a typed key arrives: the way of typing works here.
    Teclea(ventana, XK_x);
    ASSERT_TRUE(EsperaHasta([&] { return caja.text() == "x"; })) << caja.text().toStdString();

    inet::Inet control;
    QTimer::singleShot(100, [&] { Teclea(ventana, XK_y); });
    EXPECT_EQ(control.OpenURL(servidor.BaseUrl() + "/lento"), "late");
    EXPECT_EQ(caja.text(), "x") << "a key reached the box while the request waited";
    EXPECT_TRUE(EsperaHasta([&] { return caja.text() == "xy"; })) << caja.text().toStdString();
    qunsetenv("DORUNA_CA_FILE");
}
