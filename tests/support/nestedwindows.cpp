// Test helper: client windows of the given titles placed the way a reparenting window
// manager such as KWin places them, two levels below the root: frame -> wrapper -> client.
// nestedwindows TITLE... — the frames and wrappers carry no title; each client carries
// WM_NAME, _NET_WM_NAME (UTF-8), WM_PROTOCOLS with WM_DELETE_WINDOW and the WM_STATE a
// window manager sets. Prints "ready" once every window exists and is mapped; on a close
// request sent to a client prints "closed TITLE" and destroys that client and its frame
// 200 ms later, so a sender that returns early is caught; a request sent to a frame or a
// wrapper prints "misdirected TITLE" and changes nothing. Ends when no client is left, when
// its standard input closes, or after a minute at most.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Reloj = std::chrono::steady_clock;

constexpr auto RetrasoCierre = std::chrono::milliseconds(200);
constexpr auto VidaMaxima = std::chrono::seconds(60);

struct Anidada {
    std::string titulo;
    Window marco = 0, envoltorio = 0, cliente = 0;
    bool cerrando = false;
    Reloj::time_point destruir{};
};

Window Crea(Display* dpy, Window padre, int x, int y, unsigned ancho, unsigned alto, unsigned long fondo) {
    XSetWindowAttributes a{};
    a.background_pixel = fondo;
    return XCreateWindow(dpy, padre, x, y, ancho, alto, 0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &a);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: nestedwindows TITLE...\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "nestedwindows: no display\n");
        return 1;
    }
    const Window raiz = DefaultRootWindow(dpy);
    const int pantalla = DefaultScreen(dpy);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    const Atom netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom protocolos = XInternAtom(dpy, "WM_PROTOCOLS", False);
    Atom borrar = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    const Atom wmState = XInternAtom(dpy, "WM_STATE", False);

    std::vector<Anidada> ventanas;
    for (int i = 1; i < argc; ++i) {
        Anidada v;
        v.titulo = argv[i];
        const int x = 20 + 30 * (i - 1);
        v.marco = Crea(dpy, raiz, x, x, 240, 120, BlackPixel(dpy, pantalla));
        v.envoltorio = Crea(dpy, v.marco, 4, 24, 232, 92, WhitePixel(dpy, pantalla));
        // The client starts as a root child and is reparented, as a window manager does.
        v.cliente = Crea(dpy, raiz, 0, 0, 232, 92, WhitePixel(dpy, pantalla));
        XStoreName(dpy, v.cliente, v.titulo.c_str());
        XChangeProperty(dpy, v.cliente, netWmName, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(v.titulo.data()), static_cast<int>(v.titulo.size()));
        XSetWMProtocols(dpy, v.cliente, &borrar, 1);
        XReparentWindow(dpy, v.cliente, v.envoltorio, 0, 0);
        const long estado[2] = {NormalState, 0};
        XChangeProperty(dpy, v.cliente, wmState, wmState, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(estado), 2);
        XMapWindow(dpy, v.cliente);
        XMapWindow(dpy, v.envoltorio);
        XMapWindow(dpy, v.marco);
        ventanas.push_back(v);
    }
    XSync(dpy, False);
    std::printf("ready\n");
    std::fflush(stdout);

    const Reloj::time_point fin = Reloj::now() + VidaMaxima;
    bool entradaAbierta = true;
    for (;;) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type != ClientMessage || ev.xclient.message_type != protocolos ||
                static_cast<Atom>(ev.xclient.data.l[0]) != borrar)
                continue;
            for (Anidada& v : ventanas) {
                if (ev.xclient.window == v.cliente) {
                    std::printf("closed %s\n", v.titulo.c_str());
                    if (!v.cerrando) {
                        v.cerrando = true;
                        v.destruir = Reloj::now() + RetrasoCierre;
                    }
                } else if (ev.xclient.window == v.marco || ev.xclient.window == v.envoltorio) {
                    std::printf("misdirected %s\n", v.titulo.c_str());
                }
            }
            std::fflush(stdout);
        }

        const Reloj::time_point ahora = Reloj::now();
        for (auto it = ventanas.begin(); it != ventanas.end();) {
            if (it->cerrando && ahora >= it->destruir) {
                XDestroyWindow(dpy, it->cliente);
                XDestroyWindow(dpy, it->marco);
                XSync(dpy, False);
                it = ventanas.erase(it);
            } else {
                ++it;
            }
        }
        if (ventanas.empty() || !entradaAbierta || ahora >= fin) break;

        pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (poll(fds, 2, 20) > 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
            char buf[256];
            if (read(STDIN_FILENO, buf, sizeof buf) <= 0) entradaAbierta = false;
        }
    }
    XCloseDisplay(dpy);
    return 0;
}
