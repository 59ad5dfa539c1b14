// Pictures of the main window for a person to look at: with BRALTO_CAPTURAS=<folder>
// set, the window's four tabs are saved there side by side, one PNG per call, and beside
// it <nombre>_pantalla.png: the same tabs as the screen holds them (what the window has
// painted), a frame after each change.
#pragma once

#include "tests/support/testsupport.h"

#include "lookup/wprincipal.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QTabWidget>
#include <gtest/gtest.h>

// The four tabs side by side, each as the window draws itself, or as the screen holds it.
inline QImage PestanyasJuntas(WPrincipal& w, bool pantalla = false) {
    QList<QPixmap> tabs;
    const int antes = w.SSTab1->currentIndex();
    for (int n = 0; n < w.SSTab1->count(); ++n) {
        w.SSTab1->setCurrentIndex(n);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        if (pantalla) {
            QElapsedTimer t;
            t.start();
            testsupport::WaitUntil([&] { return t.elapsed() > 100; }, 1000);
            tabs << w.screen()->grabWindow(w.winId());
        } else {
            tabs << w.grab();
        }
    }
    w.SSTab1->setCurrentIndex(antes);
    QImage hoja(tabs[0].width() * int(tabs.size()), tabs[0].height(), QImage::Format_RGB32);
    hoja.fill(Qt::white);
    QPainter p(&hoja);
    for (int n = 0; n < tabs.size(); ++n) p.drawPixmap(n * tabs[0].width(), 0, tabs[n]);
    return hoja;
}

// Saves the tabs as <nombre>.png when pictures are asked for.
inline void Captura(WPrincipal& w, const QString& nombre) {
    const QString carpeta = qEnvironmentVariable("BRALTO_CAPTURAS");
    if (carpeta.isEmpty()) return;
    QDir().mkpath(carpeta);
    EXPECT_TRUE(PestanyasJuntas(w).save(carpeta + "/" + nombre + ".png"));
    EXPECT_TRUE(PestanyasJuntas(w, true).save(carpeta + "/" + nombre + "_pantalla.png"));
}
