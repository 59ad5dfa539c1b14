// The window's start-up: the settings it reads, its captions in either language, and
// every way it can fail with the message that says why.
#include "tests/spot/fixture_pexwin.h"
#include "shared/modulo.h"

#include "tests/support/botonesqt.h"
#include <QFileInfo>

using Arranque = PexwinTest;

// Checks what a normal start-up reads and does, from a folder whose settings are all valid except
// the width.
TEST_F(Arranque, ReadsTheSettingsAndShowsTheWindowInTheStoredPlace) {
    // The width 2999 is one below the lowest width kept, which is 3000 as the next test shows, so
    // the window takes the default width 11955; the height 3000 is kept.
    Sql("config.mdb", "UPDATE Configuracion2 SET PosXPexwin = 1500, PosYPexwin = 900, AltoPexwin = 3000, "
                      "AnchoPexwin = 2999, EstPexwin = 0, ModePexwin = 0, WarnPexwin = 1, LocatorPexwin = 4, "
                      "IndYoMismo = 'EA3BRL'");
    // Arranca builds a new window and runs its Load; the test stops here if Load ended the
    // program, since everything below reads the window.
    ASSERT_TRUE(Arranca());
    EXPECT_EQ(w->PosX(), 1500);
    EXPECT_EQ(w->PosY(), 900);
    EXPECT_EQ(w->Alto(), 3000);
    EXPECT_EQ(w->Ancho(), 11955);
    EXPECT_FALSE(w->CBMode->isChecked());
    EXPECT_TRUE(w->CBWarning->isChecked());
    EXPECT_TRUE(w->OBLocator4->isChecked());
    // Load leaves the poll timer running at one second; tests that poll stop it in Abierta and
    // call the tick themselves.
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->Timer1->interval(), 1000);

    // The module state was reset in SetUp, so every value here was filled by this Load.
    const module1::EstadoModulo& e = module1::Estado();
    EXPECT_EQ(e.IndDefecto, "EA3BRL");
    // The test does not set this locator: it comes from the demo folder that CarpetaNueva copies.
    EXPECT_EQ(e.LocDefecto, "JN11CJ");
    EXPECT_EQ(e.ServidorSpots, QString("127.0.0.1:%1").arg(servidor->Port()));
    EXPECT_EQ(e.IndYoMismo, "EA3BRL");
    // Load records the newest FechaHora of the log as the log stands when it starts.
    EXPECT_EQ(e.UltFechaHora, Valor("log.mdb", "SELECT MAX(FechaHora) FROM log").toDateTime());
    // The handlers ran while the controls were set and stored what had been read.
    EXPECT_EQ(Valor("config.mdb", "SELECT ModePexwin FROM Configuracion2").toInt(), 0);
    EXPECT_EQ(Valor("config.mdb", "SELECT WarnPexwin FROM Configuracion2").toInt(), 1);
    EXPECT_EQ(Valor("config.mdb", "SELECT LocatorPexwin FROM Configuracion2").toInt(), 4);

    // Traza drops the first two blank-separated fields of each trace line, so only the texts are
    // compared, and these four lines come first, in this order.
    EXPECT_EQ(Traza().mid(0, 4), (QStringList{"Starting Pexwin3.1- 584", "Using Config: " + prog + "/config.mdb",
                                              "Doruna version 3.1584",
                                              "ServidorSpots=" + e.ServidorSpots + ", IndYoMismo=EA3BRL"}));
    EXPECT_TRUE(Traza().contains("IndDefecto=EA3BRL, LocDefecto=JN11CJ, Idioma=E"));
    EXPECT_TRUE(Traza().contains("Using Log: " + prog + "/log.mdb"));
    // The last trace line marks the end of Load; the process tests wait for this same line to know
    // the program has started.
    EXPECT_EQ(Traza().last(), "Just about to end Form.Load");
    // No prompt was scripted and none was shown.
    EXPECT_TRUE(Mensajes().isEmpty());
}

TEST_F(Arranque, StoredValuesOutsideTheirRangeTakeTheDefaults) {
    // Each row gives the stored values, then what the window shows. A height of 2999 falls back to
    // 9165 while a width of 3000 is kept; Nulls give the defaults, unchecked boxes and 6-character
    // locators; LocatorPexwin 5 also falls back to 6, while 0 is kept.
    struct Caso { const char* sentencia; int alto, ancho; bool aviso, modo; int locators; } casos[] = {
        {"AltoPexwin = 2999, AnchoPexwin = 3000, LocatorPexwin = 5, WarnPexwin = 1, ModePexwin = 1", 9165, 3000,
         true, true, 6},
        {"AltoPexwin = NULL, AnchoPexwin = NULL, LocatorPexwin = NULL, WarnPexwin = NULL, ModePexwin = NULL",
         9165, 11955, false, false, 6},
        {"AltoPexwin = 4500, AnchoPexwin = 6000, LocatorPexwin = 0, WarnPexwin = 1, ModePexwin = 0", 4500, 6000,
         true, false, 0},
    };
    for (const Caso& c : casos) {
        // Every case sets all five columns, so no case depends on what the one before it stored.
        Sql("config.mdb", QString("UPDATE Configuracion2 SET ") + c.sentencia);
        ASSERT_TRUE(Arranca()) << c.sentencia;
        EXPECT_EQ(w->Alto(), c.alto) << c.sentencia;
        EXPECT_EQ(w->Ancho(), c.ancho) << c.sentencia;
        EXPECT_EQ(w->CBWarning->isChecked(), c.aviso) << c.sentencia;
        EXPECT_EQ(w->CBMode->isChecked(), c.modo) << c.sentencia;
        EXPECT_EQ(w->OpcionLocators(), c.locators) << c.sentencia;
        // The window and the module state are cleared so that the next case starts as a new run.
        w.reset();
        module1::ReiniciaEstado();
    }
}

// Qt's own buttons (message boxes, the file picker) speak the logging program's language.
TEST_F(Arranque, QtsOwnButtonsSpeakTheLanguageOfTheLoggingProgram) {
    // For each language the helper lists, the stored Idioma is set and the buttons Qt shows after
    // start-up are compared with that language's own.
    for (const BotonesQt& esperados : BotonesPorIdioma()) {
        SCOPED_TRACE(esperados.idioma);
        module1::ReiniciaEstado();
        Sql("config.mdb", "UPDATE Configuracion SET Idioma = ?", {esperados.idioma});
        ASSERT_TRUE(Arranca());
        EXPECT_EQ(BotonesActuales(), esperados);
        w.reset();
    }
    // Sets Qt's buttons back to language 2, English according to the next test, so later tests do
    // not see the last language tried.
    modulo::TraduceQt(2);
}

TEST_F(Arranque, SpanishForLanguagesOneAndThreeEnglishForAnyOther) {
    // Languages 1 and 3 give Spanish ("S"); 2, 4 and 999 give English ("E").
    struct Caso { int idioma; bool espanyol; } casos[] = {{1, true}, {3, true}, {2, false}, {4, false}, {999, false}};
    for (const Caso& c : casos) {
        Sql("config.mdb", "UPDATE Configuracion SET Idioma = ?", {c.idioma});
        ASSERT_TRUE(Arranca());
        EXPECT_EQ(module1::Estado().Idioma, c.espanyol ? "S" : "E");
        // The start page text follows the same language as the captions.
        EXPECT_TRUE(w->WebBrowser1->toPlainText().contains(c.espanyol ? "servicio de spots" : "spot service"));
        if (c.espanyol) {
            EXPECT_EQ(w->windowTitle(), "Pexwin 3.1- 584 para Doruna 3.1 build 451 (y posteriores)");
            EXPECT_EQ(w->CBWarning->text(), "Solicitar confirmación antes de enviar cada DX-Spot");
            EXPECT_EQ(w->CBMode->text(), "Añadir modo al DX-Spot");
            EXPECT_EQ(w->BMinimizar->text(), "&Minimizar Pexwin, pero continuar enviando DX-Spots");
            EXPECT_EQ(w->OBLocator0->text(), "No enviar");
            EXPECT_EQ(w->OBLocator4->text(), "4 caracteres");
            EXPECT_EQ(w->OBLocator6->text(), "6 caracteres");
            EXPECT_EQ(w->OBLocator0->toolTip(), "No enviar los locators en el spot");
            EXPECT_EQ(w->OBLocator4->toolTip(), "Limitar a 4 caracteres los locators en el spot");
            EXPECT_EQ(w->OBLocator6->toolTip(), "No limitar la longitud de los locators en el spot");
        } else {
            EXPECT_EQ(w->windowTitle(), "Pexwin 3.1- 584 for Doruna 3.1 build 451 (and later)");
            EXPECT_EQ(w->CBWarning->text(), "Request confirmation before sending every DX-Spot");
            EXPECT_EQ(w->CBMode->text(), "Add mode to the DX-Spot");
            EXPECT_EQ(w->BMinimizar->text(), "Minimize Pexwin, but continue sending DX-Spots");
            EXPECT_EQ(w->OBLocator0->text(), "Don't send");
            EXPECT_EQ(w->OBLocator4->text(), "4 characters");
            EXPECT_EQ(w->OBLocator6->text(), "6 characters");
            EXPECT_EQ(w->OBLocator0->toolTip(), "Don't send locators in spot");
            EXPECT_EQ(w->OBLocator4->toolTip(), "Limit to 4 characters the locators in the spot");
            EXPECT_EQ(w->OBLocator6->toolTip(), "Don't limit the length of locators in the spot");
        }
        // This label is the same in both languages.
        EXPECT_EQ(w->LLocators->text(), "Locators:");
        w.reset();
        module1::ReiniciaEstado();
    }
}

TEST_F(Arranque, TheStartPageIsShownWithoutLoadingAnythingItNames) {
    testsupport::WriteFile(dir.file("secreto.txt"), "SECRET");
    testsupport::WriteFile(prog + "/Pexwin.html",
                           ("<html><body><p>Hello</p><img src=\"" + dir.file("secreto.txt") +
                            "\"><iframe src=\"file://" + dir.file("secreto.txt") + "\"></iframe></body></html>")
                               .toUtf8());
    ASSERT_TRUE(Arranca());
    EXPECT_TRUE(w->WebBrowser1->toPlainText().contains("Hello"));
    EXPECT_FALSE(w->WebBrowser1->toHtml().contains("SECRET"));
    // A missing start page is an empty browser, not a failure.
    w.reset();
    // With the page removed, start-up still succeeds and the browser is left empty.
    QFile::remove(prog + "/Pexwin.html");
    ASSERT_TRUE(Arranca());
    EXPECT_TRUE(w->WebBrowser1->toPlainText().trimmed().isEmpty());
}

// Each start-up failure: the message, and the program ends before it polls.
TEST_F(Arranque, EachFailureEndsWithTheMessageThatNamesIt) {
    // Both texts begin with the path the INI points to; "\r\n" splits the message into two lines.
    const QString noConfig = "File " + dir.file("none.mdb") + " does not exist.\r\nPlease select a valid configuration file.";
    const QString noLog = "File " + dir.file("none.mdb") + " does not exist.\r\nPlease select a valid log file.";
    // Each case breaks one thing: the INI points the configuration or the log at a missing file,
    // the Version row is missing, too old or Null, a configuration row is missing, the log table
    // is dropped, the log is overwritten with 8192 bytes of "x", or a column is dropped. Messages
    // are matched by their start, since the numbered errors end with text the test does not fix.
    struct Caso {
        std::function<void()> prepara;
        QString mensaje;
        QString titulo;
        prompt::Icon icono;
    } casos[] = {
        {[&] { testsupport::WriteFile(prog + "/Doruna.ini", ("[STARTUP]\r\nLastOpenConfig=" + dir.file("none.mdb") + "\r\nLastOpenLog=log.mdb\r\n").toUtf8()); },
         noConfig, "Warning !", prompt::Critical},
        {[&] { testsupport::WriteFile(prog + "/Doruna.ini", ("[STARTUP]\r\nLastOpenConfig=config.mdb\r\nLastOpenLog=" + dir.file("none.mdb") + "\r\n").toUtf8()); },
         noLog, "Warning !", prompt::Critical},
        {[&] { Sql("config.mdb", "DELETE FROM Version"); }, "Error in select Version", "Pexwin", prompt::NoIcon},
        {[&] { Sql("config.mdb", "UPDATE Version SET Numero = 3.1450"); },
         "You must use Doruna 3.1 buid 451 or later in order to use Pexwin", "Pexwin", prompt::NoIcon},
        {[&] { Sql("config.mdb", "UPDATE Version SET Numero = NULL"); },
         "You must use Doruna 3.1 buid 451 or later in order to use Pexwin", "Pexwin", prompt::NoIcon},
        {[&] { Sql("config.mdb", "DELETE FROM Configuracion"); }, "Error in select CONFIG", "Pexwin", prompt::NoIcon},
        {[&] { Sql("config.mdb", "DELETE FROM Configuracion2"); }, "Error in select CONFIG2", "Pexwin", prompt::NoIcon},
        {[&] { Sql("log.mdb", "DROP TABLE log"); }, "Error 3078 starting Pexwin: ", "Pexwin", prompt::Critical},
        {[&] { testsupport::WriteFile(prog + "/log.mdb", QByteArray(8192, 'x')); }, "Error 3343 starting Pexwin: ",
         "Pexwin", prompt::Critical},
        {[&] { Sql("config.mdb", "ALTER TABLE Configuracion2 DROP COLUMN EstPexwin"); },
         "Error 3061 starting Pexwin: ", "Pexwin", prompt::Critical},
    };
    // The case number goes into the failure output so that a failure names its case.
    int n = 0;
    for (Caso& c : casos) {
        SCOPED_TRACE(n++);
        // A fresh folder for each case.
        w.reset();
        module1::ReiniciaEstado();
        // The folder is rebuilt from the model copy, undoing the previous case's damage.
        CarpetaNueva();
        c.prepara();
        script.reset();  // scripts stack: the old one goes before the new one comes
        script = std::make_unique<prompt::PromptScript>();
        // One OK answers the single prompt each case expects.
        script->Answer(prompt::OK);
        // Each case must end the program during Load.
        EXPECT_FALSE(Arranca());
        ASSERT_EQ(script->Prompts().size(), 1u) << Mensajes().join(" | ").toStdString();
        const prompt::Message& m = script->Prompts()[0].message;
        EXPECT_TRUE(m.text.startsWith(c.mensaje)) << m.text.toStdString();
        EXPECT_EQ(m.title, c.titulo);
        EXPECT_EQ(m.icon, c.icono);
        EXPECT_EQ(m.buttons, prompt::OKOnly);
        // The timer never started, so the program ended before its first poll.
        EXPECT_FALSE(w->Timer1->isActive());
        // Nothing is left open: another program may take the files at once.
        EXPECT_FALSE(module1::Estado().dbLog.IsOpen());
        EXPECT_FALSE(w->dbConfig.IsOpen());
        // Only the two INI cases, which show "Warning !" with a critical icon, also write the
        // missing path to the trace.
        if (m.icon == prompt::Critical && m.title == "Warning !")
            EXPECT_TRUE(Traza().contains("File " + dir.file("none.mdb") + " does not exist."));
    }
}

TEST_F(Arranque, TheVersionCheckPassesFromTheFirstBuildThatPexwinNeeds) {
    // 3.1451 is the lowest version accepted; 3.1450, in the cases above, is refused.
    Sql("config.mdb", "UPDATE Version SET Numero = 3.1451");
    ASSERT_TRUE(Arranca());
    EXPECT_TRUE(Traza().contains("Doruna version 3.1451"));
}

TEST_F(Arranque, AnIniWithoutPathsFallsBackForTheConfigurationAndEndsForTheLog) {
    // The STARTUP section is there but names neither file.
    testsupport::WriteFile(prog + "/Doruna.ini", "[STARTUP]\r\n");
    // Two prompts come, one for the configuration and one for the log, so two OK answers are
    // scripted.
    script->Answer(prompt::OK).Answer(prompt::OK);
    EXPECT_FALSE(Arranca());
    EXPECT_EQ(Mensajes(), QStringList(2, "Error accessing the INI file: " + prog + "/Doruna.ini\r\nPlease report it to the author"));
    // The configuration came from config.mdb of the program folder: start-up went on to the log.
    EXPECT_TRUE(Traza().contains("Using Config: " + prog + "/config.mdb"));
    EXPECT_FALSE(w->Timer1->isActive());
}

TEST_F(Arranque, ADatabaseHeldExclusivelyElsewhereEndsWithAMessageNotACrash) {
    // dbholder is a separate process that opens log.mdb in "exclusive" mode; WaitReady returns
    // "ready" once it holds the file.
    testsupport::Helper holder("dbholder", {prog + "/log.mdb", "exclusive"});
    ASSERT_EQ(holder.WaitReady(), "ready");
    script->Answer(prompt::OK);
    EXPECT_FALSE(Arranca());
    ASSERT_EQ(Mensajes().size(), 1);
    // The failure to open the held log is reported as error 3356, and start-up ends.
    EXPECT_TRUE(Mensajes()[0].startsWith("Error 3356 starting Pexwin: ")) << Mensajes()[0].toStdString();
}

TEST_F(Arranque, WithoutTheSpotSettingsItRunsAndSendsNothing) {
    // Unlike the dropped EstPexwin column above, a missing ServidorSpots column does not end the
    // program.
    Sql("config.mdb", "ALTER TABLE Configuracion2 DROP COLUMN ServidorSpots");
    script->Answer(prompt::OK);
    ASSERT_TRUE(Arranca());
    ASSERT_EQ(Mensajes().size(), 1);
    EXPECT_TRUE(Mensajes()[0].startsWith("Error 3061 reading ServidorSpots and IndYoMismo of Configuracion2: "));
    EXPECT_TRUE(Mensajes()[0].endsWith("\r\nNo DX-Spot will be sent."));
    EXPECT_EQ(script->Prompts()[0].message.title, "Pexwin");
    // No server was read, so the spot server setting stays empty and the message says no DX-Spot
    // will be sent.
    EXPECT_TRUE(module1::Estado().ServidorSpots.isEmpty());
    // The program still polls even though it will send nothing.
    EXPECT_TRUE(w->Timer1->isActive());
}
