// Pexwin's window icon, drawn here: a mast sending waves, on the minimize button's orange.
#include "spot/form1.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap Dibujo(int lado) {
    QPixmap p(lado, lado);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 32-unit square, whatever the size asked for.
    g.scale(lado / 32.0, lado / 32.0);
    g.setPen(QPen(QColor(200, 110, 40), 1.5));
    g.setBrush(QColor(255, 224, 192));
    g.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);

    // The mast and its feet.
    g.setPen(QPen(QColor(30, 50, 120), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.drawLine(QPointF(16, 12), QPointF(16, 27));
    g.drawLine(QPointF(16, 18), QPointF(11, 27));
    g.drawLine(QPointF(16, 18), QPointF(21, 27));
    g.setBrush(QColor(30, 50, 120));
    g.drawEllipse(QPointF(16, 10.5), 2, 2);

    // Two waves each side.
    g.setBrush(Qt::NoBrush);
    g.setPen(QPen(QColor(210, 40, 30), 2, Qt::SolidLine, Qt::RoundCap));
    for (const double r : {5.5, 10.0}) {
        const QRectF arco(16 - r, 10.5 - r, 2 * r, 2 * r);
        g.drawArc(arco, -40 * 16, 80 * 16);
        g.drawArc(arco, 140 * 16, 80 * 16);
    }
    return p;
}

}  // namespace

QIcon Form1::Icono() {
    QIcon icono;
    for (int lado : {16, 24, 32, 48, 64}) icono.addPixmap(Dibujo(lado));
    return icono;
}
