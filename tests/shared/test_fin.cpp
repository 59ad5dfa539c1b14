// The program's own end, the closing of other windows, and the lack-of-rights warning.
#include "tests/shared/fixture_modulo.h"

#include "platform/shell_pruebas.h"
#include "platform/windows.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QWidget>

#include <memory>

using prompt::PromptScript;

namespace {

// The two titles under which FinPrograma looks for a Bralto main window. They are stored in the
// Ingles table under BRTWPrincipal and NoResp, so the lookup takes its title from the language
// tables.
const QString TituloBralto = "Bralto - Callbook";
const QString TituloNoResp = "Bralto - Not responding";

// A window that asks before it closes, like a dialog with unsaved changes.
class Pregunton : public QWidget {
protected:
    // Cancel ignores the event and the window stays open. Yes or No let it close, so an unloading
    // pass has to ask again until one of those is given.
    void closeEvent(QCloseEvent* ev) override {
        if (prompt::MsgBox("Save the changes?", prompt::YesNoCancel, prompt::Question, "Bralto") == prompt::Cancel)
            ev->ignore();
    }
};

// Shows a top-level widget so it gets a native window that windows::FindWindow can see. The object
// name is what DescargaFormularios goes by: WPrincipal is left open, other names are unloaded. The
// caller owns the widget, and the widget goes when the pointer does.
std::unique_ptr<QWidget> Ventana(const QString& titulo, const QString& nombre = {}) {
    auto w = std::make_unique<QWidget>();
    w->setWindowTitle(titulo);
    w->setObjectName(nombre);
    w->show();
    return w;
}

}  // namespace

class Fin : public ModuloTest {
protected:
    QString rutaConfig;

    void SetUp() override {
        ModuloTest::SetUp();
        auto& e = modulo::Estado();
        // Activo starts at 1 so that a drop to 0 shows FinPrograma found no Bralto window.
        rutaConfig = Base("config.mdb", {"CREATE TABLE Bralto (Origen TEXT, Activo BOOLEAN)",
                                         "INSERT INTO Bralto VALUES ('CD', 1)"});
        QStringList sql;
        for (const QString& t : {"Espanyol", "Ingles", "Catalan", "URL"})
            sql << "CREATE TABLE " + t + " (Nombre TEXT, Texto MEMO)";
        // Language 4 takes Atencion from mio.mdb ("Achtung") and falls back to Ingles for the
        // other keys, as the rights-warning cases show.
        sql << "INSERT INTO Ingles VALUES ('BRTWPrincipal', '" + TituloBralto + "'), ('NoResp', '" + TituloNoResp +
                   "'), ('QSOenCurso', 'A QSO is being entered. End the program?'), ('Atencion', 'Attention')"
            << "INSERT INTO Espanyol VALUES ('Atencion', 'Atención')"
            << "INSERT INTO Catalan VALUES ('Atencion', 'Atenció')"
            << "INSERT INTO URL VALUES ('URL_DORUNA_VISTA_I', 'https://doruna.example.org/rights_en'),"
               " ('URL_DORUNA_VISTA_E', 'https://doruna.example.org/rights_es')";
        Base("tablas.mdb", sql);
        // Reabre sets dbConfig and dbTablas, which FinPrograma later closes.
        Reabre();
        e.dbIdioma = dao::DBEngine::Instance().OpenDatabase(
            Base("mio.mdb", {"CREATE TABLE Language (Nombre TEXT, Texto MEMO)",
                             "INSERT INTO Language VALUES ('Atencion', 'Achtung')"}));
        // Language 2 reads the Ingles table, so titles and questions come out in English.
        e.Idioma = 2;
        // Without this, Trace writes nothing and Lineas would be empty.
        TraceEnCarpeta();
    }

    // The databases as the start-up leaves them, again after an end closed them.
    void Reabre() {
        auto& e = modulo::Estado();
        auto& motor = dao::DBEngine::Instance();
        // Each workspace is created anew, because the end of a previous case closed the old one.
        e.WRKConfig = motor.CreateWorkspace("WRKConfig", "admin", "", 2);
        e.WRKTablas = motor.CreateWorkspace("WRKTablas", "admin", "", 2);
        e.dbConfig = e.WRKConfig.OpenDatabase(rutaConfig);
        e.dbTablas = e.WRKTablas.OpenDatabase(dir.file("tablas.mdb"));
    }
    // The trace's texts without their time stamps.
    QStringList Lineas() {
        QStringList lineas;
        // Each line starts with a date and a time separated by a space, so section(' ', 2) keeps
        // the text. For example, "07/03/2009 14:05:09.007 Entering FinPrograma()" gives "Entering
        // FinPrograma()". SkipEmptyParts drops the empty piece after the final "\r\n".
        for (const QString& l : Traza().split("\r\n", Qt::SkipEmptyParts)) lineas << l.section(' ', 2);
        return lineas;
    }
    // Activo as stored, read through a connection of its own.
    QVariant Activo() {
        // A separate connection, because FinPrograma closes e.dbConfig, and the value wanted is
        // what reached the file.
        dao::Database db = dao::DBEngine::Instance().OpenDatabase(rutaConfig);
        const QVariant v = db.OpenRecordset("SELECT Activo FROM Bralto").Fields(0).Value();
        // Closed at once so that no connection stays open between calls.
        db.Close();
        return v;
    }
};

TEST_F(Fin, WithNothingInTheCallsignBoxItAsksNothingMarksBraltoStoppedAndClosesInOrder) {
    // A box holding only spaces counts as empty: no question is asked.
    modulo::PonLectorIndicativo([] { return QString("   "); });
    PromptScript script;  // any question would fail the test
    // SinFin returns false once the program end is reached and true when the call came back
    // without ending. The ends reached are listed in fines.
    EXPECT_FALSE(SinFin(modulo::FinPrograma));

    // First the Bralto and Pexwin window checks, then the four workspaces are closed in this
    // order, and the end comes last.
    EXPECT_EQ(Lineas(), (QStringList{"Entering FinPrograma()", "Just about to FindWindow BRTWPrincipal",
                                     "Bralto NOT running", "Just about to FindWindow Pexwin",
                                     "Just about to WRKConfig.Close", "Just about to WRKTablas.Close",
                                     "Just about to WRKLog.Close", "Just about to WRKDirecc.Close",
                                     "Just about to END Doruna"}));
    EXPECT_EQ(fines, QStringList{"FinPrograma"});
    EXPECT_FALSE(modulo::Estado().dbConfig.IsOpen());
    EXPECT_FALSE(modulo::Estado().dbTablas.IsOpen());
    // 0 because no window carried a Bralto title.
    EXPECT_EQ(Activo().toInt(), 0);
}

TEST_F(Fin, WithACallsignInTheBoxTheUserChoosesWhetherToEnd) {
    modulo::PonLectorIndicativo([] { return QString("EA4XYZ"); });
    {
        PromptScript script;
        script.Answer(prompt::No);
        // With No, the call returns without ending, so SinFin gives true.
        EXPECT_TRUE(SinFin(modulo::FinPrograma));
        ASSERT_EQ(script.Prompts().size(), 1u);
        const prompt::Message& m = script.Prompts()[0].message;
        EXPECT_EQ(m.text, "A QSO is being entered. End the program?");
        EXPECT_EQ(m.title, "Attention");
        EXPECT_EQ(m.buttons, prompt::YesNo);
        EXPECT_EQ(m.icon, prompt::Question);
        // Default2 makes the second button, No, the default.
        EXPECT_EQ(m.defaultButton, prompt::Default2);
    }
    // No: the program goes on with everything open.
    EXPECT_TRUE(fines.isEmpty());
    // The question comes before any window lookup, so only the entry line is traced.
    EXPECT_EQ(Lineas(), QStringList{"Entering FinPrograma()"});
    EXPECT_TRUE(modulo::Estado().dbConfig.IsOpen());
    EXPECT_EQ(Activo().toInt(), 1);

    // A new script, because the first one's single answer has been used.
    PromptScript script;
    script.Answer(prompt::Yes);
    EXPECT_FALSE(SinFin(modulo::FinPrograma));
    EXPECT_EQ(fines, QStringList{"FinPrograma"});
    EXPECT_FALSE(modulo::Estado().dbConfig.IsOpen());
}

TEST_F(Fin, ABraltoMainWindowWithTheWholeTitleInAnyCaseLeavesActivoAlone) {
    struct Caso { QString titulo; bool hallado; };
    // Only the whole title, compared without regard to case, counts. A trailing space or the first
    // 10 characters do not.
    const Caso casos[] = {
        {TituloBralto, true},
        {TituloNoResp, true},
        {TituloBralto.toUpper(), true},
        {TituloNoResp.toLower(), true},
        {TituloBralto + " ", false},
        {TituloBralto.left(10), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.titulo.toStdString());
        // The previous case's end closed the databases.
        Reabre();
        // Reset to 1 each time so that 0 can only come from this case's lookup.
        modulo::Estado().dbConfig.Execute("UPDATE Bralto SET Activo = 1");
        QFile::remove(dir.file("Trace_Doruna.trz"));
        auto principal = Ventana(c.titulo, "WPrincipal");

        EXPECT_FALSE(SinFin(modulo::FinPrograma));
        EXPECT_EQ(Lineas().value(2), c.hallado ? "Bralto running. Just about to send EXIT" : "Bralto NOT running");
        EXPECT_EQ(Activo().toInt(), c.hallado ? 1 : 0);
        // Our own main window is never asked to close.
        EXPECT_TRUE(principal->isVisible());
    }
}

TEST_F(Fin, AMissingBraltoRecordOrWorkspaceIsSkippedAndTheEndGoesOn) {
    // With no Bralto row, the end still runs to its last line.
    modulo::Estado().dbConfig.Execute("DELETE FROM Bralto");
    // A default-constructed workspace: its Close is still traced and the end goes on.
    modulo::Estado().WRKLog = dao::Workspace();  // never created
    EXPECT_FALSE(SinFin(modulo::FinPrograma));
    EXPECT_TRUE(Lineas().contains("Just about to WRKLog.Close"));
    EXPECT_EQ(Lineas().last(), "Just about to END Doruna");
    EXPECT_EQ(fines, QStringList{"FinPrograma"});
}

// FindWindow has to find a window titled just "Pexwin" (in any case), and then each window whose
// title holds "Pexwin", case counting, is closed.
TEST_F(Fin, ARunningPexwinHasEveryWindowWithItsNameClosedCaseCounting) {
    auto aplicacion = Ventana("Pexwin");
    auto principal = Ventana("Pexwin - EA4XYZ");
    auto minusculas = Ventana("pexwin lower");
    auto otra = Ventana("Other");
    // The title is read into 255 characters: a name beyond them is not seen.
    auto dentro = Ventana(QString(249, 'x') + "Pexwin");
    // 250 + 6 = 256 characters, so the name falls past the 255 read and the title is not matched.
    // Above, 249 + 6 = 255 keeps the whole name.
    auto fuera = Ventana(QString(250, 'x') + "Pexwin");

    EXPECT_FALSE(SinFin(modulo::FinPrograma));
    EXPECT_TRUE(Lineas().contains("Pexwin running. Just about to TerminateTask"));
    // The name handed to TerminateTask is kept in TituloATerminar.
    EXPECT_EQ(modulo::Estado().TituloATerminar, "Pexwin");
    EXPECT_FALSE(aplicacion->isVisible());
    EXPECT_FALSE(principal->isVisible());
    EXPECT_FALSE(dentro->isVisible());
    // "pexwin" in lower case is not "Pexwin", so this window stays.
    EXPECT_TRUE(minusculas->isVisible());
    EXPECT_TRUE(otra->isVisible());
    EXPECT_TRUE(fuera->isVisible());
}

TEST_F(Fin, WithoutAWindowTitledPexwinNothingIsClosed) {
    auto parecida = Ventana("Pexwin - EA4XYZ");  // contains the name, but no window is titled just "Pexwin"
    EXPECT_FALSE(SinFin(modulo::FinPrograma));
    // No TerminateTask step is traced, so nothing is closed.
    EXPECT_FALSE(Lineas().contains("Pexwin running. Just about to TerminateTask"));
    EXPECT_TRUE(parecida->isVisible());
}

TEST_F(Fin, AWindowTitledPexwinInAnotherCaseIsFoundButOnlyExactNamesAreClosed) {
    // FindWindow matches the whole title in any case, so Pexwin is taken as running. The closing
    // pass then compares with case counting, so this window is left open.
    auto mayusculas = Ventana("PEXWIN");
    EXPECT_FALSE(SinFin(modulo::FinPrograma));
    EXPECT_TRUE(Lineas().contains("Pexwin running. Just about to TerminateTask"));
    EXPECT_TRUE(mayusculas->isVisible());
}

TEST_F(Fin, AHiddenApplicationWindowCountsUntilItIsClosed) {
    QWidget oculta;
    oculta.setWindowTitle("Pexwin");
    // winId creates the native window without showing it, so FindWindow can find a hidden window.
    oculta.winId();
    ASSERT_TRUE(windows::FindWindow("Pexwin").has_value());
    modulo::TerminateTask("Pexwin");
    EXPECT_FALSE(windows::FindWindow("Pexwin").has_value());
}

// DescargaFormularios closes each loaded form except WPrincipal and asks a refusing form again. It
// also runs the Pexwin check, but it neither ends the program nor closes the databases.
TEST_F(Fin, UnloadingAsksARefusingWindowAgainUntilOnlyTheMainWindowIsLeft) {
    auto principal = Ventana(TituloBralto, "WPrincipal");
    auto sobres = Ventana("Envelopes", "WImprDirecc");
    Pregunton config;
    config.setObjectName("WConfig");
    config.show();

    PromptScript script;
    // Answers are used in order: two Cancels keep WConfig open, and the third answer, No, lets it
    // close.
    script.Answer(prompt::Cancel).Answer(prompt::Cancel).Answer(prompt::No);
    modulo::DescargaFormularios();

    EXPECT_EQ(script.Texts(), QStringList(3, "Save the changes?"));
    EXPECT_TRUE(principal->isVisible());
    EXPECT_FALSE(sobres->isVisible());
    EXPECT_FALSE(config.isVisible());
    EXPECT_EQ(Lineas(), QStringList{"Just about to FindWindow Pexwin"});
    EXPECT_TRUE(fines.isEmpty());
    EXPECT_TRUE(modulo::Estado().dbConfig.IsOpen());
}

TEST_F(Fin, AHiddenWindowOfOursIsStillLoadedAndIsUnloadedToo) {
    auto principal = Ventana(TituloBralto, "WPrincipal");
    Pregunton config;
    config.setObjectName("WConfig");
    config.setWindowTitle("Pexwin hidden");
    // Shown once and then hidden: it has a native window, so it counts as loaded.
    config.show();
    config.hide();
    QWidget nuncaMostrada;  // not loaded: never shown and no window of its own
    nuncaMostrada.setObjectName("WImprDirecc");
    // The title holds "Pexwin", but no window is titled just "Pexwin". Its closing below therefore
    // comes from the unloading, not from TerminateTask.
    ASSERT_TRUE(windows::FindWindow("Pexwin hidden").has_value());

    PromptScript script;
    // Cancel once, then No: two questions, and then it closes.
    script.Answer(prompt::Cancel).Answer(prompt::No);
    modulo::DescargaFormularios();
    EXPECT_EQ(script.Texts(), QStringList(2, "Save the changes?"));
    EXPECT_FALSE(windows::FindWindow("Pexwin hidden").has_value());
    EXPECT_TRUE(principal->isVisible());
}

// Languages 2 and 4 give the English text and URL, 1 and 3 the Spanish ones. The title is Atencion
// in the language's own table. Yes opens the page and No does not; both end the program.
TEST_F(Fin, TheRightsWarningSpeaksTheLanguageOffersThePageAndEnds) {
    struct Caso { int idioma; bool ingles; QString titulo; };
    const Caso casos[] = {
        {2, true, "Attention"}, {4, true, "Achtung"}, {1, false, "Atención"}, {3, false, "Atenció"}};
    const QString ingles =
        "Doruna has not enough privileges to run. If you are using Windows Vista make sure that you run it as an "
        "Administrator\r\nDetailed information on this matter is available at https://doruna.example.org/rights_en"
        "\r\nDo you want to visit that WEB page now?";
    const QString espanyol =
        "Doruna no tiene suficientes privilegios para funcionar. Si estas usando Windows Vista asegúrate de que lo "
        "ejecutas como Administrador\r\nInformación detallada sobre este tema esta disponible en "
        "https://doruna.example.org/rights_es\r\n¿Quieres visitar esta página WEB ahora?";
    for (const Caso& c : casos) {
        for (const prompt::Answer respuesta : {prompt::Yes, prompt::No}) {
            SCOPED_TRACE(std::to_string(c.idioma) + (respuesta == prompt::Yes ? " Yes" : " No"));
            modulo::Estado().Idioma = c.idioma;
            fines.clear();
            QFile::remove(dir.file("Trace_Doruna.trz"));
            // Records the pages the warning would open instead of opening them.
            shell::ShellRecorder abiertos;
            PromptScript script;
            script.Answer(respuesta);
            // The call runs inside a catch block, so the trace line carries the error being
            // handled, 3051 and its text. The last test shows what it gives with no error.
            try {
                throw dao::DaoError(3051, "The file is read-only");
            } catch (...) {
                EXPECT_FALSE(SinFin([] { modulo::ControlAdminVista(); }));
            }
            ASSERT_EQ(script.Prompts().size(), 1u);
            const prompt::Message& m = script.Prompts()[0].message;
            EXPECT_EQ(m.text, c.ingles ? ingles : espanyol);
            EXPECT_EQ(m.title, c.titulo);
            EXPECT_EQ(m.buttons, prompt::YesNo);
            EXPECT_EQ(m.icon, prompt::Question);
            const QString url = c.ingles ? "https://doruna.example.org/rights_en" : "https://doruna.example.org/rights_es";
            EXPECT_EQ(abiertos.Opened, respuesta == prompt::Yes ? QStringList{url} : QStringList{});
            EXPECT_EQ(Lineas().value(0), "Error 3051 (The file is read-only) in ControlAdminVista");
            EXPECT_EQ(Lineas().value(1), "Entering FinPrograma()");
            EXPECT_EQ(fines, QStringList{"FinPrograma"});
            // The end closed the databases, and the next case needs them open again.
            Reabre();
        }
    }
}

TEST_F(Fin, TheRightsWarningOutsideAnErrorHandlerQuotesErrorZero) {
    PromptScript script;
    script.Answer(prompt::No);
    EXPECT_FALSE(SinFin([] { modulo::ControlAdminVista(); }));
    // With no error being handled, the number is 0 and the description is empty.
    EXPECT_EQ(Lineas().value(0), "Error 0 () in ControlAdminVista");
    EXPECT_EQ(fines, QStringList{"FinPrograma"});
}

// ---- with a real X server and a second program ---------------------------------------

class FinXvfb : public Fin {
protected:
    void SetUp() override {
        // Without DISPLAY no X server is reachable, so FALTA is called before any setup.
        if (qEnvironmentVariableIsEmpty("DISPLAY")) FALTA("an X server (xvfb, DISPLAY)");
        Fin::SetUp();
    }
    // Everything the helper has printed within the time given.
    static QStringList Salida(testsupport::Helper& otro, int esperaMs = 300) {
        QStringList lineas;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < esperaMs) {
            otro.process().waitForReadyRead(50);
            while (otro.process().canReadLine()) lineas << QString::fromUtf8(otro.process().readLine()).trimmed();
        }
        return lineas;
    }
};

TEST_F(FinXvfb, PexwinWindowsOfAnotherProgramAreAskedToCloseAndGoneWhenTheCallReturns) {
    // The helper program to start, the titles it creates ("hidden:" marks a hidden window), and
    // checks that the lookups see its windows before the call.
    struct Disposicion { const char* programa; QStringList titulos; std::function<void()> comprueba; };
    const Disposicion disposiciones[] = {
        // Top-level windows of a program without a window manager; a hidden application window.
        {"titledwindows", {"hidden:Pexwin", "Pexwin - EA4XYZ", "pexwin lower", "Otra ñ Ø"},
         [] {
             const auto aplicacion = windows::FindWindow("Pexwin");
             ASSERT_TRUE(aplicacion.has_value());
             // EsPropia is false for a window of another process.
             EXPECT_FALSE(aplicacion->EsPropia());
             EXPECT_FALSE(windows::IsWindowVisible(*aplicacion));
             EXPECT_TRUE(windows::FindWindow("Otra ñ Ø").has_value());  // UTF-8 titles read back whole
         }},
        // Client windows two levels below the root: frame -> wrapper -> client, as KWin lays them out.
        {"nestedwindows", {"Pexwin", "Pexwin - EA4XYZ", "pexwin lower"},
         [] {
             const auto cliente = windows::FindWindow("Pexwin");
             ASSERT_TRUE(cliente.has_value());
             EXPECT_EQ(windows::GetWindowText(*cliente), "Pexwin");
             EXPECT_TRUE(windows::IsWindowVisible(*cliente));
             const auto mayusculas = windows::FindWindow("PEXWIN");  // the whole title, in any case
             // The upper-case lookup reaches the same client window.
             EXPECT_TRUE(mayusculas && *mayusculas == *cliente);
         }},
    };
    struct Llamada { const char* nombre; std::function<void()> llamada; };
    // Both entry points run the Pexwin check, so each layout is tried with each.
    const Llamada llamadas[] = {{"FinPrograma", [this] { EXPECT_FALSE(SinFin(modulo::FinPrograma)); }},
                                {"DescargaFormularios", [] { modulo::DescargaFormularios(); }}};
    for (const Disposicion& d : disposiciones) {
        for (const Llamada& c : llamadas) {
            SCOPED_TRACE(std::string(d.programa) + " " + c.nombre);
            QFile::remove(dir.file("Trace_Doruna.trz"));
            // A fresh helper per combination, because the previous call closed its Pexwin windows.
            testsupport::Helper otro(d.programa, d.titulos);
            // WaitReady returns "ready" once the helper's windows exist.
            ASSERT_EQ(otro.WaitReady(), "ready");
            d.comprueba();
            const auto aplicacion = windows::FindWindow("Pexwin");
            const auto principal = windows::FindWindow("Pexwin - EA4XYZ");
            ASSERT_TRUE(aplicacion && principal);
            EXPECT_TRUE(windows::IsWindowVisible(*principal));

            QElapsedTimer reloj;
            reloj.start();
            c.llamada();
            const qint64 ms = reloj.elapsed();

            // Gone before the call returned: the helper waits 200 ms before each window goes.
            EXPECT_FALSE(windows::IsWindow(*aplicacion));
            EXPECT_FALSE(windows::IsWindowVisible(*principal));
            EXPECT_FALSE(windows::FindWindow("Pexwin").has_value());
            // Two windows go, 200 ms apart each, so a call that waits until they are gone takes at
            // least 2 × 200 = 400 ms.
            EXPECT_GE(ms, 400);
            const auto minusculas = windows::FindWindow("pexwin lower");
            ASSERT_TRUE(minusculas.has_value());
            EXPECT_TRUE(windows::IsWindowVisible(*minusculas));

            // Each request went to the client itself, none to a frame around it.
            QStringList pedidos = Salida(otro);
            // Sorted, because the order of the closing requests is not fixed.
            pedidos.sort();
            EXPECT_EQ(pedidos, (QStringList{"closed Pexwin", "closed Pexwin - EA4XYZ"}));
            EXPECT_TRUE(Lineas().contains("Pexwin running. Just about to TerminateTask"));
            // After Stop, the helper's last window is gone too.
            otro.Stop();
            EXPECT_FALSE(windows::FindWindow("pexwin lower").has_value());
        }
    }
}

// An own top-level widget turns up once in the enumeration, marked EsPropia, and TerminateTask
// closes it as a widget.
TEST_F(FinXvfb, OurOwnWindowsAreListedOnceAndClosedAsWidgets) {
    auto propia = Ventana("Pexwin propia");
    int vistas = 0;
    windows::EnumWindows([&](const windows::Ventana& v) {
        if (windows::GetWindowText(v) == "Pexwin propia") {
            ++vistas;
            EXPECT_TRUE(v.EsPropia());
        }
        // Returning true goes on to the next window.
        return true;
    });
    EXPECT_EQ(vistas, 1);
    modulo::TerminateTask("Pexwin");
    EXPECT_FALSE(propia->isVisible());
}
