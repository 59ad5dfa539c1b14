#include "maintenance/wprogreso.h"

#include "maintenance/mantenimiento.h"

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
    ProgressBar1->show();
    Refresh();
}

void WProgreso::Avanza() {
    const int antes = ProgressBar1->value();
    ProgressBar1->setValue(antes + 1);
    const int maximo = qMax(1, ProgressBar1->maximum());
    if (long(antes) * 100 / maximo != long(antes + 1) * 100 / maximo) Refresh();
}

void WProgreso::Refresh() {
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (Estado().AlRefrescar) Estado().AlRefrescar(*this);
}

}  // namespace mantenimiento
