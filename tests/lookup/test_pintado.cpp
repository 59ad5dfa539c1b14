// When the main window paints during lookups: the busy label before the callbook call
// blocks, every other change at most once a frame, and the last change of a frame at its end.
#include "lookup/ritmo_pintado.h"
#include "tests/lookup/fixture_busca.h"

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

const char* const kEstaciones[] = {"N2DMV", "W3RTL", "K4ZBQ"};

}  // namespace

class Pintado : public BuscaTest {};

// Lookups coming faster than frames, as the command link sends them: each paints once,
// in the repaint before its callbook call (the busy label and the emptied boxes), and
// its results wait for the frame's end.
TEST_F(Pintado, LookupsWithinOneFramePaintOnlyTheirBusyRepaint) {
    Fuente("arcb", prog + "/callbooks/rac");
    w->Ritmo->Fotograma = 3600 * 1000;  // the whole test is one frame
    Procesa();
    Pintadas nombre(w->TBNombre), buscando(w->LBuscando);
    int n = 0;
    for (const char* indicativo : kEstaciones) {
        SCOPED_TRACE(indicativo);
        ++n;
        Busca(indicativo);
        Procesa();
        EXPECT_FALSE(Caja("TBNombre").isEmpty()) << "the results are in the boxes for the logging program";
        EXPECT_EQ(buscando.veces, n) << "the busy label is painted before each callbook call";
        EXPECT_EQ(nombre.veces, n);
        EXPECT_EQ(nombre.ultimo, QString()) << "painted emptied, in the busy repaint";
    }
}

TEST_F(Pintado, TheResultsReachTheScreenAtTheFramesEnd) {
    Fuente("arcb", prog + "/callbooks/rac");
    Procesa();
    Pintadas nombre(w->TBNombre);
    for (const char* indicativo : kEstaciones) {
        SCOPED_TRACE(indicativo);
        Busca(indicativo);
        const QString esperado = Caja("TBNombre");
        ASSERT_FALSE(esperado.isEmpty());
        EXPECT_TRUE(EsperaHasta([&] { return nombre.ultimo == esperado; }))
            << "the screen shows " << nombre.ultimo.toStdString();
    }
}
