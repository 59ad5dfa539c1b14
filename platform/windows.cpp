#include "platform/windows.h"

#include "platform/fin.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QThread>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

// Xlib last: its macros (None, Bool, Status...) would clash with Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace windows {

namespace {

// ---- our own widgets ---------------------------------------------------------------

bool HayWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// Shown, hidden after it was shown, or given a native window without being shown (a
// hidden application window): closing a widget destroys its native window.
bool CuentaComoVentana(const QWidget* w) {
    return w && w->isWindow() && (w->isVisible() || w->internalWinId() != 0);
}

std::vector<QWidget*> WidgetsPropios() {
    std::vector<QWidget*> lista;
    if (!HayWidgets()) return lista;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (CuentaComoVentana(w)) lista.push_back(w);
    return lista;
}

// The X windows of all our own widgets, shown or not: the counted ones are listed as
// widgets instead, and a closed one must not come back as an X window.
std::set<unsigned long> XDePropios() {
    std::set<unsigned long> ids;
    if (!HayWidgets() || QGuiApplication::platformName() != QLatin1String("xcb")) return ids;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->internalWinId() != 0) ids.insert(static_cast<unsigned long>(w->internalWinId()));
    return ids;
}

// ---- X11 -------------------------------------------------------------------------------

// Windows of other programs can vanish between two requests; their errors are dropped.
int IgnoraError(Display*, XErrorEvent*) { return 0; }

// A connection to the display named by DISPLAY, or none without it. Errors of our own
// requests go to IgnoraError while it lives; the previous handler (Qt's, if any) comes back.
class ConexionX {
public:
    explicit ConexionX(bool abrir = true) {
        if (!abrir || qEnvironmentVariableIsEmpty("DISPLAY")) return;
        dpy_ = XOpenDisplay(nullptr);
        if (dpy_) anterior_ = XSetErrorHandler(IgnoraError);
    }
    ~ConexionX() {
        if (!dpy_) return;
        XSync(dpy_, False);
        XSetErrorHandler(anterior_);
        XCloseDisplay(dpy_);
    }
    ConexionX(const ConexionX&) = delete;
    ConexionX& operator=(const ConexionX&) = delete;

    Display* dpy() const { return dpy_; }
    Atom atomo(const char* nombre) const { return XInternAtom(dpy_, nombre, False); }

private:
    Display* dpy_ = nullptr;
    XErrorHandler anterior_ = nullptr;
};

std::optional<QString> TextoDePropiedad(const ConexionX& x, Window w, Atom propiedad, Atom utf8) {
    Atom tipo = 0;
    int formato = 0;
    unsigned long n = 0, resto = 0;
    unsigned char* datos = nullptr;
    if (XGetWindowProperty(x.dpy(), w, propiedad, 0, 4096, False, AnyPropertyType, &tipo, &formato, &n, &resto,
                           &datos) != Success)
        return std::nullopt;
    std::optional<QString> texto;
    if (datos && tipo != 0 && formato == 8) {
        const QByteArray bytes(reinterpret_cast<const char*>(datos), static_cast<int>(n));
        if (tipo == utf8) {
            texto = QString::fromUtf8(bytes);
        } else if (tipo == XA_STRING) {
            texto = QString::fromLatin1(bytes);
        } else {
            // COMPOUND_TEXT and the like: let Xlib convert.
            XTextProperty tp{datos, tipo, formato, n};
            char** lista = nullptr;
            int cuantas = 0;
            if (Xutf8TextPropertyToTextList(x.dpy(), &tp, &lista, &cuantas) >= Success && lista) {
                QString unido;
                for (int i = 0; i < cuantas; ++i) unido += QString::fromUtf8(lista[i]);
                texto = unido;
                XFreeStringList(lista);
            }
        }
    }
    if (datos) XFree(datos);
    return texto;
}

// The window's title: _NET_WM_NAME, else WM_NAME; nothing when it has neither (or is gone).
std::optional<QString> TituloX(const ConexionX& x, Window w) {
    const Atom utf8 = x.atomo("UTF8_STRING");
    if (auto t = TextoDePropiedad(x, w, x.atomo("_NET_WM_NAME"), utf8)) return t;
    return TextoDePropiedad(x, w, XA_WM_NAME, utf8);
}

// Children from the top of the stacking order down.
std::vector<Window> Hijas(const ConexionX& x, Window padre) {
    Window raiz = 0, suPadre = 0;
    Window* hijas = nullptr;
    unsigned int n = 0;
    std::vector<Window> lista;
    if (!XQueryTree(x.dpy(), padre, &raiz, &suPadre, &hijas, &n)) return lista;
    for (unsigned int i = n; i > 0; --i) lista.push_back(hijas[i - 1]);
    if (hijas) XFree(hijas);
    return lista;
}

// A program's own top-level window: it has a title, or the WM_STATE that a window
// manager puts on the windows it manages. A frame of the window manager has neither.
using MarcasCliente = std::array<Atom, 3>;

MarcasCliente Marcas(const ConexionX& x) { return {x.atomo("WM_STATE"), x.atomo("_NET_WM_NAME"), XA_WM_NAME}; }

bool EsCliente(const ConexionX& x, const MarcasCliente& marcas, Window w) {
    int n = 0;
    Atom* propiedades = XListProperties(x.dpy(), w, &n);
    if (!propiedades) return false;
    const bool es = std::any_of(propiedades, propiedades + n, [&](Atom a) {
        return std::find(marcas.begin(), marcas.end(), a) != marcas.end();
    });
    XFree(propiedades);
    return es;
}

// How deep below a root child the client windows are looked for: window managers put
// them two or three levels down (frame, wrapper, client).
constexpr int ProfundidadMaxima = 6;

// The top-level windows in the stacking order. A root child that is a client counts
// itself; any other (a window manager's frame) stands for the client windows found
// below it, level by level, or for itself, untitled, when there are none.
std::vector<Window> VentanasX(const ConexionX& x, const std::set<unsigned long>& propias) {
    std::vector<Window> lista;
    if (!x.dpy()) return lista;
    const MarcasCliente marcas = Marcas(x);
    for (Window w : Hijas(x, DefaultRootWindow(x.dpy()))) {
        if (propias.count(w)) continue;
        if (EsCliente(x, marcas, w)) {
            lista.push_back(w);
            continue;
        }
        bool hallada = false;
        std::vector<Window> nivel = Hijas(x, w);
        for (int profundidad = 1; profundidad <= ProfundidadMaxima && !nivel.empty(); ++profundidad) {
            std::vector<Window> siguiente;
            for (Window h : nivel) {
                if (propias.count(h)) {
                    hallada = true;
                } else if (EsCliente(x, marcas, h)) {
                    lista.push_back(h);
                    hallada = true;
                } else {
                    for (Window nieta : Hijas(x, h)) siguiente.push_back(nieta);
                }
            }
            nivel = std::move(siguiente);
        }
        if (!hallada) lista.push_back(w);
    }
    return lista;
}

std::optional<XWindowAttributes> Atributos(const ConexionX& x, Window w) {
    XWindowAttributes a{};
    if (!x.dpy() || !XGetWindowAttributes(x.dpy(), w, &a)) return std::nullopt;
    return a;
}

bool CierraX(Window w, int timeoutMs) {
    ConexionX x;
    const auto antes = Atributos(x, w);
    if (!antes) return true;
    const bool mapeada = antes->map_state != IsUnmapped;

    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = x.atomo("WM_PROTOCOLS");
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(x.atomo("WM_DELETE_WINDOW"));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(x.dpy(), w, False, NoEventMask, &ev);
    XFlush(x.dpy());

    const QDeadlineTimer plazo(timeoutMs);
    for (;;) {
        XSync(x.dpy(), False);
        const auto ahora = Atributos(x, w);
        if (!ahora) return true;                                  // destroyed
        if (mapeada && ahora->map_state == IsUnmapped) return true;  // withdrawn
        if (plazo.hasExpired()) return false;
        QThread::msleep(20);
    }
}

std::vector<Ventana> Lista(const ConexionX& x) {
    std::vector<Ventana> lista;
    for (QWidget* w : WidgetsPropios()) lista.push_back(Ventana{w, 0});
    for (Window w : VentanasX(x, XDePropios())) lista.push_back(Ventana{nullptr, w});
    return lista;
}

QString Titulo(const ConexionX& x, const Ventana& v) {
    if (v.EsPropia()) return CuentaComoVentana(v.widget) ? v.widget->windowTitle() : QString();
    return x.dpy() ? TituloX(x, v.x11).value_or(QString()) : QString();
}

}  // namespace

std::optional<Ventana> FindWindow(const QString& titulo) {
    ConexionX x;
    for (const Ventana& v : Lista(x))
        if (Titulo(x, v).compare(titulo, Qt::CaseInsensitive) == 0) return v;
    return std::nullopt;
}

void EnumWindows(const std::function<bool(const Ventana&)>& callback) {
    std::vector<Ventana> lista;
    {
        ConexionX x;
        lista = Lista(x);
    }
    for (const Ventana& v : lista)
        if (!callback(v)) return;
}

QString GetWindowText(const Ventana& ventana, int caracteresBuffer) {
    const ConexionX x(!ventana.EsPropia());
    return Titulo(x, ventana).left(std::max(0, caracteresBuffer - 1));
}

bool IsWindow(const Ventana& ventana) {
    if (ventana.EsPropia()) return CuentaComoVentana(ventana.widget);
    ConexionX x;
    return Atributos(x, ventana.x11).has_value();
}

bool IsWindowVisible(const Ventana& ventana) {
    if (ventana.EsPropia()) return ventana.widget && ventana.widget->isVisible();
    ConexionX x;
    const auto a = Atributos(x, ventana.x11);
    return a && a->map_state != IsUnmapped;
}

bool SendClose(const Ventana& ventana, int timeoutMs) {
    if (!ventana.EsPropia()) return CierraX(ventana.x11, timeoutMs);
    if (!CuentaComoVentana(ventana.widget)) return true;
    ventana.widget->close();
    // Its close ended the program: the sender goes no further.
    fin::RelanzaSiTerminado();
    return !CuentaComoVentana(ventana.widget);
}

}  // namespace windows
