// Bralto's start-up: from starting the process to the main window's first paint, on a
// demo program folder. Each iteration starts bin/bralto with BRALTO_MIDE_ARRANQUE set to
// the moment it was started; bralto prints the time at its first paint and quits.
//
//   bench_startup [--benchmark_repetitions=N]
// Without a display it runs on Qt's offscreen platform; with one, on the display.
//
// Beside it, in the same round, its limit: a process that shows a plain Qt main window
// with the same widgets and nothing more, timed the same way (start to first paint). The
// widgets are taken once, before the rounds, from Bralto's window at its first paint
// (this program run as BANCO_CENSO): their Qt classes, places, texts, fonts, palettes,
// style sheets, icons, the tabs, menus, toolbar and grid headers. The limit (this program
// run as BANCO_VENTANA) rebuilds them from that list; it reads no database, settings or
// language texts, and starts no command link.
// Counters: first_paint_ms, limit_ms (means over the round), ratio.
#include "apps/bralto/primera_pintura.h"
#include "platform/fin.h"
#include "bench/ejecuta.h"
#include "datafolder.h"
#include "lookup/wprincipal.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <utility>

namespace {

using Reloj = std::chrono::steady_clock;

// One widget of the window. `padre` indexes the list; the window is entry 0.
struct Pieza {
    QString tipo;  // ventana, central, menus, herramientas, pestanyas, pagina, grupo, marco,
                   // etiqueta, linea, boton, texto, tabla, navegador, widget
    qint32 padre = -1;
    QRect lugar;
    bool visible = true, activo = true, relleno = false;
    QString texto, fuente, estilo;
    QByteArray paleta, icono;  // serialised QPalette (empty: inherited), PNG
    QStringList lista;         // menus and their items, toolbar actions, grid headers and their style
    QList<QByteArray> iconos;  // toolbar actions' PNGs
    qint32 a = 0, b = 0;       // pestanyas: current tab; marco: shape, shadow; tabla: rows, columns
};

QDataStream& operator<<(QDataStream& s, const Pieza& p) {
    return s << p.tipo << p.padre << p.lugar << p.visible << p.activo << p.relleno << p.texto << p.fuente
             << p.estilo << p.paleta << p.icono << p.lista << p.iconos << p.a << p.b;
}

QDataStream& operator>>(QDataStream& s, Pieza& p) {
    return s >> p.tipo >> p.padre >> p.lugar >> p.visible >> p.activo >> p.relleno >> p.texto >> p.fuente >>
           p.estilo >> p.paleta >> p.icono >> p.lista >> p.iconos >> p.a >> p.b;
}

QByteArray Png(const QIcon& icono, QSize tamano) {
    if (icono.isNull()) return {};
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    icono.pixmap(tamano).save(&b, "PNG");
    return bytes;
}

// An action's text, marked when the action is disabled.
const QChar kInactiva(0x01);
QString TextoAccion(const QAction* a) { return (a->isEnabled() ? QString() : QString(kInactiva)) + a->text(); }

QAction* PonAccion(QAction* a) {
    if (a->text().startsWith(kInactiva)) {
        a->setText(a->text().mid(1));
        a->setEnabled(false);
    }
    return a;
}

QIcon Icono(const QByteArray& png) {
    QPixmap p;
    p.loadFromData(png, "PNG");
    return QIcon(p);
}

// ---- The census: Bralto's window at its first paint ---------------------------------

class Censo {
public:
    QList<Pieza> piezas;

    explicit Censo(QMainWindow& w) {
        Pieza ventana = Comun("ventana", -1, w);
        ventana.texto = w.windowTitle();
        piezas.append(ventana);
        Pieza menus = Comun("menus", 0, *w.menuBar());
        for (QAction* a : w.menuBar()->actions()) {
            QStringList items{TextoAccion(a)};
            if (a->menu())
                for (QAction* i : a->menu()->actions()) items << TextoAccion(i);
            menus.lista << items.join(QChar(0x1f));
        }
        piezas.append(menus);
        for (QToolBar* t : w.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
            Pieza h = Comun("herramientas", 0, *t);
            h.a = t->iconSize().width();
            for (QAction* a : t->actions()) {
                h.lista << (a->isSeparator() ? QString() : TextoAccion(a));
                h.iconos << Png(a->icon(), t->iconSize());
            }
            piezas.append(h);
        }
        Anota(*w.centralWidget(), 0, "central");
    }

private:
    Pieza Comun(const QString& tipo, int padre, const QWidget& w) {
        Pieza p;
        p.tipo = tipo;
        p.padre = padre;
        p.lugar = w.geometry();
        p.visible = !w.isHidden();
        p.activo = w.isEnabled();
        p.relleno = w.autoFillBackground();
        if (w.testAttribute(Qt::WA_SetFont)) p.fuente = w.font().toString();
        if (w.testAttribute(Qt::WA_SetPalette)) {
            QDataStream s(&p.paleta, QIODevice::WriteOnly);
            s << w.palette();
        }
        p.estilo = w.styleSheet();
        return p;
    }

    // The widget and, for a container, what it holds. `tipo` names the window's central
    // widget and a tab's page, with the page's caption in `texto`.
    void Anota(QWidget& h, int padre, const QString& tipo = {}, const QString& texto = {}) {
        bool contiene = true;
        Pieza p = tipo.isEmpty() ? Clasifica(h, padre, contiene) : Comun(tipo, padre, h);
        if (!tipo.isEmpty()) p.texto = texto;
        const int yo = int(piezas.size());
        piezas.append(p);
        if (auto* pestanyas = qobject_cast<QTabWidget*>(&h))
            for (int i = 0; i < pestanyas->count(); ++i) Anota(*pestanyas->widget(i), yo, "pagina", pestanyas->tabText(i));
        if (!contiene) return;
        for (QObject* o : h.children())
            if (auto* hijo = qobject_cast<QWidget*>(o); hijo && !hijo->isWindow()) Anota(*hijo, yo);
    }

    // A widget by its Qt class; `contiene`: whether its children are the window's too
    // (not ones its class makes for itself).
    Pieza Clasifica(QWidget& h, int padre, bool& contiene) {
        Pieza p = Comun("widget", padre, h);
        contiene = false;
        if (auto* t = qobject_cast<QTabWidget*>(&h)) {
            p.tipo = "pestanyas";
            p.a = t->currentIndex();
        } else if (auto* g = qobject_cast<QGroupBox*>(&h)) {
            p.tipo = "grupo";
            p.texto = g->title();
            contiene = true;
        } else if (auto* l = qobject_cast<QLabel*>(&h)) {
            p.tipo = "etiqueta";
            p.texto = l->text();
        } else if (auto* e = qobject_cast<QLineEdit*>(&h)) {
            p.tipo = "linea";
            p.texto = e->text();
        } else if (auto* b = qobject_cast<QPushButton*>(&h)) {
            p.tipo = "boton";
            p.texto = b->text();
            p.icono = Png(b->icon(), b->iconSize());
            p.a = b->iconSize().width();
        } else if (auto* x = qobject_cast<QPlainTextEdit*>(&h)) {
            p.tipo = "texto";
            p.texto = x->toPlainText();
        } else if (auto* t = qobject_cast<QTableWidget*>(&h)) {
            p.tipo = "tabla";
            p.a = t->rowCount();
            p.b = t->columnCount();
            for (int c = 0; c < t->columnCount(); ++c)
                p.lista << (t->horizontalHeaderItem(c) ? t->horizontalHeaderItem(c)->text() : QString());
            p.lista << t->horizontalHeader()->styleSheet();
        } else if (auto* n = qobject_cast<QTextBrowser*>(&h)) {
            p.tipo = "navegador";
            p.texto = n->toPlainText();
        } else if (auto* f = qobject_cast<QFrame*>(&h); f && f->metaObject() == &QFrame::staticMetaObject) {
            p.tipo = "marco";
            p.a = f->frameShape();
            p.b = f->frameShadow();
            contiene = true;
        } else {
            contiene = h.metaObject() == &QWidget::staticMetaObject;
        }
        return p;
    }
};

int HazCenso(const QString& salida) {
    WPrincipal w;
    try {
        w.Carga();
    } catch (const fin::FinDelPrograma&) {
        return 1;
    }
    int resultado = 1;
    PrimeraPintura vigia(&w, [&] {
        QFile f(salida);
        if (f.open(QIODevice::WriteOnly)) {
            QDataStream s(&f);
            s << Censo(w).piezas;
            resultado = 0;
        }
        QCoreApplication::exit(0);
    });
    w.show();
    QCoreApplication::exec();
    return resultado;
}

// ---- The limit: the same widgets, and nothing else ----------------------------------

void Aplica(QWidget& w, const Pieza& p, bool lugar) {
    if (lugar) w.setGeometry(p.lugar);
    if (!p.fuente.isEmpty()) {
        QFont f;
        f.fromString(p.fuente);
        w.setFont(f);
    }
    if (!p.paleta.isEmpty()) {
        QPalette paleta;
        QDataStream s(p.paleta);
        s >> paleta;
        w.setPalette(paleta);
    }
    if (!p.estilo.isEmpty()) w.setStyleSheet(p.estilo);
    w.setAutoFillBackground(p.relleno);
    w.setEnabled(p.activo);
    if (!p.visible) w.hide();
}

std::unique_ptr<QMainWindow> Construye(const QList<Pieza>& piezas) {
    auto ventana = std::make_unique<QMainWindow>();
    std::vector<QWidget*> hechos(piezas.size(), nullptr);
    hechos[0] = ventana.get();
    Aplica(*ventana, piezas[0], false);
    ventana->setWindowTitle(piezas[0].texto);
    ventana->resize(piezas[0].lugar.size());
    for (qsizetype i = 1; i < piezas.size(); ++i) {
        const Pieza& p = piezas[i];
        QWidget* padre = hechos[size_t(p.padre)];
        QWidget* w = nullptr;
        bool lugar = true;
        if (p.tipo == "menus") {
            for (const QString& m : p.lista) {
                const QStringList items = m.split(QChar(0x1f));
                if (items.size() == 1) {
                    PonAccion(ventana->menuBar()->addAction(items[0]));
                    continue;
                }
                QMenu* menu = ventana->menuBar()->addMenu(items[0]);
                PonAccion(menu->menuAction());
                for (qsizetype k = 1; k < items.size(); ++k) PonAccion(menu->addAction(items[k]));
            }
            continue;
        } else if (p.tipo == "herramientas") {
            auto* t = new QToolBar(ventana.get());
            t->setMovable(false);
            t->setIconSize(QSize(p.a, p.a));
            for (qsizetype k = 0; k < p.lista.size(); ++k) {
                if (p.lista[k].isEmpty()) t->addSeparator();
                else PonAccion(t->addAction(Icono(p.iconos[k]), p.lista[k]));
            }
            ventana->addToolBar(Qt::TopToolBarArea, t);
            w = t;
            lugar = false;
        } else if (p.tipo == "central") {
            w = new QWidget;
            ventana->setCentralWidget(w);
            lugar = false;
        } else if (p.tipo == "pagina") {
            w = new QWidget;
            static_cast<QTabWidget*>(padre)->addTab(w, p.texto);
            lugar = false;
        } else if (p.tipo == "pestanyas") {
            w = new QTabWidget(padre);
        } else if (p.tipo == "grupo") {
            w = new QGroupBox(p.texto, padre);
        } else if (p.tipo == "etiqueta") {
            w = new QLabel(p.texto, padre);
        } else if (p.tipo == "linea") {
            w = new QLineEdit(p.texto, padre);
        } else if (p.tipo == "boton") {
            auto* b = new QPushButton(p.texto, padre);
            if (!p.icono.isEmpty()) {
                b->setIcon(Icono(p.icono));
                b->setIconSize(QSize(p.a, p.a));
            }
            w = b;
        } else if (p.tipo == "texto") {
            w = new QPlainTextEdit(p.texto, padre);
        } else if (p.tipo == "tabla") {
            auto* t = new QTableWidget(p.a, p.b, padre);
            t->setHorizontalHeaderLabels(p.lista.mid(0, p.b));
            t->verticalHeader()->hide();
            t->horizontalHeader()->setStyleSheet(p.lista.value(p.b));
            w = t;
        } else if (p.tipo == "navegador") {
            auto* n = new QTextBrowser(padre);
            n->setPlainText(p.texto);
            w = n;
        } else if (p.tipo == "marco") {
            auto* f = new QFrame(padre);
            f->setFrameShape(QFrame::Shape(p.a));
            f->setFrameShadow(QFrame::Shadow(p.b));
            w = f;
        } else {
            w = new QWidget(padre);
        }
        hechos[size_t(i)] = w;
        Aplica(*w, p, lugar);
    }
    for (qsizetype i = 1; i < piezas.size(); ++i)
        if (piezas[i].tipo == "pestanyas") static_cast<QTabWidget*>(hechos[size_t(i)])->setCurrentIndex(piezas[i].a);
    ventana->move(piezas[0].lugar.topLeft());
    return ventana;
}

int MuestraVentana(const QString& censo, Reloj::time_point inicio) {
    QList<Pieza> piezas;
    QFile f(censo);
    if (!f.open(QIODevice::ReadOnly)) return 1;
    QDataStream s(&f);
    s >> piezas;
    if (piezas.isEmpty()) return 1;
    const std::unique_ptr<QMainWindow> ventana = Construye(piezas);
    PrimeraPintura vigia(ventana.get(), [inicio] {
        std::printf("first paint after %.1f ms\n", std::chrono::duration<double, std::milli>(Reloj::now() - inicio).count());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    ventana->show();
    return QCoreApplication::exec();
}

// ---- The benchmark ------------------------------------------------------------------

QString Carpeta() { return QFileInfo("/proc/self/exe").canonicalPath(); }

// Starts a program that prints "first paint after N ms"; N, or -1 with `error` set.
double PrimeraPinturaMs(const QString& programa, QProcessEnvironment entorno, QString& error) {
    static const QRegularExpression linea("first paint after ([0-9.]+) ms");
    QProcess p;
    const auto ahora = Reloj::now().time_since_epoch();
    entorno.insert("BRALTO_MIDE_ARRANQUE",
                   QString::number(std::chrono::duration_cast<std::chrono::nanoseconds>(ahora).count()));
    p.setProcessEnvironment(entorno);
    p.start(programa, {});
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        error = programa + " did not quit after its first paint";
        return -1;
    }
    const QRegularExpressionMatch m = linea.match(QString::fromLocal8Bit(p.readAllStandardOutput()));
    if (!m.hasMatch()) {
        error = "no first paint: " + QString::fromLocal8Bit(p.readAllStandardError());
        return -1;
    }
    return m.captured(1).toDouble();
}

void BM_ArranqueHastaPrimeraPintura(benchmark::State& state) {
    QTemporaryDir carpeta;
    const QString programa = carpeta.path() + "/demo";
    datafolder::CreaCarpetaPrograma(programa);
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert("DORUNA_DIR", programa);
    if (!entorno.contains("DISPLAY") && !entorno.contains("WAYLAND_DISPLAY") && !entorno.contains("QT_QPA_PLATFORM"))
        entorno.insert("QT_QPA_PLATFORM", "offscreen");

    const QString censo = carpeta.path() + "/censo";
    {
        QProcessEnvironment e = entorno;
        e.insert("BANCO_CENSO", censo);
        QProcess p;
        p.setProcessEnvironment(e);
        p.start(Carpeta() + "/bench_startup", {});
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            p.kill();
            p.waitForFinished();
            return state.SkipWithError(("no census of the window: " + p.readAllStandardError()).constData());
        }
    }
    QProcessEnvironment limite = entorno;
    limite.insert("BANCO_VENTANA", censo);

    double total = 0, totalLimite = 0;
    QString error;
    for (auto _ : state) {
        const double ms = PrimeraPinturaMs(Carpeta() + "/bralto", entorno, error);
        if (ms < 0) return state.SkipWithError(error.toStdString().c_str());
        total += ms;
        state.SetIterationTime(ms / 1000.0);
        const double msLimite = PrimeraPinturaMs(Carpeta() + "/bench_startup", limite, error);
        if (msLimite < 0) return state.SkipWithError(error.toStdString().c_str());
        totalLimite += msLimite;
    }
    const double n = double(state.iterations());
    state.counters["first_paint_ms"] = total / n;
    state.counters["limit_ms"] = totalLimite / n;
    state.counters["ratio"] = total / totalLimite;
}
BENCHMARK(BM_ArranqueHastaPrimeraPintura)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    const Reloj::time_point inicioMain = Reloj::now();
    const QString censo = qEnvironmentVariable("BANCO_CENSO");
    const QString ventana = qEnvironmentVariable("BANCO_VENTANA");
    if (!censo.isEmpty() || !ventana.isEmpty()) {
        QApplication app(argc, argv);
        if (!censo.isEmpty()) return HazCenso(censo);
        // Timed as Bralto times itself: from the caller's start, else from main().
        bool esNumero = false;
        const qint64 desde = qEnvironmentVariable("BRALTO_MIDE_ARRANQUE").toLongLong(&esNumero);
        return MuestraVentana(ventana, esNumero ? Reloj::time_point(std::chrono::nanoseconds(desde)) : inicioMain);
    }
    return banco::Ejecuta(argc, argv, banco::Ventanas::No);
}
