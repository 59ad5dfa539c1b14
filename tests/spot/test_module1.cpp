// Pexwin's own trace file and its readers of the database paths in Doruna.ini.
#include "spot/module1.h"

#include "tests/support/promptscript.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Each test gets its own temporary folder, set both as DORUNA_DIR and as the trace folder, and
// module1's state is reset before and after, so no flag or path carries over from one test to the
// next.
class Module1 : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    void SetUp() override {
        module1::ReiniciaEstado();
        qputenv("DORUNA_DIR", dir.path().toUtf8());
        module1::Estado().CarpetaTrace = dir.path() + "/";
    }
    void TearDown() override {
        module1::ReiniciaEstado();
        // DORUNA_DIR is removed so that later tests in the same process don't read this test's
        // folder.
        qunsetenv("DORUNA_DIR");
    }
    // Reads the trace as Latin-1, each byte taken as one character.
    QString Traza() { return QString::fromLatin1(testsupport::ReadFile(dir.file("Trace_Pexwin.trz"))); }
    void Ini(const QByteArray& contenido) { testsupport::WriteFile(dir.file("Doruna.ini"), contenido); }
};

}  // namespace

TEST_F(Module1, EachRunStartsItsOwnTraceAndLeavesOtherTraceFilesAlone) {
    testsupport::WriteFile(dir.file("Trace_Doruna.trz"), "Bralto's\r\n");
    // TraceActivo is still off after the reset in SetUp, so nothing is written, not even an empty
    // file.
    module1::Trace("off: not written");
    EXPECT_FALSE(QFileInfo::exists(dir.file("Trace_Pexwin.trz")));

    module1::Estado().TraceActivo = true;
    module1::Trace("first run");
    // BorraTrace empties the trace, so the first run's line is gone and only the two later lines
    // remain.
    module1::BorraTrace();
    module1::Trace("second run");
    module1::Trace("second line");
    // Lines end in CRLF, and SkipEmptyParts drops the empty piece after the last one, so two
    // written lines give a count of two.
    const QStringList lineas = Traza().split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lineas.size(), 2);
    EXPECT_TRUE(lineas[0].endsWith(" second run"));
    EXPECT_TRUE(lineas[1].endsWith(" second line"));
    // "dd/MM/yyyy hh:nn:ss.mmm text", the line format of the other trace files.
    EXPECT_TRUE(QRegularExpression("^\\d\\d\\D\\d\\d\\D\\d{4} \\d\\d\\D\\d\\d\\D\\d\\d\\.\\d{2,3} second run$")
                    .match(lineas[0])
                    .hasMatch())
        << lineas[0].toStdString();
    // Another program's trace in the same folder keeps its bytes exactly.
    EXPECT_EQ(testsupport::ReadFile(dir.file("Trace_Doruna.trz")), "Bralto's\r\n");

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.file("Trace_Pexwin.trz")).constData(), &st), 0);
    // Only the permission bits are compared; 0600 means read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Module1, ATraceFileReplacedByALinkIsNotFollowed) {
    testsupport::WriteFile(dir.file("victim"), "keep");
    // The trace path becomes a symbolic link to victim before the trace is emptied and written;
    // victim must still hold keep, so neither BorraTrace nor Trace went through the link.
    ASSERT_TRUE(QFile::link(dir.file("victim"), dir.file("Trace_Pexwin.trz")));
    module1::Estado().TraceActivo = true;
    module1::BorraTrace();
    module1::Trace("planted");
    EXPECT_EQ(testsupport::ReadFile(dir.file("victim")), "keep");
}

TEST_F(Module1, IniReadersTakeBareNamesInTheProgramFolderAndOtherPathsAsTheyAre) {
    // A bare name becomes a file in dir; an absolute path, even one at the root, and a relative
    // path with a folder in it come back unchanged, not joined to dir.
    struct Caso { QByteArray valor; QString ruta; } casos[] = {
        {"log.mdb", dir.file("log.mdb")},
        {"/home/ham/log.mdb", "/home/ham/log.mdb"},
        {"/log.mdb", "/log.mdb"},
        {"data/log.mdb", "data/log.mdb"},
    };
    for (const Caso& c : casos) {
        // Section and key are written in a different case from [STARTUP] and LastOpenLog in the
        // next test, so the readers must match them regardless of case.
        Ini("[startup]\r\nlastopenlog=" + c.valor + "\r\nLastOpenConfig=" + c.valor + "\r\n");
        // A new script for each case, so its record holds only that case's prompts, and none are
        // expected.
        prompt::PromptScript script;
        EXPECT_EQ(module1::LeeIniLog(), c.ruta);
        EXPECT_EQ(module1::LeeIniConfig(), c.ruta);
        EXPECT_TRUE(script.Prompts().empty());
    }
}

TEST_F(Module1, AMissingPathWarnsThenTheConfigurationFallsBackAndTheLogEnds) {
    const QString aviso =
        "Error accessing the INI file: " + dir.file("Doruna.ini") + "\r\nPlease report it to the author";
    // Four inputs: no file at all, the section with no keys, empty values, and the value ?x; each
    // must give the same two warnings.
    for (const QByteArray& ini : {QByteArray(), QByteArray("[STARTUP]\r\n"),
                                  QByteArray("[STARTUP]\r\nLastOpenConfig=\r\nLastOpenLog=\r\n"),
                                  QByteArray("[STARTUP]\r\nLastOpenConfig=?x\r\nLastOpenLog=?x\r\n")}) {
        // A default QByteArray is null, which marks the case with no file; the others are written
        // as Doruna.ini.
        if (ini.isNull())
            QFile::remove(dir.file("Doruna.ini"));
        else
            Ini(ini);
        prompt::PromptScript script;
        // One OK is queued for each warning, first the configuration's and then the log's.
        script.Answer(prompt::OK).Answer(prompt::OK);
        // The configuration falls back to config.mdb in dir, while the log reader throws
        // FinDelPrograma after its warning.
        EXPECT_EQ(module1::LeeIniConfig(), dir.file("config.mdb"));
        EXPECT_THROW(module1::LeeIniLog(), fin::FinDelPrograma);
        ASSERT_EQ(script.Prompts().size(), 2u);
        for (const prompt::Recorded& p : script.Prompts()) {
            EXPECT_EQ(p.message.text, aviso);
            EXPECT_EQ(p.message.title, "Warning !");
            EXPECT_EQ(p.message.icon, prompt::Critical);
            EXPECT_EQ(p.message.buttons, prompt::OKOnly);
        }
    }
}

// Without a folder of the user's own the current folder, which may be anyone's, is no
// place for the trace: a file planted there is neither emptied nor written.
TEST_F(Module1, WithoutATraceFolderNothingInTheCurrentFolderIsTouched) {
    testsupport::WriteFile(dir.file("Trace_Pexwin.trz"), "planted\r\n");
    const QString antes = QDir::currentPath();
    QDir::setCurrent(dir.path());
    module1::Estado().TraceActivo = true;
    // The trace folder is empty, and the current folder is dir, so a trace path taken relative to
    // it would land on the planted file.
    module1::Estado().CarpetaTrace = "";
    module1::BorraTrace();
    module1::Trace("here");
    // The current folder is put back before the check, so later tests don't run inside this test's
    // folder.
    QDir::setCurrent(antes);
    EXPECT_EQ(testsupport::ReadFile(dir.file("Trace_Pexwin.trz")), "planted\r\n");
}
