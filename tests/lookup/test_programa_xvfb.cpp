// The real program on a real X server: its window is closed from outside, as a desktop
// or the logging program closes it, and the screenshot switch of the run script.
#include "tests/lookup/fixture_ventana.h"

#include "platform/windows.h"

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
