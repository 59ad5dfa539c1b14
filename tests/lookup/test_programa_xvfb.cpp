// The real program on a real X server: its window is closed from outside, as a desktop
// or the logging program closes it, and the screenshot switch of the run script.
#include "tests/lookup/fixture_ventana.h"

#include "platform/windows.h"
#include "tests/support/xvfbpropio.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <sys/stat.h>

class ProgramaXvfb : public VentanaTest {
protected:
    QProcess bralto;

    void SetUp() override {
        VentanaTest::SetUp();
        if (qEnvironmentVariableIsEmpty("DISPLAY")) FALTA("an X server (xvfb, DISPLAY)");
        if (!QFileInfo::exists(testsupport::BinDir() + "/bralto")) FALTA("the program bralto");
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
    // The logging program's command to the program whose link is in `runtime`: what it printed.
    static QByteArray Dde(const QString& runtime, const QString& comando) {
        QProcess dde;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("XDG_RUNTIME_DIR", runtime);
        dde.setProcessEnvironment(e);
        dde.start(testsupport::BinDir() + "/ddeclient", {"Bralto", "TBralto", "execute", comando, "--timeout", "10"});
        if (!dde.waitForFinished(20000)) dde.kill();
        return dde.readAllStandardOutput().trimmed();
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
    if (!x.Listo()) FALTA("an X server of the test's own (xvfb)") << x.Motivo().toStdString();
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

namespace {

// Return pressed in another program's window, as at the keyboard: a dialog's default button.
void PulsaIntro(unsigned long ventana) {
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XEvent e{};
    e.xkey.display = d;
    e.xkey.window = ventana;
    e.xkey.root = DefaultRootWindow(d);
    e.xkey.time = CurrentTime;
    e.xkey.same_screen = True;
    e.xkey.keycode = XKeysymToKeycode(d, XK_Return);
    e.xkey.type = KeyPress;
    XSendEvent(d, ventana, True, KeyPressMask, &e);
    e.xkey.type = KeyRelease;
    XSendEvent(d, ventana, True, KeyReleaseMask, &e);
    XFlush(d);
    XCloseDisplay(d);
}

}  // namespace

// The real program on a folder with a torn log and an IOTA database nothing can be read
// from: after one question (Yes, the default) and one notice for each file, it comes up
// and answers the logging program's command link.
TEST_F(ProgramaXvfb, ADamagedFolderComesUpAfterOneQuestionAndANoticePerFileAndAnswersTheLink) {
    Sql("config.mdb", "UPDATE Configuracion SET SacarAvCallb = 0");
    Sql("log.mdb", testsupport::AddQsosSql(3900));
    const long qsos = Valor("log.mdb", "SELECT COUNT(*) FROM log").toLongLong();
    const auto [pagina, enLaPagina] = testsupport::LeafPage(prog + "/log.mdb", "log", 25);
    testsupport::TearPage(prog + "/log.mdb", pagina);
    testsupport::WriteFile(prog + "/awards/iota.mdb", QByteArray("no database here, only words").repeated(100));
    const QString runtime = dir.file("run");
    ASSERT_EQ(::mkdir(QFile::encodeName(runtime).constData(), 0700), 0);
    Inicia({"XDG_RUNTIME_DIR=" + runtime});

    // Each dialog that comes up is answered with its default button, until the window is up.
    QStringList dialogos;
    std::optional<windows::Ventana> principal;
    ASSERT_TRUE(EsperaHasta(
        [&] {
            if ((principal = windows::FindWindow(titulo)) && windows::IsWindowVisible(*principal)) return true;
            windows::EnumWindows([&](const windows::Ventana& v) {
                if (v.EsPropia() || !windows::IsWindowVisible(v)) return true;
                const QString t = windows::GetWindowText(v);
                if (t != "Warning !" && t != "Attention") return true;
                dialogos << t;
                PulsaIntro(v.x11);
                // Answered: gone before the next one is looked for.
                EsperaHasta([&] { return !windows::IsWindowVisible(v); }, 5000);
                return false;
            });
            return false;
        },
        60000))
        << dialogos.join(", ").toStdString() << bralto.readAllStandardError().toStdString();
    EXPECT_EQ(dialogos, QStringList({"Warning !", "Attention", "Attention"}));

    EXPECT_EQ(Dde(runtime, "(TEST)"), "ACK");

    EXPECT_EQ(Valor("log.mdb", "SELECT COUNT(*) FROM log").toLongLong(), qsos - enLaPagina);
    EXPECT_EQ(QDir(prog).entryList({"log.mdb.damaged-*"}).size(), 1);
    EXPECT_TRUE(windows::SendClose(*principal));
    EXPECT_TRUE(bralto.waitForFinished(10000));
}

// "(EXIT)" from the logging program while a message of the program is on screen (the
// notice of a password moved out of the settings): the program ends as it ends from the
// main window, with its exit code, its place stored and its link's socket gone.
TEST_F(ProgramaXvfb, ExitWhileAMessageIsOnScreenEndsTheProgram) {
    Sql("config.mdb", "UPDATE Bralto SET Alto = 1999, Usuario = 'ea4xyz', Password = 'Clave-Vieja-4711'");
    const QString runtime = dir.file("run");
    ASSERT_EQ(::mkdir(QFile::encodeName(runtime).constData(), 0700), 0);
    Inicia({"XDG_RUNTIME_DIR=" + runtime, "XDG_CONFIG_HOME=" + dir.file("config")});
    bool aviso = false;
    ASSERT_TRUE(EsperaHasta(
        [&] {
            windows::EnumWindows([&](const windows::Ventana& v) {
                aviso = !v.EsPropia() && windows::IsWindowVisible(v) && windows::GetWindowText(v) == "Attention";
                return !aviso;
            });
            return aviso;
        },
        20000))
        << bralto.readAllStandardError().toStdString();

    EXPECT_EQ(Dde(runtime, "(EXIT)"), "END");
    ASSERT_TRUE(bralto.waitForFinished(10000)) << "the message would keep it";
    EXPECT_EQ(bralto.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(bralto.exitCode(), 0) << bralto.readAllStandardError().toStdString();
    EXPECT_NEAR(Valor("config.mdb", "SELECT Alto FROM Bralto").toDouble(), 8445, 8);
    EXPECT_FALSE(QFileInfo::exists(runtime + "/dde/bralto")) << "the ended program removes its socket";
}
