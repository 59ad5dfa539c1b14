// The program's end taken by a handler's guard: it leaves every loop that was running
// under the handler, and once it is taken nothing more of the program runs.
#include "platform/espera.h"
#include "platform/fin_pruebas.h"
#include "tests/support/promptscript.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

class FinTest : public ::testing::Test {
protected:
    void TearDown() override { fin::Olvida(); }
    // Runs the handler under its guard from the event loop that runs next.
    static void DesdeElBucle(std::function<void()> manejador) {
        QTimer::singleShot(0, QCoreApplication::instance(), [m = std::move(manejador)] { fin::Guarda(m); });
    }
};

TEST_F(FinTest, AnEndTakenInsideAWaitIsThrownAgainAsTheWaitReturns) {
    DesdeElBucle([] { fin::Termina(3, "Prueba"); });
    espera::Espera espera;
    try {
        espera.Ejecuta();
        ADD_FAILURE() << "the wait returned";
    } catch (const fin::FinDelPrograma& f) {
        EXPECT_EQ(f.Codigo, 3);
        EXPECT_STREQ(f.Origen, "Prueba");
    }
}

TEST_F(FinTest, AnEndInANestedWaitLeavesEveryWaitAndTheCodeAfterIt) {
    bool despues = false;
    DesdeElBucle([&] {
        espera::Espera interior;
        DesdeElBucle([] { fin::Termina(4, "Interior"); });
        interior.Ejecuta();
        despues = true;
    });
    espera::Espera exterior;
    EXPECT_THROW(exterior.Ejecuta(), fin::FinDelPrograma);
    EXPECT_FALSE(despues) << "the handler went on after its wait";
    ASSERT_TRUE(fin::Terminado());
    EXPECT_EQ(fin::Tomado()->Codigo, 4);
}

TEST_F(FinTest, AnEndTakenWhileAMessageBoxIsOpenClosesItAndGoesOnUp) {
    DesdeElBucle([] { fin::Termina(0, "Prueba"); });
    EXPECT_THROW(prompt::MsgBox("Open", prompt::OKOnly, prompt::Critical, "T"), fin::FinDelPrograma);
}

TEST_F(FinTest, OnceEndingNoHandlerRunsAndNoBoxShows) {
    fin::Toma(fin::FinDelPrograma(5, "Primero"));
    fin::Toma(fin::FinDelPrograma(6, "Segundo"));
    EXPECT_STREQ(fin::Tomado()->Origen, "Primero") << "the first end counts";
    bool corrio = false;
    EXPECT_FALSE(fin::Guarda([&] { corrio = true; }));
    EXPECT_FALSE(corrio);
    prompt::PromptScript guion;  // nothing scripted: a box asked for would fail the test
    EXPECT_THROW(prompt::MsgBox("Late", prompt::OKOnly, prompt::Critical, "T"), fin::FinDelPrograma);
    EXPECT_TRUE(guion.Prompts().empty());
}

TEST_F(FinTest, TheApplicationsLoopReturnsTheEndsCode) {
    DesdeElBucle([] { fin::Termina(7, "Prueba"); });
    EXPECT_EQ(QCoreApplication::exec(), 7);
}

}  // namespace
