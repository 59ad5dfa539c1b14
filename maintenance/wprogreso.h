// The maintenance's progress window: the step under way and, for the rebuilds, how far
// it has got. Modeless; it lives for one step.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace mantenimiento {

class WProgreso : public QWidget {
    Q_OBJECT
public:
    WProgreso();

    QLabel* Label1;
    QProgressBar* ProgressBar1;  // hidden until a rebuild sets it up

    // Shown with the step's text, redrawn at once.
    void Muestra(const QString& texto);
    void PonTexto(const QString& texto);
    // The bar from 0 to maximo, shown.
    void PonBarra(long maximo);
    // One more record; redrawn when the bar moves visibly.
    void Avanza();
    // Paints now: the maintenance keeps the event loop busy.
    void Refresh();

private:
    // What comes meanwhile is served (the window's own events, the command link).
    void Atiende();
    long cuenta_ = 0;
};

}  // namespace mantenimiento
