// The real program's windows on a real X server: the confirmation box, the start-up's
// messages, the screenshot switch, and Bralto's program end closing a running Pexwin.
#include "tests/spot/fixture_proceso.h"

#include "platform/windows.h"
#include "tests/support/xvfbpropio.h"
#include "shared/modulo.h"

#include <QImage>

#include <cmath>

namespace {

// Runs Pexwin on a real X server. SetUp first lets the base fixture prepare, stops there if that
// fixture skipped, and then requires DISPLAY.
class ProgramaXvfb : public ProcesoTest {
protected:
    void SetUp() override {
        ProcesoTest::SetUp();
        if (IsSkipped()) return;
        // With no DISPLAY there is no X server to show windows on, so the test goes no further
        // than FALTA.
        if (qEnvironmentVariableIsEmpty("DISPLAY")) FALTA("an X server (xvfb, DISPLAY)");
    }
    // A shown top-level window of another program with exactly this title.
    static std::optional<windows::Ventana> Mostrada(const QString& titulo) {
        // Stays empty when no window matches.
        std::optional<windows::Ventana> hallada;
        windows::EnumWindows([&](const windows::Ventana& v) {
            // Returning true continues the enumeration; this process's own windows, hidden windows
            // and other titles are passed over.
            if (v.EsPropia() || !windows::IsWindowVisible(v) || windows::GetWindowText(v) != titulo) return true;
            hallada = v;
            // Returning false stops at the first match, so when two windows share a title, the
            // first one enumerated is kept.
            return false;
        });
        return hallada;
    }
    std::optional<windows::Ventana> EsperaMostrada(const QString& titulo, int ms = 10000) {
        std::optional<windows::Ventana> v;
        // The assignment inside the predicate keeps the window found at the check that succeeded;
        // on timeout v stays empty.
        EsperaProceso([&] { return (v = Mostrada(titulo)).has_value(); }, ms);
        return v;
    }
    // False if Pexwin has not ended within ms milliseconds.
    bool EsperaFin(int ms = 10000) { return pexwin.waitForFinished(ms); }
};

}  // namespace

TEST_F(ProgramaXvfb, ADeclinedSpotIsNotAskedAgain) {
    // WarnPexwin = 1 makes Pexwin ask before each spot.
    Sql("config.mdb", "UPDATE Configuracion2 SET WarnPexwin = 1");
    AbreLogging();
    Inicia("xcb");
    ASSERT_TRUE(EsperaArranque()) << pexwin.readAllStandardError().toStdString();
    AnyadeDesdeLogging({Reciente()});
    // The question is a box of its own titled "Pexwin"; closing it answers No.
    std::optional<windows::Ventana> pregunta = EsperaMostrada("Pexwin");
    ASSERT_TRUE(pregunta.has_value());
    EXPECT_TRUE(windows::SendClose(*pregunta));
    // The answer is read from the trace, since the box itself gives the test nothing back.
    ASSERT_TRUE(EsperaProceso([this] { return Traza().contains("User has not confirmed"); }));
    // Two more ticks give Pexwin the chance to ask again about the declined QSO; no box and no
    // request follow, and the trace line appears only once.
    DosTicks();
    EXPECT_FALSE(Mostrada("Pexwin").has_value());
    EXPECT_TRUE(Consultas().empty());
    EXPECT_EQ(Traza().filter("User has not confirmed").size(), 1);
    // The next QSO is asked about.
    Qso otro = Reciente("F5ABC");
    // Its start and end are later than the declined QSO's, so the poll sees it as new and asks
    // about it.
    otro.FechaHora = Hace(20);
    otro.HoraFin = Hace(5);
    AnyadeDesdeLogging({otro});
    EXPECT_TRUE(EsperaMostrada("Pexwin").has_value());
}

TEST_F(ProgramaXvfb, AMissingLogIsToldAndEndsTheProgramBeforeItPolls) {
    // The configuration is found, but the log path names a file that does not exist.
    testsupport::WriteFile(prog + "/Doruna.ini",
                           ("[STARTUP]\r\nLastOpenConfig=config.mdb\r\nLastOpenLog=" + dir.file("none.mdb") + "\r\n").toUtf8());
    Inicia("xcb");
    std::optional<windows::Ventana> aviso = EsperaMostrada("Warning !");
    ASSERT_TRUE(aviso.has_value()) << pexwin.readAllStandardError().toStdString();
    EXPECT_TRUE(windows::SendClose(*aviso));
    // Closing the warning is enough for Pexwin to end with exit code 0; the trace shows it never
    // reached the end of Form.Load, so no poll ran.
    ASSERT_TRUE(EsperaFin());
    EXPECT_EQ(pexwin.exitCode(), 0);
    EXPECT_TRUE(Traza().contains("File " + dir.file("none.mdb") + " does not exist."));
    EXPECT_FALSE(Traza().contains("Just about to end Form.Load"));
}

TEST_F(ProgramaXvfb, AMissingConfigurationPathIsToldAndTheProgramFolderOneServes) {
    // There is no LastOpenConfig at all: after the warning, Pexwin goes on with config.mdb from
    // its own folder, and its main window comes up.
    testsupport::WriteFile(prog + "/Doruna.ini", "[STARTUP]\r\nLastOpenLog=log.mdb\r\n");
    Inicia("xcb");
    std::optional<windows::Ventana> aviso = EsperaMostrada("Warning !");
    ASSERT_TRUE(aviso.has_value()) << pexwin.readAllStandardError().toStdString();
    EXPECT_TRUE(windows::SendClose(*aviso));
    EXPECT_TRUE(EsperaMostrada("Pexwin 3.1- 584 for Doruna 3.1 build 451 (and later)").has_value());
    EXPECT_TRUE(Traza().contains("Using Config: " + prog + "/config.mdb"));
}

TEST_F(ProgramaXvfb, TheScreenshotSwitchShowsTheAnswerToTheFirstSpotInEachLanguage) {
    struct Caso { int idioma; const char* nombre; const char* titulo; } casos[] = {
        {2, "pexwin-en.png", "DX-Spot DL1ABC 14025.0"},
        {1, "pexwin-es.png", "DX-Spot DL1ABC 14025.0"},
        {3, "pexwin-ca.png", "DX-Spot DL1ABC 14025.0"},
    };
    for (const Caso& c : casos) {
        // Each language starts from a fresh folder and an empty request record, so the single
        // request counted belongs to this run.
        CarpetaNueva();
        servidor->ClearRequests();
        Sql("config.mdb", "UPDATE Configuracion SET Idioma = ?", {c.idioma});
        // Newest at the start and ended since: sent at the first poll.
        Anyade(Reciente());
        const QString png = dir.file(c.nombre);
        // With PEXWIN_SCREENSHOT set, Pexwin saves that file and ends after the first answer;
        // EsperaFin waits up to 20 s for the end.
        Inicia("xcb", {"PEXWIN_SCREENSHOT=" + png});
        ASSERT_TRUE(EsperaFin(20000));
        EXPECT_EQ(pexwin.exitCode(), 0) << pexwin.readAllStandardError().toStdString();
        EXPECT_EQ(Consultas().size(), 1u);
        const QImage imagen(png);
        ASSERT_FALSE(imagen.isNull()) << c.nombre;
        // The picture is 11955 / 15 = 797 by 9165 / 15 = 611 pixels, the same 15-to-1 scale the
        // last test uses between the stored numbers and the screen.
        EXPECT_EQ(imagen.width(), 11955 / 15);
        EXPECT_EQ(imagen.height(), 9165 / 15);
        // Its place stays as it was: the switch stores nothing.
        EXPECT_EQ(Valor("config.mdb", "SELECT PosXPexwin FROM Configuracion2").toInt(), 2400);
        const QString copia = qEnvironmentVariable("PEXWIN_TEST_CAPTURAS");
        // The picture is kept only when PEXWIN_TEST_CAPTURAS names a folder; an old copy is
        // removed first, because QFile::copy does not overwrite an existing file.
        if (!copia.isEmpty()) {
            QFile::remove(copia + "/" + c.nombre);
            QFile::copy(png, copia + "/" + c.nombre);
        }
    }
}

TEST_F(ProgramaXvfb, BraltosProgramEndClosesARunningPexwinWhichStoresItsPlaceAndLetsGoOfTheLog) {
    // A known place and state are set here, so the test can check after the close that they were
    // stored back unchanged.
    Sql("config.mdb", "UPDATE Configuracion2 SET PosXPexwin = 1500, PosYPexwin = 900, AltoPexwin = 6000, EstPexwin = 0");
    Inicia("xcb");
    ASSERT_TRUE(EsperaArranque()) << pexwin.readAllStandardError().toStdString();
    ASSERT_TRUE(EsperaMostrada("Pexwin 3.1- 584 for Doruna 3.1 build 451 (and later)").has_value());

    // Bralto's side: its shared module with no databases of its own open.
    modulo::ReiniciaEstado();
    modulo::Estado().TraceActivo = true;
    modulo::Estado().CarpetaTrace = dir.path() + "/";
    QStringList fines;
    // SinFin runs FinPrograma; it must return false, with fines holding FinPrograma only once.
    EXPECT_FALSE(testsupport::SinFin(modulo::FinPrograma, fines));
    EXPECT_EQ(fines, QStringList{"FinPrograma"});
    const QString trazaBralto = QString::fromLatin1(testsupport::ReadFile(dir.file("Trace_Doruna.trz")));
    EXPECT_TRUE(trazaBralto.contains("Pexwin running. Just about to TerminateTask"));

    // Right after the close request was handled, the log opens exclusively.
    dao::Workspace ws = dao::DBEngine::Instance().CreateWorkspace("mantenimiento", "admin", "", 2);
    EXPECT_NO_THROW(ws.OpenDatabase(prog + "/log.mdb", true));
    EXPECT_NO_THROW(ws.OpenDatabase(prog + "/config.mdb", true));
    // The workspace is closed before waiting, so it does not hold the files while Pexwin ends.
    ws.Close();
    ASSERT_TRUE(EsperaFin());
    EXPECT_EQ(pexwin.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(pexwin.exitCode(), 0);
    // Stored once, as on any close.
    EXPECT_EQ(Valor("config.mdb", "SELECT AltoPexwin FROM Configuracion2").toInt(), 6000);
    EXPECT_EQ(Valor("config.mdb", "SELECT EstPexwin FROM Configuracion2").toInt(), 0);
    EXPECT_EQ(Valor("config.mdb", "SELECT PosYPexwin FROM Configuracion2").toInt(), 900);
    EXPECT_EQ(Valor("config.mdb", "SELECT PosXPexwin FROM Configuracion2").toInt(), 1500);
    // Reset again so the module's TraceActivo and CarpetaTrace don't reach later tests.
    modulo::ReiniciaEstado();
}

// Its stored place from a larger screen, opened on 1024x768: the whole window, its minimize
// button and close box included, comes up on the screen; its close stores that place.
TEST_F(ProgramaXvfb, APlaceOffTheScreenOpensOnItAt1024x768) {
    // A server of the test's own at 1024x768; EnvVar points DISPLAY at it for the rest of the
    // test.
    XvfbPropio x("1024x768x24");
    if (!x.Listo()) FALTA("an X server of the test's own (xvfb)") << x.Motivo().toStdString();
    testsupport::EnvVar display("DISPLAY", x.Display());
    // PosX 9000 plus width 11955 gives 20955, well past 1024 * 15 = 15360, so the stored place is
    // off the right edge of this screen.
    Sql("config.mdb", "UPDATE Configuracion2 SET PosXPexwin = 9000, PosYPexwin = 6000, AnchoPexwin = 11955, "
                      "AltoPexwin = 9165, EstPexwin = 0");
    Inicia("xcb");
    ASSERT_TRUE(EsperaArranque()) << pexwin.readAllStandardError().toStdString();
    std::optional<windows::Ventana> ventana = EsperaMostrada("Pexwin 3.1- 584 for Doruna 3.1 build 451 (and later)");
    ASSERT_TRUE(ventana.has_value());
    EXPECT_TRUE(windows::SendClose(*ventana));
    ASSERT_TRUE(EsperaFin());
    // Reads a stored field and rounds it to the nearest whole number.
    auto campo = [&](const char* nombre) {
        return int(std::lround(Valor("config.mdb", QString("SELECT %1 FROM Configuracion2").arg(nombre)).toDouble()));
    };
    EXPECT_GE(campo("PosXPexwin"), 0);
    EXPECT_GE(campo("PosYPexwin"), 0);
    // The whole window must lie on the screen: its right edge at most 15360 and its bottom edge at
    // most 768 * 15 = 11520.
    EXPECT_LE(campo("PosXPexwin") + campo("AnchoPexwin"), 1024 * 15);
    EXPECT_LE(campo("PosYPexwin") + campo("AltoPexwin"), 768 * 15);
    // 11955 is below 15360 and 9165 below 11520, so the window fits and keeps its width; only its
    // place changes.
    EXPECT_EQ(campo("AnchoPexwin"), 11955) << "it fits: moved, not shrunk";
}
