#include "maintenance/wprogreso.h"

#include "maintenance/mantenimiento_pruebas.h"
#include "platform/fin.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace mantenimiento {

WProgreso::WProgreso() : QWidget(nullptr, Qt::Dialog) {
    setObjectName("WProgreso");
    setWindowTitle("Bralto");
    setAttribute(Qt::WA_DeleteOnClose, false);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    Label1->setMinimumWidth(380);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setTextVisible(true);
    ProgressBar1->hide();
    auto* caja = new QVBoxLayout(this);
    caja->setContentsMargins(18, 16, 18, 16);
    caja->setSpacing(12);
    // The text stays in the middle whether the bar shows or not.
    caja->addStretch();
    caja->addWidget(Label1);
    caja->addWidget(ProgressBar1);
    caja->addStretch();
    setMinimumSize(420, 110);
}

void WProgreso::Muestra(const QString& texto) {
    Label1->setText(texto);
    show();
    Refresh();
}

void WProgreso::PonTexto(const QString& texto) {
    Label1->setText(texto);
    Refresh();
}

void WProgreso::PonBarra(long maximo) {
    ProgressBar1->setRange(0, int(qMin<long>(maximo, INT_MAX)));
    ProgressBar1->setValue(0);
    cuenta_ = 0;
    ProgressBar1->show();
    Refresh();
}

void WProgreso::Avanza() {
    // The bar is set, and redrawn, only when it moves by a whole percent: setting it
    // lays its text out again every time.
    ++cuenta_;
    const long maximo = qMax(1, ProgressBar1->maximum());
    if ((cuenta_ - 1) * 100 / maximo == cuenta_ * 100 / maximo && cuenta_ != maximo) return;
    // The bar redraws itself at once as its value changes; nothing else of the window has.
    ProgressBar1->setValue(int(qMin(cuenta_, maximo)));
    Atiende();
}

void WProgreso::Refresh() {
    repaint();
    Atiende();
}

namespace {

// What a test runs after each redraw (maintenance/mantenimiento_pruebas.h).
std::function<void(WProgreso&)>& AlRefrescar() {
    static std::function<void(WProgreso&)> accion;
    return accion;
}

}  // namespace

void PonAlRefrescar(std::function<void(WProgreso&)> accion) { AlRefrescar() = std::move(accion); }

void WProgreso::Atiende() {
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The program ended in what was served: the maintenance goes no further.
    fin::RelanzaSiTerminado();
    if (AlRefrescar()) AlRefrescar()(*this);
}

}  // namespace mantenimiento
