// The real program on a real X server: its window is closed from outside, as a desktop
// or the logging program closes it, and the screenshot switch of the run script.
#include "tests/lookup/fixture_ventana.h"

#include "platform/windows.h"
#include "tests/support/xvfbpropio.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>

class ProgramaXvfb : public VentanaTest {
protected:
    QProcess bralto;

    void SetUp() override {
        VentanaTest::SetUp();
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X server";
        if (!QFileInfo::exists(testsupport::BinDir() + "/bralto")) GTEST_SKIP() << "bralto is not built";
    }
    void TearDown() override {
        if (bralto.state() != QProcess::NotRunning) {
            bralto.kill();
            bralto.waitForFinished();
        }
        VentanaTest::TearDown();
    }
    // A title of its own, from the user's language table: other tests on the same X
    // server never take this program's window for theirs, nor the other way round.
    QString titulo;
    void TituloPropio() {
        titulo = QStringLiteral("Bralto %1 %2")
                     .arg(QCoreApplication::applicationPid())
                     .arg(::testing::UnitTest::GetInstance()->current_test_info()->name());
        Sql("config.mdb", "UPDATE Configuracion SET Idioma = 4");
        Sql("idioma.mdb", "UPDATE Language SET Texto = ? WHERE Nombre = 'BRTWPrincipal'", {titulo});
    }
    void Inicia(const QStringList& entorno = {}) {
        TituloPropio();
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("DORUNA_DIR", prog);
        e.insert("QT_QPA_PLATFORM", "xcb");
        for (const QString& par : entorno) e.insert(par.section('=', 0, 0), par.section('=', 1));
        bralto.setProcessEnvironment(e);
        bralto.start(testsupport::BinDir() + "/bralto", {});
        ASSERT_TRUE(bralto.waitForStarted());
    }
};

TEST_F(ProgramaXvfb, ClosingTheRunningProgramStoresItsPlaceAndEnds) {
    Sql("config.mdb", "UPDATE Configuracion SET SacarAvCallb = 0");
    Sql("config.mdb", "UPDATE Bralto SET Alto = 1999");  // opens 8445 high
    Inicia();
    // The first window with Bralto's title is its shown main window (no hidden window of
    // the toolkit carries that title): the program end and the maintenance rely on it.
    std::optional<windows::Ventana> ventana;
    ASSERT_TRUE(EsperaHasta(
        [&] {
            ventana = windows::FindWindow(titulo);
            return ventana && windows::IsWindowVisible(*ventana);
        },
        10000))
        << bralto.readAllStandardError().toStdString();
    EXPECT_TRUE(windows::SendClose(*ventana));
    ASSERT_TRUE(bralto.waitForFinished(10000)) << bralto.readAllStandardError().toStdString();
    EXPECT_EQ(bralto.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(bralto.exitCode(), 0);
    EXPECT_NEAR(Valor("config.mdb", "SELECT Alto FROM Bralto").toDouble(), 8445, 8);
    EXPECT_EQ(Valor("config.mdb", "SELECT EstBralto FROM Configuracion2").toInt(), 0);
}

TEST_F(ProgramaXvfb, TheScreenshotSwitchSavesTheWindowAndQuitsWithoutStoringItsPlace) {
    const QString png = dir.file("bralto.png");
    Sql("config.mdb", "UPDATE Bralto SET Alto = 1999");
    Inicia({"BRALTO_SCREENSHOT=" + png});
    ASSERT_TRUE(bralto.waitForFinished(20000));
    EXPECT_EQ(bralto.exitCode(), 0) << bralto.readAllStandardError().toStdString();
    const QImage imagen(png);
    ASSERT_FALSE(imagen.isNull());
    EXPECT_EQ(imagen.height(), 8445 / 15);
    EXPECT_EQ(Valor("config.mdb", "SELECT Alto FROM Bralto").toDouble(), 1999);
}

// A place stored on a larger screen, opened on 1024x768: the window comes up on the screen,
// moved, and shrunk only where it is larger; the close stores the place it had.
TEST_F(ProgramaXvfb, APlaceOffTheScreenOpensOnItAt1024x768) {
    XvfbPropio x("1024x768x24");
    if (!x.Listo()) GTEST_SKIP() << x.Motivo().toStdString();
    testsupport::EnvVar display("DISPLAY", x.Display());
    struct Caso { const char* que; int posX, posY, ancho, alto; bool cabe; } casos[] = {
        {"saved at 986,620 on a larger screen", 986 * 15, 620 * 15, 7200, 9000, true},
        {"wider and higher than the screen", 300 * 15, 200 * 15, 1300 * 15, 900 * 15, false},
    };
    Sql("config.mdb", "UPDATE Configuracion SET SacarAvCallb = 0");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        Sql("config.mdb", "UPDATE Bralto SET PosX = ?, PosY = ?, Ancho = ?, Alto = ?", {c.posX, c.posY, c.ancho, c.alto});
        Inicia();
        std::optional<windows::Ventana> ventana;
        ASSERT_TRUE(EsperaHasta([&] { return (ventana = windows::FindWindow(titulo)) && windows::IsWindowVisible(*ventana); },
                                10000))
            << bralto.readAllStandardError().toStdString();
        EXPECT_TRUE(windows::SendClose(*ventana));
        ASSERT_TRUE(bralto.waitForFinished(10000));
        const QList<int> l = LugarGuardado();  // PosX, PosY, Ancho, Alto
        EXPECT_GE(l[0], 0);
        EXPECT_GE(l[1], 0);
        EXPECT_LE(l[0] + l[2], 1024 * 15);
        EXPECT_LE(l[1] + l[3], 768 * 15);
        if (c.cabe) {
            EXPECT_EQ(l[2], c.ancho);
            EXPECT_EQ(l[3], c.alto);
        } else {
            EXPECT_LT(l[2], c.ancho);
            EXPECT_LT(l[3], c.alto);
        }
    }
}
