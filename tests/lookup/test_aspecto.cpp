// A window's aspect tells apart every change of what its widgets show, and only those.
#include "lookup/aspecto.h"

#include <QApplication>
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
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct Ventana {
    QMainWindow w;
    QAction* menu;
    QLineEdit* caja;
    QLineEdit* cajaOculta;
    QLabel* etiqueta;
    QPlainTextEdit* direccion;
    QTableWidget* rejilla;
    QPushButton* boton;
    QScrollBar* barra;
    QTabWidget* pestanyas;
    QGroupBox* grupo;
    QTextBrowser* pagina;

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
        cajaOculta = new QLineEdit("W1AW", dos);
        w.resize(420, 340);
        w.show();
        QApplication::processEvents();
    }
};

struct Cambio {
    const char* que;
    std::function<void(Ventana&)> haz;
    bool cambia;
};

}  // namespace

TEST(Aspecto, EveryChangeOfWhatTheWindowShowsAndNothingElseChangesIt) {
    const QPixmap dibujo = [] {
        QPixmap p(8, 8);
        p.fill(Qt::red);
        return p;
    }();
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
    };
    for (const Cambio& c : cambios) {
        SCOPED_TRACE(c.que);
        Ventana v;
        const aspecto::Aspecto antes = aspecto::De(v.w);
        c.haz(v);
        EXPECT_EQ(aspecto::De(v.w) != antes, c.cambia);
    }
}
