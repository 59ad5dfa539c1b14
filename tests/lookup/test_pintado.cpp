// When the main window paints during lookups: the busy label before the callbook call
// blocks, every other change at most once a frame, and the last change of a frame at its end.
#include "lookup/ritmo_pintado_pruebas.h"
#include "tests/lookup/fixture_busca.h"

#include <QFont>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QStyleFactory>
#include <QWindow>

#include <functional>

namespace {

// The paints of one control, and what the box showed at the last one.
struct Pintadas : QObject {
    QWidget* control;
    int veces = 0;
    QString ultimo;
    explicit Pintadas(QWidget* c) : control(c) { c->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++veces;
            if (auto* caja = qobject_cast<QLineEdit*>(control)) ultimo = caja->text();
        }
        return false;
    }
};

// The window's update requests, counted as they come, held or not.
struct Peticiones : QObject {
    int veces = 0;
    explicit Peticiones(QWidget* ventana) { ventana->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::UpdateRequest) ++veces;
        return false;
    }
};

const char* const kEstaciones[] = {"N2DMV", "W3RTL", "K4ZBQ"};

}  // namespace

class Pintado : public BuscaTest {
protected:
    void TearDown() override {
        PonFotogramaDePrueba(std::nullopt);
        BuscaTest::TearDown();
    }
};

// Lookups coming faster than frames, as the command link sends them: the first one's
// repaint before its callbook call shows the busy label over the emptied boxes; the next
// ones' would show the very same, so they paint nothing and the screen keeps showing it.
// Every result waits for the frame's end.
TEST_F(Pintado, LookupsWithinOneFramePaintTheirBusyRepaintOnlyWhereTheScreenShowsSomethingElse) {
    Fuente("arcb", prog + "/callbooks/rac");
    Procesa();
    // The screen shows a station's results when the lookups begin.
    {
        Pintadas antes(w->TBNombre);
        Busca(kEstaciones[2]);
        ASSERT_FALSE(Caja("TBNombre").isEmpty());
        ASSERT_TRUE(EsperaHasta([&] { return antes.ultimo == Caja("TBNombre"); }));
    }
    PonFotogramaDePrueba(3600 * 1000);  // one frame until the test ends it
    Procesa();
    Pintadas nombre(w->TBNombre), buscando(w->LBuscando);
    QImage enLaPrimera;
    for (const char* indicativo : kEstaciones) {
        SCOPED_TRACE(indicativo);
        Busca(indicativo);
        Procesa();
        EXPECT_FALSE(Caja("TBNombre").isEmpty()) << "the results are in the boxes for the logging program";
        EXPECT_EQ(buscando.veces, 1) << "the busy label was painted once, before the first callbook call";
        EXPECT_EQ(nombre.veces, 1);
        EXPECT_EQ(nombre.ultimo, QString()) << "painted emptied, in the busy repaint";
        const QImage pantalla = w->screen()->grabWindow(w->winId()).toImage();
        if (enLaPrimera.isNull()) enLaPrimera = pantalla;
        EXPECT_EQ(pantalla, enLaPrimera) << "the screen still shows the first busy repaint";
    }

}

// Once the screen shows a lookup's results, the next lookup's busy repaint paints again:
// the screen shows something else. So too when Qt painted them at once, the lookup having
// taken longer than a frame.
TEST_F(Pintado, TheResultsReachTheScreenAtTheFramesEndOrAtOnceAndTheNextBusyLabelIsPaintedOverThem) {
    Fuente("arcb", prog + "/callbooks/rac");
    Procesa();
    Pintadas nombre(w->TBNombre), buscando(w->LBuscando);
    int n = 0;
    for (const int fotograma : {16, 0}) {
        PonFotogramaDePrueba(fotograma);
        for (const char* indicativo : kEstaciones) {
            SCOPED_TRACE(QString("%1 ms a frame, %2").arg(fotograma).arg(indicativo).toStdString());
            Busca(indicativo);
            EXPECT_EQ(buscando.veces, ++n);
            const QString esperado = Caja("TBNombre");
            ASSERT_FALSE(esperado.isEmpty());
            EXPECT_TRUE(EsperaHasta([&] { return nombre.ultimo == esperado; }))
                << "the screen shows " << nombre.ultimo.toStdString();
        }
    }
}

// A change that comes once a frame (16 ms) has passed since the last paint is painted at
// once, however soon after that frame it comes.
TEST_F(Pintado, AChangeComingAFrameAfterTheLastPaintIsPaintedAtOnce) {
    Abierta();
    Pintadas nombre(w->TBNombre);
    Peticiones peticiones(w.get());
    w->TBNombre->setText(kEstaciones[0]);
    ASSERT_TRUE(EsperaHasta([&] { return nombre.ultimo == kEstaciones[0]; }));
    // No request of the window for a little more than a frame (a text cursor's blink
    // is one): this clock starts after the window's own.
    int vistas = peticiones.veces;
    QElapsedTimer quieto;
    quieto.start();
    ASSERT_TRUE(EsperaHasta([&] {
        if (peticiones.veces != vistas) {
            vistas = peticiones.veces;
            quieto.start();
        }
        return quieto.elapsed() > 20;
    }));
    w->TBNombre->setText(kEstaciones[1]);
    QCoreApplication::sendPostedEvents(w.get(), QEvent::UpdateRequest);
    EXPECT_EQ(nombre.ultimo, QString(kEstaciones[1])) << "held for a frame's end";
}

// A change of the whole window (its colours, letters or style, shown again, exposed)
// makes the next busy repaint paint, though the boxes are as the screen last showed them.
TEST_F(Pintado, AfterAChangeOfTheWholeWindowTheBusyRepaintPaintsAgain) {
    const std::pair<const char*, std::function<void(WPrincipal&)>> cambios[] = {
        {"colours", [](WPrincipal& v) {
             QPalette p = v.palette();
             p.setColor(QPalette::Base, Qt::yellow);
             v.setPalette(p);
         }},
        {"letters leaning", [](WPrincipal& v) {
             QFont f = v.font();
             f.setItalic(true);
             v.setFont(f);
         }},
        // Put in another window and out again: its native window goes, a new one comes,
        // and showing it exposes that one, in the place it had.
        {"its native window made anew", [](WPrincipal& v) {
             const QPointer<QWindow> vieja = v.windowHandle();
             const QRect lugar = v.geometry();
             const Qt::WindowFlags tipo = v.windowFlags();
             QWidget otra;
             v.setParent(&otra);
             v.setParent(nullptr, tipo);
             v.setGeometry(lugar);
             v.show();
             EXPECT_TRUE(vieja.isNull() && v.windowHandle()) << "the native window is the same";
         }},
        {"shown again", [](WPrincipal& v) {
             v.hide();
             v.show();
         }},
        {"another style", [](WPrincipal& v) { v.setStyle(QStyleFactory::create("Windows")); }},
        // Qt paints an exposed window at once with what it holds: here the results the
        // frame has not shown, which the next lookup empties again.
        {"exposed", [](WPrincipal& v) {
             QExposeEvent expuesta(QRegion(QRect(QPoint(), v.windowHandle()->size())));
             QCoreApplication::sendEvent(v.windowHandle(), &expuesta);
         }},
    };
    Fuente("arcb", prog + "/callbooks/rac");
    PonFotogramaDePrueba(3600 * 1000);
    Procesa();
    Pintadas buscando(w->LBuscando);
    int n = 0;
    for (const auto& [que, cambio] : cambios) {
        SCOPED_TRACE(que);
        Busca(kEstaciones[n % 2]);
        Busca(kEstaciones[(n + 1) % 2]);
        const int antes = buscando.veces;
        cambio(*w);
        Procesa();
        Busca(kEstaciones[n % 2]);
        EXPECT_EQ(buscando.veces, antes + 1);
        ++n;
    }
}
