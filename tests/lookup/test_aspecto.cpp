// A window's aspect tells apart every change of what its widgets show, and only those.
#include "lookup/aspecto.h"

#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A fresh main window for each case: a menu action, a two-tab widget whose first tab holds most of
// the widgets, a second tab with one box, and a tool window it owns.
struct Ventana {
    QMainWindow w;
    QAction* menu;
    QLineEdit* caja;
    // Sits on the second tab, which is not current, so changing its text must leave the aspect
    // alone.
    QLineEdit* cajaOculta;
    QLabel* etiqueta;
    QPlainTextEdit* direccion;
    QTableWidget* rejilla;
    QPushButton* boton;
    QScrollBar* barra;
    QTabWidget* pestanyas;
    QGroupBox* grupo;
    QTextBrowser* pagina;
    QCheckBox* casilla;
    QLineEdit* cajaPropia;  // on a window of its own that the window owns
    // A top-level widget with no parent; showing and activating it takes the activation away from
    // w.
    QWidget otra;           // another program's window, to take the activation

    // Each widget gets fixed, distinct geometry, so a move or a hide changes what the tab paints.
    Ventana() {
        menu = w.menuBar()->addAction("Print");
        auto* centro = new QWidget;
        w.setCentralWidget(centro);
        pestanyas = new QTabWidget(centro);
        pestanyas->setGeometry(0, 0, 400, 300);
        auto* uno = new QWidget;
        auto* dos = new QWidget;
        pestanyas->addTab(uno, "one");
        pestanyas->addTab(dos, "two");
        caja = new QLineEdit("EA4BQX", uno);
        caja->setGeometry(10, 10, 100, 20);
        etiqueta = new QLabel("__", uno);
        etiqueta->setGeometry(120, 10, 50, 20);
        direccion = new QPlainTextEdit("Calle Mayor 1", uno);
        direccion->setGeometry(10, 40, 200, 60);
        rejilla = new QTableWidget(1, 2, uno);
        rejilla->setGeometry(10, 110, 200, 80);
        rejilla->setItem(0, 0, new QTableWidgetItem("DL8NAK"));
        boton = new QPushButton("Search", uno);
        boton->setGeometry(220, 10, 60, 20);
        barra = new QScrollBar(Qt::Horizontal, uno);
        barra->setGeometry(220, 40, 100, 16);
        barra->setRange(0, 10);
        grupo = new QGroupBox("Location", uno);
        grupo->setGeometry(220, 60, 100, 60);
        pagina = new QTextBrowser(uno);
        pagina->setGeometry(220, 130, 100, 60);
        pagina->setHtml("<b>bio</b>");
        // Given no geometry, because it sits on the tab that is not shown at the start.
        cajaOculta = new QLineEdit("W1AW", dos);
        casilla = new QCheckBox("QSL", uno);
        casilla->setGeometry(220, 200, 100, 20);
        // A separate top-level tool window parented to w; the aspect must ignore changes inside
        // it, as the last case of the first test expects.
        auto* propia = new QWidget(&w, Qt::Tool);
        cajaPropia = new QLineEdit("DL1ABC", propia);
        propia->show();
        w.resize(420, 340);
        w.show();
        w.activateWindow();
        // The activation's focus moves take more than one round.
        Procesa();
    }

    static void Procesa() {
        // A fixed three rounds of event processing, so any work still queued after the third is
        // not awaited.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    // What the window paints now.
    QImage Pixeles() {
        // Processes pending events first, so the grab shows the state the preceding calls set and
        // not an older paint.
        Procesa();
        // The pixmap is converted to a QImage so that two moments can be compared pixel by pixel
        // with operator!=.
        return w.grab().toImage();
    }
    // No widget of it has the focus, though it is the active window.
    static void SinFoco() {
        // Does nothing if no widget has the focus.
        if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    }
};

// One named action and whether it must change the aspect: the true rows must be told apart, and
// the false rows must compare equal.
struct Cambio {
    const char* que;
    std::function<void(Ventana&)> haz;
    bool cambia;
};

}  // namespace

TEST(Aspecto, EveryChangeOfWhatTheWindowShowsAndNothingElseChangesIt) {
    // An 8x8 red pixmap, built once and captured by reference by the label-picture case.
    const QPixmap dibujo = [] {
        QPixmap p(8, 8);
        p.fill(Qt::red);
        return p;
    }();
    // Row two restores the box's original text, so it checks that the aspect reflects what is
    // shown rather than what happened before.
    const Cambio cambios[] = {
        {"nothing", [](Ventana&) {}, false},
        {"a box's text", [](Ventana& v) { v.caja->setText("EA4BQY"); }, true},
        {"a box emptied and filled again as it was", [](Ventana& v) { v.caja->clear(); v.caja->setText("EA4BQX"); }, false},
        {"a box's selection", [](Ventana& v) { v.caja->setSelection(0, 2); }, true},
        {"a box's cursor", [](Ventana& v) { v.caja->setCursorPosition(1); }, true},
        {"a box on the tab not shown", [](Ventana& v) { v.cajaOculta->setText("K1ABC"); }, false},
        {"a label's text", [](Ventana& v) { v.etiqueta->setText("Yes"); }, true},
        {"a label's picture", [&](Ventana& v) { v.etiqueta->setPixmap(dibujo); }, true},
        {"the address", [](Ventana& v) { v.direccion->setPlainText("Calle Mayor 2"); }, true},
        {"a grid's cell", [](Ventana& v) { v.rejilla->item(0, 0)->setText("W3HNK"); }, true},
        {"a grid's new row", [](Ventana& v) { v.rejilla->insertRow(1); }, true},
        {"a grid's header", [](Ventana& v) { v.rejilla->setHorizontalHeaderItem(0, new QTableWidgetItem("Call")); }, true},
        {"a button pressed", [](Ventana& v) { v.boton->setDown(true); }, true},
        {"a button disabled", [](Ventana& v) { v.boton->setEnabled(false); }, true},
        {"a button's caption", [](Ventana& v) { v.boton->setText("Buscar"); }, true},
        {"a scroll bar's place", [](Ventana& v) { v.barra->setValue(3); }, true},
        {"a box hidden", [](Ventana& v) { v.caja->hide(); }, true},
        {"a box moved", [](Ventana& v) { v.caja->move(12, 10); }, true},
        {"the tab shown", [](Ventana& v) { v.pestanyas->setCurrentIndex(1); }, true},
        {"a menu item disabled", [](Ventana& v) { v.menu->setEnabled(false); }, true},
        {"a frame's title", [](Ventana& v) { v.grupo->setTitle("Locator"); }, true},
        {"a page set again as it was", [](Ventana& v) { v.pagina->setHtml("<b>bio</b>"); }, true},
        {"a box of a window it owns", [](Ventana& v) { v.cajaPropia->setText("K1ABC"); }, false},
    };
    // Each case gets its own window, so earlier changes never build up into a later comparison.
    for (const Cambio& c : cambios) {
        SCOPED_TRACE(c.que);
        Ventana v;
        const aspecto::Aspecto antes = aspecto::De(v.w);
        c.haz(v);
        // The aspect is read again straight after the action, with no event processing in between.
        EXPECT_EQ(aspecto::De(v.w) != antes, c.cambia);
    }
}

// Each state the aspect notes, changed alone between two moments of one window, paints
// other pixels: were it left out of the aspect, the busy repaint would be skipped while
// the screen shows the other moment.
TEST(Aspecto, EachStateItNotesChangedAlonePaintsOtherPixelsAndChangesTheAspect) {
    // "antes" brings the window to the first moment and "despues" to the second; the state under
    // test should be the only thing that differs between them.
    struct Estado {
        const char* que;
        std::function<void(Ventana&)> antes, despues;
    };
    const Estado estados[] = {
        {"the focus", [](Ventana&) { Ventana::SinFoco(); }, [](Ventana& v) { v.caja->setFocus(); }},
        {"a button checked", [](Ventana&) {}, [](Ventana& v) { v.casilla->setChecked(true); }},
        {"a box's selection, the cursor where it was", [](Ventana& v) { v.caja->setCursorPosition(2); },
         [](Ventana& v) { v.caja->setSelection(0, 2); }},
        {"a grid's cell selected, the current cell where it was", [](Ventana&) {},
         [](Ventana& v) { v.rejilla->item(0, 0)->setSelected(true); }},
        {"the mouse over a button", [](Ventana&) {},
         [](Ventana& v) {
             // Centre of the button, in the button's own coordinates.
             const QPointF centro = QRectF(v.boton->rect()).center();
             // The local and scene positions are mapped into w's coordinates and the global
             // position onto the screen, so the event looks like a pointer entering at the
             // button's centre.
             QEnterEvent entra(v.boton->mapTo(&v.w, centro), v.boton->mapTo(&v.w, centro), v.boton->mapToGlobal(centro));
             // Sent to w's QWindow rather than to the button, the way a real pointer entry would
             // arrive.
             QApplication::sendEvent(v.w.windowHandle(), &entra);
         }},
        // Digits take one width: the tab, the bar and its hidden scroll buttons keep
        // their places.
        {"a tab's caption", [](Ventana& v) { v.pestanyas->setTabText(0, "73"); },
         [](Ventana& v) { v.pestanyas->setTabText(0, "88"); }},
        // As many desktops paint it: an inactive window's selection in grey.
        {"the window active no more",
         [](Ventana& v) {
             // A grey inactive highlight makes the selection paint differently once w loses
             // activation; without it, the two moments might paint the same pixels.
             QPalette p = v.w.palette();
             p.setColor(QPalette::Inactive, QPalette::Highlight, Qt::gray);
             v.w.setPalette(p);
             // The box that loses the focus drops its selection.
             Ventana::SinFoco();
             v.caja->setSelection(0, 2);
         },
         [](Ventana& v) {
             // Activating another top-level window leaves w inactive while its widgets stay the
             // same.
             v.otra.show();
             v.otra.activateWindow();
         }},
    };
    // Pixels and aspect are taken after "antes", and both must differ after "despues".
    for (const Estado& e : estados) {
        SCOPED_TRACE(e.que);
        Ventana v;
        e.antes(v);
        const QImage pixeles = v.Pixeles();
        const aspecto::Aspecto antes = aspecto::De(v.w);
        e.despues(v);
        // Pixeles processes events before it grabs, so the effects of "despues" are painted by
        // then.
        EXPECT_TRUE(v.Pixeles() != pixeles) << "the two moments look alike";
        EXPECT_NE(aspecto::De(v.w), antes);
    }
}
