// One repaint of what a lookup changes on the main window: the result boxes going from one
// station's texts to another's, painted once. The benchmarks of the lookup count it in
// their limit, so the texts are set straight into the boxes (not through a lookup, whose
// own painting is what is measured) and the paint alone is timed.
#pragma once

#include "lookup/wprincipal.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <chrono>
#include <initializer_list>

namespace banco {

// What a lookup leaves in the window's boxes, labels and grid.
class Resultados {
public:
    explicit Resultados(const WPrincipal& w) {
        for (QLineEdit* c : w.findChildren<QLineEdit*>()) lineas_.append({c, c->text()});
        for (QLabel* l : w.findChildren<QLabel*>()) etiquetas_.append({l, l->text()});
        direccion_ = w.TBDireccion->toPlainText();
        for (int f = 1; f < w.FilasGrid(); ++f)
            filas_ << w.TextoGrid(f, 0) + '\t' + w.TextoGrid(f, 1) + '\t' + w.TextoGrid(f, 2);
    }
    // Puts them back as a lookup writes them, by the most direct means: only what differs
    // is set. The callsign box and its label are left out, since a lookup ends with them
    // as they were.
    void Pon(WPrincipal& w) const {
        for (const auto& [c, texto] : lineas_)
            if (c != w.TBIndicativo && c->text() != texto) c->setText(texto);
        for (const auto& [l, texto] : etiquetas_)
            if (l->text() != texto) l->setText(texto);
        if (w.TBDireccion->toPlainText() != direccion_) w.TBDireccion->setPlainText(direccion_);
        w.InicializaGridManager();
        for (const QString& f : filas_) w.AnyadeFilaGrid(f);
    }

private:
    QList<QPair<QLineEdit*, QString>> lineas_;
    QList<QPair<QLabel*, QString>> etiquetas_;
    QString direccion_;
    QStringList filas_;
};

// Milliseconds of putting one state of the boxes into them, the mean of n, taking the
// states in turn; nothing painted.
inline double LlenadoMs(WPrincipal& w, std::initializer_list<const Resultados*> estados, int n) {
    double total = 0;
    auto siguiente = estados.begin();
    for (int i = 0; i < n; ++i, ++siguiente) {
        if (siguiente == estados.end()) siguiente = estados.begin();
        const auto inicio = std::chrono::steady_clock::now();
        (*siguiente)->Pon(w);
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
    }
    // What the last one changed is not left for a later paint to count.
    w.Refresca();
    return total / n;
}

// Milliseconds of one repaint, the mean of n, going from one station to the other and back.
inline double RepintadoMs(WPrincipal& w, const Resultados& a, const Resultados& b, int n) {
    double total = 0;
    for (int i = 0; i < n; ++i) {
        (i % 2 ? a : b).Pon(w);
        const auto inicio = std::chrono::steady_clock::now();
        w.Refresca();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
    }
    return total / n;
}

}  // namespace banco
