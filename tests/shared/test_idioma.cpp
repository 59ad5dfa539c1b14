// Language texts, URL templates, the language settings, the help file and the trace.
#include "shared/idioma_pruebas.h"
#include "tests/shared/fixture_modulo.h"

#include "tests/support/botonesqt.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QTranslator>
#include <sys/stat.h>

using prompt::PromptScript;

// Small language tables: a key present in each, a NULL text under Vacio, one URL template with a
// placeholder, and a user table that has only Buscando.
class Idiomas : public ModuloTest {
protected:
    void SetUp() override {
        ModuloTest::SetUp();
        auto& e = modulo::Estado();
        QStringList sql;
        for (const QString& t : {"Espanyol", "Ingles", "Catalan", "URL"})
            sql << "CREATE TABLE " + t + " (Nombre TEXT, Texto MEMO)";
        sql << "INSERT INTO Espanyol VALUES ('Buscando', 'Buscando')"
            << "INSERT INTO Ingles VALUES ('Buscando', 'Searching'), ('Info', 'Information'), ('Vacio', NULL)"
            << "INSERT INTO Catalan VALUES ('Buscando', 'Cercant')"
            << "INSERT INTO URL VALUES ('URL_GMAPS_I', 'https://maps.example.org/?loc=%LOC%')";
        // Opened through WRKTablas, so closing that workspace later cuts TextoIdioma off from the
        // tables.
        e.dbTablas = e.WRKTablas.OpenDatabase(Base("tablas.mdb", sql));
        e.dbIdioma = dao::DBEngine::Instance().OpenDatabase(
            Base("mio.mdb", {"CREATE TABLE Language (Nombre TEXT, Texto MEMO)",
                             "INSERT INTO Language VALUES ('Buscando', 'Suchen')"}));
    }
};

TEST_F(Idiomas, EachLanguageReadsItsTableAndTheUserTableFallsBackToEnglish) {
    struct Caso { int idioma; QString clave, texto; };
    // 1, 2 and 3 read Espanyol, Ingles and Catalan. 4 reads the user table and falls back to
    // Ingles, as Info does. A missing key or a NULL text gives "". A key with a quote and a
    // statement is taken as a plain key and finds nothing.
    const Caso casos[] = {
        {1, "Buscando", "Buscando"}, {2, "Buscando", "Searching"}, {3, "Buscando", "Cercant"},
        {4, "Buscando", "Suchen"},   {4, "Info", "Information"},   {4, "NoHay", ""},
        {2, "NoHay", ""},            {2, "Vacio", ""},             {2, "O'Brien'; DROP TABLE Ingles", ""},
    };
    for (const Caso& c : casos) {
        modulo::Estado().Idioma = c.idioma;
        EXPECT_EQ(modulo::TextoIdioma(c.clave), c.texto) << c.idioma << " " << c.clave.toStdString();
    }
    modulo::Estado().Idioma = 1;
    // The template comes back as stored, %LOC% included.
    EXPECT_EQ(modulo::TextoURL("URL_GMAPS_I"), "https://maps.example.org/?loc=%LOC%");
    EXPECT_EQ(modulo::TextoURL("URL_NADA"), "");
}

// Texts of this program that an older logging program's tables may lack.
TEST_F(Idiomas, TheProgramsOwnTextsFallBackToEnglishWhereTheTablesLackTheKey) {
    struct Caso { int idioma; const char* clave; QString texto; };
    // TextoPropio gives the default where the key is missing, the text is NULL, or the language is
    // still 0.
    const Caso casos[] = {
        {1, "Buscando", "Buscando"}, {3, "Buscando", "Cercant"}, {4, "Buscando", "Suchen"},
        {1, "NoHay", "Not there"},   {3, "NoHay", "Not there"},  {4, "NoHay", "Not there"},
        {2, "Vacio", "Not there"},   {0, "Buscando", "Not there"},  // before the language is read
    };
    for (const Caso& c : casos) {
        modulo::Estado().Idioma = c.idioma;
        EXPECT_EQ(modulo::TextoPropio(c.clave, "Not there"), c.texto) << c.idioma << " " << c.clave;
    }
}

// Qt's own buttons and dialogs speak the program's language; the user's own language
// file takes the system's.
TEST_F(Idiomas, QtsOwnTextsFollowTheProgramsLanguage) {
    const QLocale ingles(QLocale::English, QLocale::UnitedStates);
    const QLocale catalan(QLocale::Catalan, QLocale::Spain);
    // The system's language must not matter where the program's is set.
    for (const QLocale& sistema : {ingles, catalan}) {
        // BotonesPorIdioma is indexed by language minus one: TraduceQt(1) gives entry 0 and
        // TraduceQt(3) gives entry 2.
        for (const BotonesQt& esperados : BotonesPorIdioma()) {
            SCOPED_TRACE(testing::Message() << esperados.idioma << " " << sistema.name().toStdString());
            QLocale::setDefault(sistema);
            modulo::TraduceQt(esperados.idioma);
            EXPECT_EQ(BotonesActuales(), esperados);
        }
    }
    // The user's own language file: the system's language.
    const std::vector<BotonesQt>& b = BotonesPorIdioma();
    // Language 4 follows the system locale: Catalan gives entry 2 (language 3) and English gives
    // entry 1 (language 2).
    for (const auto& [sistema, esperados] : {std::pair{catalan, b[2]}, std::pair{ingles, b[1]}}) {
        QLocale::setDefault(sistema);
        modulo::TraduceQt(4);
        EXPECT_EQ(BotonesActuales(), esperados) << sistema.name().toStdString();
    }
    // English and language 2 are restored so that later tests see Qt untranslated.
    QLocale::setDefault(ingles);
    modulo::TraduceQt(2);
}

// The start-up asks for its language more than once; Qt's translation is read once, and
// the windows are not told again to translate themselves.
TEST_F(Idiomas, TheSameLanguageAskedAgainKeepsQtsTranslation) {
    const auto instalado = [] {
        // The translator is found as the application's direct child named TraduccionQt.
        return QCoreApplication::instance()->findChild<QTranslator*>("TraduccionQt", Qt::FindDirectChildrenOnly);
    };
    // Every translator installed or removed tells the application its language changed.
    struct Cambios : QObject {
        int veces = 0;
        bool eventFilter(QObject* o, QEvent* e) override {
            // Only events sent to the application itself are counted.
            if (o == QCoreApplication::instance() && e->type() == QEvent::LanguageChange) ++veces;
            // false lets every event go on to its target.
            return false;
        }
    } cambios;
    QCoreApplication::instance()->installEventFilter(&cambios);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    modulo::TraduceQt(1);
    ASSERT_NE(instalado(), nullptr);
    const int antes = cambios.veces;
    // Asking for language 1 again installs and removes nothing, so no LanguageChange is sent.
    modulo::TraduceQt(1);
    EXPECT_EQ(cambios.veces, antes);
    EXPECT_EQ(BotonesActuales(), BotonesPorIdioma()[0]);
    modulo::TraduceQt(3);
    // A different language swaps the translator, and that sends LanguageChange.
    EXPECT_GT(cambios.veces, antes);
    EXPECT_EQ(BotonesActuales(), BotonesPorIdioma()[2]);
    modulo::TraduceQt(2);
    // English needs no translator, so none is left installed.
    EXPECT_EQ(instalado(), nullptr);
}

TEST_F(Idiomas, BeforeTheLanguageIsReadEveryTextIsLangZeroAndNoDatabaseIsTouched) {
    modulo::Estado().Idioma = 0;
    // With the workspace closed, "Lang #0!" shows the text is given without reading any database.
    modulo::Estado().WRKTablas.Close();
    EXPECT_EQ(modulo::TextoIdioma("Buscando"), "Lang #0!");
}

// A language outside 1 to 4 is reported with the title "Configuration error", traced, and ends
// through TerminaYa, not FinPrograma.
TEST_F(Idiomas, AnUnsupportedLanguageIsToldTracedAndEndsAtOnce) {
    modulo::Estado().Idioma = 7;
    // Tracing is switched on here because this fixture does not do it.
    TraceEnCarpeta();
    PromptScript script;
    script.Answer(prompt::OK);
    EXPECT_FALSE(SinFin([] { modulo::TextoIdioma("Buscando"); }));
    EXPECT_EQ(script.Texts(), QStringList{"Language Nr. 7 not supported for Text-Key = Buscando"});
    EXPECT_EQ(script.Prompts()[0].message.title, "Configuration error");
    EXPECT_TRUE(Traza().contains(" Language Nr. 7 not supported for Text-Key = Buscando\r\n"));
    EXPECT_EQ(fines, QStringList{"TerminaYa"});
}

TEST_F(Idiomas, TheLanguageSettingsComeFromTheConfigurationRecord) {
    auto& e = modulo::Estado();
    e.dbConfig = e.WRKConfig.OpenDatabase(BaseConfig("config.mdb", 3));
    EXPECT_EQ(modulo::LeeIdioma(), 3);
    EXPECT_EQ(modulo::LeeFicIdioma(), "mi.mdb");

    // 999 is no language, so LeeIdioma asks the choice hook and stores its answer, 1, in
    // Configuracion.
    e.dbConfig.Execute("UPDATE Configuracion SET Idioma = 999");
    modulo::PonEleccionIdiomaParaPruebas([] { return 1; });
    EXPECT_EQ(modulo::LeeIdioma(), 1);
    // Cleared so that later calls do not reach the hook.
    modulo::PonEleccionIdiomaParaPruebas(nullptr);
    EXPECT_EQ(e.dbConfig.OpenRecordset("SELECT Idioma FROM Configuracion").Fields(0).Value().toInt(), 1);

    e.dbConfig.Execute("DELETE FROM Configuracion");
    // The path is kept to reopen the database after the end has closed it.
    const QString ruta = e.dbConfig.Name();
    PromptScript script;
    script.Answer(prompt::OK);
    EXPECT_FALSE(SinFin([] { modulo::LeeIdioma(); }));
    // The program end closed the workspaces.
    EXPECT_FALSE(e.dbConfig.IsOpen());
    e.WRKConfig = dao::DBEngine::Instance().CreateWorkspace("WRKConfig", "admin", "", 2);
    e.dbConfig = e.WRKConfig.OpenDatabase(ruta);
    // While a QSO is being entered the user may keep the program: the caller goes on.
    modulo::PonLectorIndicativo([] { return QString("EA4XYZ"); });
    // OK dismisses the missing-file message. No answers FinPrograma's question, the third prompt,
    // so the program is kept and LeeFicIdioma returns "".
    script.Answer(prompt::OK).Answer(prompt::No);
    EXPECT_EQ(modulo::LeeFicIdioma(), "");
    EXPECT_EQ(script.Texts(), (QStringList{"Language not found", "Language file not found", "Lang #0!"}));
    // Only the end reached through LeeIdioma is listed. The end refused with No adds nothing.
    EXPECT_EQ(fines, (QStringList{"FinPrograma"}));
}

// The logging program's compiled help where the folder has it, else the HTML help of our own.
TEST_F(Idiomas, TheHelpFileFollowsTheLanguage) {
    // Languages 1 and 3 use doruna, 2 and 4 use doruna_e. The .chm of that name in the folder is
    // taken if present; otherwise the .html is used, whatever other .chm lies there.
    const struct {
        int idioma;
        const char* instalada;  // the compiled help in the folder, or none
        const char* ayuda;
    } casos[] = {
        {1, nullptr, "/doruna.html"},   {2, nullptr, "/doruna_e.html"},     {3, nullptr, "/doruna.html"},
        {4, nullptr, "/doruna_e.html"}, {1, "doruna.chm", "/doruna.chm"},   {3, "doruna.chm", "/doruna.chm"},
        {2, "doruna.chm", "/doruna_e.html"}, {2, "doruna_e.chm", "/doruna_e.chm"}, {4, "doruna_e.chm", "/doruna_e.chm"},
        {1, "doruna_e.chm", "/doruna.html"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.idioma) + " " + (c.instalada ? c.instalada : "-"));
        if (c.instalada) testsupport::WriteFile(dir.file(c.instalada), "ITSF");
        modulo::Estado().Idioma = c.idioma;
        modulo::AsignaFicheroAyuda();
        EXPECT_EQ(modulo::Estado().FicheroAyuda, dir.path() + c.ayuda);
        // Removed so that the next case starts with no compiled help.
        if (c.instalada) QFile::remove(dir.file(c.instalada));
    }
}

class Trazas : public ModuloTest {};

TEST_F(Trazas, TheLineCarriesDateTimeMillisecondsAndText) {
    const QDate d(2009, 3, 7);
    struct Caso { int ms; QString milis; };
    // The digits the code gives: 7 → "007", 45 → "045", 123 → "123" and 0 → "00".
    for (const Caso& c : {Caso{0, "00"}, Caso{7, "007"}, Caso{45, "045"}, Caso{123, "123"}}) {
        const QString linea = modulo::LineaTrace(QDateTime(d, QTime(14, 5, 9, c.ms)), "Entering X");
        // The separators are captured and must repeat, so any locale's separator is accepted as
        // long as day, month and year keep this order.
        static const QRegularExpression forma("^07(\\D)03\\g{1}2009 14(\\D)05\\g{2}09\\.(\\d+) Entering X$");
        const auto m = forma.match(linea);
        ASSERT_TRUE(m.hasMatch()) << linea.toStdString();
        EXPECT_EQ(m.captured(3), c.milis);
    }
}

// The ar_EG pattern puts a U+200F mark after each separator. The marks are dropped, so the line
// holds plain "07/03/2009".
TEST_F(Trazas, DirectionMarksOfTheLocalesDateFormatAreNoSeparators) {
    const QDateTime momento(QDate(2009, 3, 7), QTime(14, 5, 9, 7));
    struct Caso { const char* local; QString linea; };
    const Caso casos[] = {
        {"ar_EG", "07/03/2009 14:05:09.007 X"},  // "d\u200F/M\u200F/yyyy"
        {"he_IL", "07.03.2009 14:05:09.007 X"},
        {"es_ES", "07/03/2009 14:05:09.007 X"},
    };
    for (const Caso& c : casos) EXPECT_EQ(modulo::LineaTrace(momento, "X", QLocale(c.local)), c.linea) << c.local;
}

TEST_F(Trazas, TraceFilesAreTheUsersAloneAndNeverFollowALink) {
    TraceEnCarpeta();
    // Under umask 022 a default file would be 0644; the trace file still comes out as 0600.
    const mode_t antes = ::umask(022);
    modulo::Trace("uno");
    ::umask(antes);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.file("Trace_Doruna.trz")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A link planted under the trace file's name is not written through.
    const QString victima = dir.file("victima.txt");
    testsupport::WriteFile(victima, "intacta\n");
    // A link to another file under the Callbook trace name; writing there must leave the target
    // unchanged.
    ASSERT_EQ(::symlink(QFile::encodeName(victima).constData(),
                        QFile::encodeName(dir.file("Trace_Doruna_Callbook.trz")).constData()), 0);
    modulo::TraceCallbook("dos");
    EXPECT_EQ(testsupport::ReadFile(victima), "intacta\n");
}

TEST_F(Trazas, LinesAreAppendedOnlyWhileTracingIsOn) {
    // Tracing is not on yet, so no file is created.
    modulo::Trace("nada");
    EXPECT_FALSE(QFile::exists(dir.file("Trace_Doruna.trz")));
    TraceEnCarpeta();
    modulo::Trace("uno");
    modulo::Trace("dos");
    modulo::TraceCallbook("tres");
    // Two lines each end in "\r\n", so the split gives "… uno", "… dos" and an empty last piece: 3
    // parts.
    const QStringList lineas = Traza().split("\r\n");
    ASSERT_EQ(lineas.size(), 3);
    EXPECT_TRUE(lineas[0].endsWith(" uno"));
    EXPECT_TRUE(lineas[1].endsWith(" dos"));
    // TraceCallbook writes to a file of its own, not to Trace_Doruna.trz.
    EXPECT_TRUE(testsupport::ReadFile(dir.file("Trace_Doruna_Callbook.trz")).endsWith(" tres\r\n"));

    // No folder of the user's own: nothing is written, above all not in the current
    // folder, where another user may have planted the files.
    const QString antes = QDir::currentPath();
    QDir(dir.path()).mkdir("sub");
    QDir::setCurrent(dir.file("sub"));
    // An empty folder and a relative one both resolve against the current folder, and neither may
    // be written to.
    for (const QString& carpeta : {QString(), QStringLiteral("rel/")}) {
        modulo::Estado().CarpetaTrace = carpeta;
        modulo::Trace("aqui");
        modulo::TraceCallbook("aqui");
    }
    QDir::setCurrent(antes);
    EXPECT_EQ(QDir(dir.file("sub")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});

    // A trace file that cannot be written loses the line and nothing else.
    modulo::Estado().CarpetaTrace = dir.file("no/existe/");
    EXPECT_NO_THROW(modulo::Trace("perdida"));
    // Folder paths here end in "/", as the CarpetaTrace values above do.
    EXPECT_TRUE(modulo::CarpetaTemporal().endsWith("/"));
}

TEST_F(Idiomas, WithoutAFolderOfItsOwnTracingIsOffAndTheUserIsToldInTheLanguage) {
    auto& e = modulo::Estado();
    e.dbTablas.Execute("INSERT INTO Espanyol VALUES ('TraceSinCarpeta', 'Sin traza')");
    e.dbTablas.Execute("INSERT INTO Catalan VALUES ('TraceSinCarpeta', 'Sense traça')");
    const QString ingles = "Tracing is on (TRACE.YES), but there is no folder of your own for the trace files "
                           "($XDG_RUNTIME_DIR or ~/.cache/doruna): no trace is written.";
    struct Caso { int idioma; QString texto; };
    // 1 and 3 read their tables. 2 has no such key and 0 reads no table, so both show the English
    // text built into the program.
    for (const Caso& c : {Caso{1, "Sin traza"}, Caso{3, "Sense traça"}, Caso{2, ingles}, Caso{0, ingles}}) {
        e.Idioma = c.idioma;
        PromptScript script;
        script.Answer(prompt::OK);
        // Tracing on, no folder, and the title to show.
        modulo::AvisaTraceSinCarpeta(true, "", "Bralto");
        EXPECT_EQ(script.Texts(), QStringList{c.texto}) << c.idioma;
        ASSERT_EQ(script.Prompts().size(), 1u);
        EXPECT_EQ(script.Prompts()[0].message.title, "Bralto");
    }
    // A folder, or tracing off: nothing to tell.
    PromptScript script;
    // A folder exists, or tracing is off: no prompt is shown in either case.
    modulo::AvisaTraceSinCarpeta(true, dir.path() + "/", "Bralto");
    modulo::AvisaTraceSinCarpeta(false, "", "Bralto");
    EXPECT_TRUE(script.Prompts().empty());
}
