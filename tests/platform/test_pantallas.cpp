/*
 * Tests pantallas::Ajusta, which takes a window rectangle and a list of screen rectangles and
 * returns where the window should go. The cases are worked out by hand. The test then checks the
 * watcher that MantenVentanasEnPantalla returns: while it lives, main windows, dialogs and message
 * boxes are each fitted into the screen as they are shown. Once it is destroyed, windows stay
 * where they are put.
 */
#include "platform/pantallas.h"

#include <QDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <gtest/gtest.h>

#include <memory>

namespace {

// One hand-worked case: a label for failures, the place given, and the place expected back.
struct Caso {
    const char* que;
    QRect lugar;
    QRect esperado;
};

TEST(Pantallas, APlaceOnTheScreensStaysAndOneOffThemMovesAndShrinksIntoTheScreenItOverlapsMost) {
    const QList<QRect> una{QRect(0, 0, 1024, 768)};
    // Two monitors side by side, the second lower and smaller.
    const QList<QRect> dos{QRect(0, 0, 1280, 1024), QRect(1280, 200, 1024, 768)};
    // Fitting moves the window in by its overshoot. 986 + 400 = 1386 is past 1024, so x becomes
    // 1024 − 400 = 624. 620 + 560 = 1180 is past 768, so y becomes 768 − 560 = 208. A place on no
    // screen at all ends at the bottom-right: 1024 − 300 = 724 and 768 − 200 = 568.
    const Caso unaPantalla[] = {
        {"inside", QRect(100, 50, 400, 600), QRect(100, 50, 400, 600)},
        {"the whole screen", QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 768)},
        {"saved on a larger screen", QRect(986, 620, 400, 560), QRect(624, 208, 400, 560)},
        {"one pixel over the right edge", QRect(625, 0, 400, 300), QRect(624, 0, 400, 300)},
        {"larger than the screen", QRect(50, 40, 1300, 1000), QRect(0, 0, 1024, 768)},
        {"above and left of it", QRect(-500, -300, 300, 200), QRect(0, 0, 300, 200)},
        {"far away, on no screen", QRect(5000, 5000, 300, 200), QRect(724, 568, 300, 200)},
    };
    for (const Caso& c : unaPantalla) EXPECT_EQ(pantallas::Ajusta(c.lugar, una), c.esperado) << c.que;
    // In the gap case, the place overlaps the second monitor by 420 × 400 = 168,000 and the first
    // by 180 × 500 = 90,000. It therefore moves into the second monitor, to that monitor's
    // top-left corner (1280, 200).
    const Caso dosPantallas[] = {
        {"on the second monitor", QRect(1400, 300, 600, 500), QRect(1400, 300, 600, 500)},
        {"across both, every corner on one", QRect(1000, 300, 600, 500), QRect(1000, 300, 600, 500)},
        {"across both, a corner in the gap above the second",
         QRect(1100, 100, 600, 500), QRect(1280, 200, 600, 500)},
        {"mostly on the first, off its bottom", QRect(100, 900, 600, 500), QRect(100, 524, 600, 500)},
    };
    for (const Caso& c : dosPantallas) EXPECT_EQ(pantallas::Ajusta(c.lugar, dos), c.esperado) << c.que;
    // One monitor above the other, the lower one further right: a place with only its
    // bottom-left corner off both.
    const QList<QRect> apiladas{QRect(0, 0, 1280, 1024), QRect(640, 1024, 1280, 1024)};
    // The overlap with the upper screen is 600 × 424 = 254,400 and with the lower one 260 × 176 =
    // 45,760. The place is fitted into the upper screen, so y becomes 1024 − 600 = 424.
    EXPECT_EQ(pantallas::Ajusta(QRect(300, 600, 600, 600), apiladas), QRect(300, 424, 600, 600));
    EXPECT_EQ(pantallas::Ajusta(QRect(986, 620, 400, 560), {}), QRect(986, 620, 400, 560)) << "no screen known";
}

// Every kind of window is fitted as it is shown, wherever it was put before.
TEST(Pantallas, EveryWindowIsFittedAsItIsShown) {
    // availableGeometry leaves out the parts of the screen kept for panels and docks, so windows
    // are fitted into what is left.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The watcher lives only while this pointer holds it; reset() further down ends it.
    std::unique_ptr<QObject> vigia(pantallas::MantenVentanasEnPantalla());
    ASSERT_TRUE(vigia);
    QMainWindow principal;
    QDialog dialogo;
    QMessageBox caja(QMessageBox::Information, "t", "texto");
    for (QWidget* w : std::initializer_list<QWidget*>{&principal, &dialogo, &caja}) {
        SCOPED_TRACE(w->metaObject()->className());
        // The window is put a few pixels from the bottom-right corner, so almost all of it starts
        // off the screen.
        w->move(area.right() - 20, area.bottom() - 10);
        w->resize(area.width() / 2, area.height() / 3);
        w->show();
        // frameGeometry includes the window's frame and title bar, so the whole window must be on
        // the screen, not just its contents.
        EXPECT_TRUE(area.contains(w->frameGeometry())) << w->frameGeometry().x() << "," << w->frameGeometry().y();
        w->hide();
    }
    // Larger than the screen: shrunk to it.
    principal.move(area.topLeft() + QPoint(30, 30));
    principal.resize(area.width() + 200, area.height() + 100);
    principal.show();
    EXPECT_TRUE(area.contains(principal.frameGeometry()));
    principal.hide();
    vigia.reset();
    // No watcher: a window stays where it was put.
    principal.move(area.right() - 20, area.bottom() - 10);
    principal.resize(100, 100);
    principal.show();
    // With the watcher gone, the window is left at its off-screen place, unmoved.
    EXPECT_EQ(principal.pos(), QPoint(area.right() - 20, area.bottom() - 10));
}

}  // namespace
