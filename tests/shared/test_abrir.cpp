// The INI file's two paths and the opening loop of the configuration and log databases.
#include "tests/shared/fixture_modulo.h"

#include <QFileInfo>

#include <functional>
#include <sys/stat.h>

using prompt::PromptScript;

namespace {
const QString IniFalta = "Error accessing the INI file: %1/Doruna.ini\r\nPlease report it to the author";
}

// IniRutas covers reading and writing the two INI keys, LastOpenConfig and LastOpenLog, with the
// fixture's temporary folder as the program folder through DORUNA_DIR.
class IniRutas : public ModuloTest {};

// Only a bare name is joined to the program folder. A value with any "/" comes back exactly as
// written, even a relative one such as "datos/config.mdb", which is not resolved against the
// folder.
TEST_F(IniRutas, AValueWithAFolderIsTakenAsItStandsAndABareNameInTheProgramFolder) {
    struct Caso { QString valor, esperado; };
    const QString p = dir.path();
    const Caso casos[] = {
        {"config.mdb", p + "/config.mdb"},
        {"/srv/doruna/config.mdb", "/srv/doruna/config.mdb"},
        {"/config.mdb", "/config.mdb"},  // a leading "/" is the root: absolute
        {"datos/config.mdb", "datos/config.mdb"},
    };
    for (const Caso& c : casos) {
        // The section is written "[Startup]" and the config key "lastopenconfig", yet both values
        // are found, so section and key are matched without regard to case. One INI holds the same
        // value under both keys for LeeIniConfig and LeeIniLog.
        Ini("[Startup]\r\nlastopenconfig=" + c.valor + "\r\nLastOpenLog=" + c.valor + "\r\n");
        // Nothing is scripted, and the empty check below shows that reading a present value never
        // asks anything.
        PromptScript script;
        EXPECT_EQ(modulo::LeeIniConfig(), c.esperado) << c.valor.toStdString();
        EXPECT_EQ(modulo::LeeIniLog(), c.esperado);
        EXPECT_TRUE(script.Prompts().empty());
    }
}

TEST_F(IniRutas, AMissingFileKeyOrValueWarnsAndFallsBackToTheProgramFolder) {
    // These are the three ways the value can be missing. A null QString means the file is removed,
    // then come a section without either key, and keys with empty values.
    for (const QString& contenido : {QString(), QString("[STARTUP]\r\nOtra=1\r\n"), QString("[STARTUP]\r\nLastOpenConfig=\r\nLastOpenLog=\r\n")}) {
        if (contenido.isNull()) QFile::remove(dir.file("Doruna.ini")); else Ini(contenido);
        PromptScript script;
        // Two OKs are scripted because each read warns on its own: LeeIniConfig raises one message
        // and LeeIniLog the other, before each falls back to config.mdb or log.mdb in the program
        // folder.
        script.Answer(prompt::OK).Answer(prompt::OK);
        EXPECT_EQ(modulo::LeeIniConfig(), dir.path() + "/config.mdb");
        EXPECT_EQ(modulo::LeeIniLog(), dir.path() + "/log.mdb");
        ASSERT_EQ(script.Prompts().size(), 2u);
        const prompt::Message& m = script.Prompts()[0].message;
        // The warning names the INI path inside the program folder, so %1 is filled with
        // dir.path().
        EXPECT_EQ(m.text, IniFalta.arg(dir.path()));
        EXPECT_EQ(m.icon, prompt::Critical);
        EXPECT_EQ(m.title, "Warning !");
    }
}

TEST_F(IniRutas, WritingKeepsTheOtherLinesAndAFailedWriteIsToldAndTraced) {
    Ini("; Doruna\r\n[STARTUP]\r\nLastOpenLog=log.mdb\r\n[Otra]\r\nx=1\r\n");
    // The new key goes after the section's last line and before the next section header. The
    // comment line, the existing LastOpenLog and the [Otra] section stay in place, byte for byte,
    // with CRLF endings.
    EXPECT_TRUE(modulo::EscribeIniConfig("/datos/config.mdb"));
    EXPECT_EQ(IniTexto(), "; Doruna\r\n[STARTUP]\r\nLastOpenLog=log.mdb\r\nLastOpenConfig=/datos/config.mdb\r\n[Otra]\r\nx=1\r\n");

    QFile::remove(dir.file("Doruna.ini"));
    // A directory with the INI's name cannot be written as a file, so the next write must fail.
    QDir(dir.path()).mkdir("Doruna.ini");  // a folder where the file should be
    TraceEnCarpeta();
    PromptScript script;
    script.Answer(prompt::OK);
    // On failure EscribeIniLog returns false after one message that the user closes with OK.
    EXPECT_FALSE(modulo::EscribeIniLog("log2.mdb"));
    ASSERT_EQ(script.Prompts().size(), 1u);
    EXPECT_TRUE(script.Prompts()[0].message.text.startsWith("Error 21 writing the INI file: " + dir.path() + "/Doruna.ini\r\n"));
    // Traza() reads the raw trace file, so the leading space (after the time stamp) and the
    // closing CRLF pin the traced line to the same text the message starts with.
    EXPECT_TRUE(Traza().contains(" Error 21 writing the INI file: " + dir.path() + "/Doruna.ini\r\n"));
}

// AbrirBases covers the open loop: take the INI path, try to open it, tell the failure, offer the
// file dialog, and try again with the chosen file until one opens.
class AbrirBases : public ModuloTest {};

TEST_F(AbrirBases, AChosenDatabaseUnderANonLatinFolderIsWrittenBackAndFoundAgain) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromUtf8("Документы")));
    const QString elegida = BaseConfig(QString::fromUtf8("Документы/config.mdb"));
    Ini("[STARTUP]\r\nLastOpenConfig=/nada/config.mdb\r\n");
    {
        PromptScript script;
        // The INI path does not exist, so the first prompt is the missing-file message, answered
        // OK, and the second is the picker, which returns the file under the non-Latin folder.
        script.Answer(prompt::OK).ChooseFile(elegida);
        modulo::AbrirConfig(false);
        EXPECT_EQ(script.Prompts().size(), 2u);
    }
    // The first open left dbConfig open, so it is closed before the second AbrirConfig opens the
    // same file.
    modulo::Estado().dbConfig.Close();
    // Nothing is scripted. The chosen path must now be read back from the INI and open without a
    // message or a dialog.
    PromptScript script;  // the next start finds it with no question
    EXPECT_EQ(modulo::LeeIniConfig(), elegida);
    modulo::AbrirConfig(false);
    EXPECT_TRUE(script.Prompts().empty());
    EXPECT_EQ(modulo::Estado().dbConfig.Name(), elegida);
}

TEST_F(AbrirBases, TheConfiguredDatabaseOpensTracesAndLeavesTheIniAlone) {
    const QString ruta = BaseConfig();
    Ini("[STARTUP]\r\nLastOpenConfig=config.mdb\r\n");
    TraceEnCarpeta();
    PromptScript script;
    modulo::AbrirConfig(false);
    EXPECT_TRUE(modulo::Estado().dbConfig.IsOpen());
    // The configuration database is opened shared, not exclusive.
    EXPECT_FALSE(modulo::Estado().dbConfig.Exclusive());
    EXPECT_TRUE(script.Prompts().empty());
    EXPECT_TRUE(Traza().contains(" Using Config: " + ruta + "\r\n"));
    // A path that opens on the first try is not rewritten, not even a bare name into a full path.
    EXPECT_EQ(IniTexto(), "[STARTUP]\r\nLastOpenConfig=config.mdb\r\n");
}

TEST_F(AbrirBases, AMissingFileIsToldAndTheChosenOneIsWrittenBack) {
    const QString otra = BaseConfig("otra.mdb");
    Ini("[STARTUP]\r\nLastOpenConfig=/nada/config.mdb\r\n");
    TraceEnCarpeta();
    PromptScript script;
    script.Answer(prompt::OK).ChooseFile(otra);
    modulo::AbrirConfig(false);
    ASSERT_EQ(script.Prompts().size(), 2u);
    EXPECT_EQ(script.Prompts()[0].message.text,
              "File /nada/config.mdb does not exist.\r\nPlease select a valid configuration file.");
    const prompt::FileDialog& d = script.Prompts()[1].fileDialog;
    EXPECT_EQ(d.title, "Select the configuration file to use");
    // The dialog's flags, filter, default extension and starting folder are fixed values. The
    // expected flags value is taken as it stands.
    EXPECT_EQ(d.flags, 6148);
    EXPECT_EQ(d.filter, "Database files (*.mdb)|*.mdb");
    EXPECT_EQ(d.defaultExtension, ".mdb");
    // The dialog starts in the folder of the missing path, even though "/nada" itself does not
    // exist.
    EXPECT_EQ(d.initialFolder, "/nada");
    EXPECT_TRUE(Traza().contains(" File /nada/config.mdb does not exist.\r\n"));
    EXPECT_TRUE(IniTexto().contains("LastOpenConfig=" + otra + "\r\n"));
    // After the picker, the current directory is the program folder again.
    EXPECT_EQ(QDir::currentPath(), dir.path());  // back in the program folder
}

// A directory at the configured path gets the same missing-file text as an absent path, and the
// bare name is shown joined to the program folder.
TEST_F(AbrirBases, AFolderAtThePathIsNoFileAndIsToldAsMissing) {
    QDir(dir.path()).mkdir("config.mdb");
    const QString otra = BaseConfig("otra.mdb");
    Ini("[STARTUP]\r\nLastOpenConfig=config.mdb\r\n");
    PromptScript script;
    script.Answer(prompt::OK).ChooseFile(otra);
    modulo::AbrirConfig(false);
    ASSERT_EQ(script.Prompts().size(), 2u);
    EXPECT_EQ(script.Prompts()[0].message.text,
              "File " + dir.path() + "/config.mdb does not exist.\r\nPlease select a valid configuration file.");
    EXPECT_EQ(modulo::Estado().dbConfig.Name(), otra);
}

TEST_F(AbrirBases, AFallbackPathThatOpensIsNotWrittenToTheIni) {
    BaseConfig();
    PromptScript script;
    // The one OK answers the missing-INI warning. The fallback config.mdb in the program folder
    // then opens, so no dialog follows.
    script.Answer(prompt::OK);  // the INI file is missing
    modulo::AbrirConfig(false);
    EXPECT_TRUE(modulo::Estado().dbConfig.IsOpen());
    // The fallback path is used but not saved, so no INI file is created.
    EXPECT_FALSE(QFile::exists(dir.file("Doruna.ini")));
}

TEST_F(AbrirBases, EachFailureHasItsMessageAndTheLoopEndsOnlyWithAValidDatabase) {
    const QString buena = BaseConfig("buena.mdb");
    const QString sinTabla = Base("sintabla.mdb", {"CREATE TABLE Otra (Idioma SMALLINT)"});
    const QString sinCampo = Base("sincampo.mdb", {"CREATE TABLE Configuracion (Otro SMALLINT)"});
    const QString soloLectura = BaseConfig("ro.mdb");
    ::chmod(QFile::encodeName(soloLectura).constData(), 0444);
    Ini("[STARTUP]\r\nLastOpenConfig=" + sinTabla + "\r\n");
    TraceEnCarpeta();
    PromptScript script;
    // Each failure costs two prompts, a message and then a dialog. The first pick is sinTabla
    // again, the file that just failed, and it is tried and told again rather than taken as
    // chosen.
    script.Answer(prompt::OK).ChooseFile(sinTabla)  // a file picked that fails again loops
        .Answer(prompt::OK).ChooseFile(sinCampo)
        .Answer(prompt::OK).ChooseFile(soloLectura)
        .Answer(prompt::OK).ChooseFile(buena);
    modulo::AbrirConfig(false);
    const QStringList t = script.Texts();
    const QString invalida = "File %1 is not a valid database.\r\nPlease select a valid configuration file.";
    // 8 = four failures × (message + dialog). The fifth file, buena, opens and ends the loop with
    // no further prompt. The even entries are the messages.
    ASSERT_EQ(t.size(), 8);
    EXPECT_EQ(t[0], invalida.arg(sinTabla));
    // A file with a missing table or field is told with the Information icon, while the read-only
    // file at entry 6 is told with Critical.
    EXPECT_EQ(script.Prompts()[0].message.icon, prompt::Information);
    EXPECT_EQ(t[2], invalida.arg(sinTabla));
    EXPECT_EQ(t[4], invalida.arg(sinCampo));
    EXPECT_EQ(t[6], "File " + soloLectura + " cannot be open.\r\nUse Windows Explorer to check its properties and "
                    "make sure that it's not marked as read-only");
    EXPECT_EQ(script.Prompts()[6].message.icon, prompt::Critical);
    EXPECT_EQ(modulo::Estado().dbConfig.Name(), buena);
    // The trace records a different error number for the missing table and for the read-only file,
    // each tagged with the function name.
    EXPECT_TRUE(Traza().contains(" Error 3265 in AbrirConfig "));
    EXPECT_TRUE(Traza().contains(" Error 3051 in AbrirConfig "));
}

TEST_F(AbrirBases, ADatabaseHeldByAnotherProgramIsToldAsAlreadyOpen) {
    const QString ruta = BaseLog();
    const QString otra = BaseLog("otra.mdb");
    Ini("[STARTUP]\r\nLastOpenLog=log.mdb\r\n");
    // A separate helper process holds the log database exclusively. WaitReady returning "ready"
    // means the lock exists before AbrirLog tries the file.
    testsupport::Helper holder("dbholder", {ruta, "exclusive"});
    ASSERT_EQ(holder.WaitReady(), "ready");
    TraceEnCarpeta();
    PromptScript script;
    script.Answer(prompt::OK).ChooseFile(otra);
    modulo::AbrirLog(false);
    ASSERT_EQ(script.Prompts().size(), 2u);
    EXPECT_EQ(script.Prompts()[0].message.text,
              "File " + ruta + " already open. Make sure it's not locked by another program.");
    EXPECT_EQ(script.Prompts()[1].fileDialog.title, "Select the log file to use");
    EXPECT_TRUE(Traza().contains(" Error 3356 in AbrirLog "));
    EXPECT_TRUE(Traza().contains(" Using Log: " + otra + "\r\n"));
    EXPECT_TRUE(modulo::Estado().dbLog.IsOpen());
    EXPECT_TRUE(IniTexto().contains("LastOpenLog=" + otra));
}

// A damaged file is found damaged again however often it is tried: Yes repairs it first
// where the program offers a repair, and the user picks another file where that cannot
// make it usable. A file found beyond repair is not asked about again.
TEST_F(AbrirBases, ADamagedFileAsksToRetryAndYesRepairsItOrOffersTheDialogNeverTheSameQuestion) {
    const QString rota = dir.file("rota.mdb");
    const QString buena = BaseLog("buena.mdb");
    const QByteArray basura = "not a database at all, just text";
    // Ninguna installs no repair hook. Repara's hook swaps in a valid log database. NoPuede's hook
    // marks the file irreparable and reports failure.
    enum Reparacion { Ninguna, Repara, NoPuede };
    const struct Caso {
        const char* nombre;
        Reparacion reparacion;
        prompt::Answer respuesta;
        bool eligeOtra;  // the dialog follows the question
    } casos[] = {
        {"No", Repara, prompt::No, true},
        {"no repair offered", Ninguna, prompt::Yes, true},
        {"repaired", Repara, prompt::Yes, false},
        {"beyond repair", NoPuede, prompt::Yes, true},  // last: the file stays known so below
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case starts again from the same text-only file, with the INI pointing at it.
        testsupport::WriteFile(rota, basura);
        Ini("[STARTUP]\r\nLastOpenLog=" + rota + "\r\n");
        // Contexto is the word that follows the error number in the retry question.
        modulo::Estado().Contexto = "Opening";
        // This clears any mark left by an earlier case, so each case is asked the retry question
        // again.
        modulo::Estado().Irreparables.clear();
        QStringList reparadas;
        if (c.reparacion != Ninguna)
            modulo::Estado().ReparaDanyada = [&](const QString& ruta, const QString& esquema) {
                // The hook receives the path and the name of the expected schema, which is "log"
                // for AbrirLog.
                reparadas << ruta + " " + esquema;
                if (c.reparacion == NoPuede) {
                    modulo::MarcaIrreparable(ruta);
                    return false;
                }
                // The repair replaces the damaged file with a copy of buena, so the retry then
                // opens rota itself.
                EXPECT_TRUE(QFile::remove(ruta));
                EXPECT_TRUE(QFile::copy(buena, ruta));
                return true;
            };
        else
            modulo::Estado().ReparaDanyada = nullptr;
        PromptScript script;
        script.Answer(c.respuesta);
        if (c.eligeOtra) script.ChooseFile(buena);
        modulo::AbrirLog(false);
        // Two prompts mean the question was followed by the dialog. One prompt means the repaired
        // file opened on the retry.
        ASSERT_EQ(script.Prompts().size(), c.eligeOtra ? 2u : 1u);
        const prompt::Message& m = script.Prompts()[0].message;
        EXPECT_TRUE(m.text.startsWith("Error 3343 Opening Unrecognized database format")) << m.text.toStdString();
        EXPECT_TRUE(m.text.endsWith("\r\n Do you want to retry?"));
        EXPECT_EQ(m.buttons, prompt::YesNo);
        if (c.eligeOtra) EXPECT_TRUE(script.Prompts()[1].isFileDialog);
        EXPECT_EQ(modulo::Estado().dbLog.Name(), c.eligeOtra ? buena : rota);
        // The hook runs only on Yes and only when one is installed. No, or Yes without a hook,
        // goes straight to the dialog.
        const bool preguntada = c.respuesta == prompt::Yes && c.reparacion != Ninguna;
        EXPECT_EQ(reparadas, preguntada ? QStringList{rota + " log"} : QStringList());
        // Without a successful repair, the damaged file on disk is left exactly as written.
        if (c.reparacion != Repara || c.respuesta == prompt::No) EXPECT_EQ(testsupport::ReadFile(rota), basura);
        // dbLog is closed so that the next case starts from a closed handle.
        modulo::Estado().dbLog.Close();
    }
    // Asked for again, the file beyond repair goes straight to the dialog.
    Ini("[STARTUP]\r\nLastOpenLog=" + rota + "\r\n");
    PromptScript script;
    script.ChooseFile(buena);
    // The last case left rota marked irreparable, so this time the dialog is the only prompt.
    modulo::AbrirLog(false);
    ASSERT_EQ(script.Prompts().size(), 1u);
    EXPECT_TRUE(script.Prompts()[0].isFileDialog);
    // The last hook still refers by reference to the loop's case and list, which are gone now, so
    // it is cleared.
    modulo::Estado().ReparaDanyada = nullptr;
}

// A damaged page of the configuration that opening does not read is found all the same,
// before a later read fails.
TEST_F(AbrirBases, AConfigurationThatOpensButIsDamagedIsTakenAsDamaged) {
    const QString ruta = BaseConfig();
    testsupport::Sql(ruta, "CREATE TABLE relleno (x TEXT)");
    // The 500 rows of 200 hex characters each (hex of 100 zero bytes) make the file span many
    // pages, so its last page is one that opening does not read.
    testsupport::Sql(ruta, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                           "INSERT INTO relleno SELECT hex(zeroblob(100)) FROM n");
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The last 4096 bytes are overwritten with 'x', which damages that trailing page while the
    // header stays intact.
    f.seek(f.size() - 4096);
    f.write(QByteArray(4096, 'x'));
    f.close();
    Ini("[STARTUP]\r\nLastOpenConfig=" + ruta + "\r\n");
    modulo::Estado().Contexto = "Opening";
    PromptScript script;
    // No to the retry and Cancel in the picker end the program, so SinFin returns false.
    script.Answer(prompt::No).CancelFile();
    EXPECT_FALSE(SinFin([] { modulo::AbrirConfig(false); }));
    ASSERT_FALSE(script.Prompts().empty());
    EXPECT_TRUE(script.Prompts()[0].message.text.startsWith("Error 3049 Opening The database '" + ruta + "' is damaged"))
        << script.Prompts()[0].message.text.toStdString();
}

TEST_F(AbrirBases, CancelInThePickerEndsTheProgramWithNothingWritten) {
    const QString rota = dir.file("rota.mdb");
    testsupport::WriteFile(rota, "not a database at all, just text");
    const QString ini = "[STARTUP]\r\nLastOpenConfig=/nada/config.mdb\r\nLastOpenLog=" + rota + "\r\n";
    // Each case pairs an open with the first answer its failure asks for. The config's missing
    // file takes OK, and the log's bad format takes No to the retry.
    struct Caso { std::function<void()> abre; prompt::Answer primera; };
    const Caso casos[] = {
        {[] { modulo::AbrirConfig(false); }, prompt::OK},  // the file does not exist
        {[] { modulo::AbrirLog(false); }, prompt::No},     // not a database: the retry question
    };
    for (const Caso& c : casos) {
        Ini(ini);
        // fines is cleared so the check below sees only this case's ends.
        fines.clear();
        // The end does not return; the loop must not go on to another question.
        PromptScript script;
        script.Answer(c.primera).CancelFile();
        EXPECT_FALSE(SinFin(c.abre));
        EXPECT_EQ(script.Prompts().size(), 2u);
        // Cancel ends through FinPrograma exactly once, and nothing is asked after it.
        EXPECT_EQ(fines, QStringList({"FinPrograma"}));
        // The INI is byte for byte the one written, so no path is saved on Cancel.
        EXPECT_EQ(IniTexto(), ini);
        EXPECT_FALSE(modulo::Estado().dbConfig.IsOpen());
        EXPECT_FALSE(modulo::Estado().dbLog.IsOpen());
    }
}

TEST_F(AbrirBases, ARelativeProgramFolderStillFindsItsFilesAfterThePicker) {
    const QString otra = BaseConfig("otra.mdb");
    Ini("[STARTUP]\r\nLastOpenConfig=nada.mdb\r\n");
    const QString antes = QDir::currentPath();
    QDir padre(dir.path());
    padre.cdUp();
    // The current directory becomes the parent folder, and DORUNA_DIR holds only the folder's
    // name, so the program folder is given relative to it.
    ASSERT_TRUE(QDir::setCurrent(padre.path()));
    qputenv("DORUNA_DIR", QFileInfo(dir.path()).fileName().toUtf8());
    PromptScript script;
    script.Answer(prompt::OK).ChooseFile(otra);
    modulo::AbrirConfig(false);
    ASSERT_EQ(script.Prompts().size(), 2u);
    // The missing-file message still shows the path joined to the folder, dir.path() +
    // "/nada.mdb".
    EXPECT_EQ(script.Prompts()[0].message.text,
              "File " + dir.path() + "/nada.mdb does not exist.\r\nPlease select a valid configuration file.");
    // The picker may change the current directory, yet the INI is found and written in the program
    // folder.
    EXPECT_TRUE(IniTexto().contains("LastOpenConfig=" + otra + "\r\n"));  // written into the program folder
    EXPECT_EQ(modulo::LeeIniConfig(), otra);
    // The working directory is restored so that later tests resolve paths as before.
    QDir::setCurrent(antes);
}
