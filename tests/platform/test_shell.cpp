#include "platform/shell_pruebas.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(Shell, ARecorderKeepsWhatWouldHaveBeenOpened) {
    shell::ShellRecorder outer;
    {
        shell::ShellRecorder inner;
        EXPECT_TRUE(shell::ShellExecuteOpen("https://example.org/?q=EA4XYZ"));
        EXPECT_EQ(inner.Opened, QStringList{"https://example.org/?q=EA4XYZ"});
    }
    EXPECT_TRUE(shell::ShellExecuteOpen("/opt/doruna/help.html"));
    EXPECT_FALSE(shell::ShellExecuteOpen(""));
    EXPECT_EQ(outer.Opened, QStringList{"/opt/doruna/help.html"});

    // A recorder that plays an opener which cannot open anything.
    outer.Failure = "no method available";
    QString dicho;
    EXPECT_TRUE(shell::ShellExecuteOpen("mailto:ea4xyz@example.org", [&](const QString& m) { dicho = m; }));
    EXPECT_EQ(dicho, "no method available");
    EXPECT_EQ(outer.Opened.last(), "mailto:ea4xyz@example.org");
}

// The desktop's opener as a script of the test's own, found first on the PATH.
class Abridor : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::unique_ptr<testsupport::EnvVar> path;
    // The opener notes the target it was given, then does what cuerpo says.
    void Pon(const QByteArray& cuerpo) {
        const QString abridor = dir.file("xdg-open");
        const QByteArray pedido = dir.file("pedido").toUtf8();
        testsupport::WriteFile(abridor, "#!/bin/sh\necho \"$1\" > " + pedido + ".tmp && mv " + pedido + ".tmp " + pedido +
                                            "\n" + cuerpo + "\n");
        QFile::setPermissions(abridor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        path = std::make_unique<testsupport::EnvVar>("PATH", (dir.path() + ":" + qgetenv("PATH")).toUtf8());
    }
    // The target handed over, and what the opener's failure said (nothing while it says
    // nothing) once the opener has ended.
    QString Abre(const QString& destino, bool esperaFallo, const QString& entregado = {}) {
        QFile::remove(dir.file("pedido"));
        std::optional<QString> dicho;
        EXPECT_TRUE(shell::ShellExecuteOpen(destino, [&](const QString& m) { dicho = m; }));
        EXPECT_TRUE(testsupport::WaitUntil([&] { return QFile::exists(dir.file("pedido")); }, 5000));
        // A failure comes once the opener has ended; none may come after a success.
        EXPECT_EQ(testsupport::WaitUntil([&] { return dicho.has_value(); }, esperaFallo ? 5000 : 300), esperaFallo);
        EXPECT_EQ(QString::fromUtf8(testsupport::ReadFile(dir.file("pedido"))).trimmed(),
                  entregado.isEmpty() ? destino : entregado);
        return dicho.value_or(QString());
    }
};

TEST_F(Abridor, TheTargetGoesToTheDesktopsOpenerAndItsFailureIsReportedInItsWords) {
    Pon("echo 'starting' >&2\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3");
    EXPECT_EQ(Abre("https://example.org/?q=EA4XYZ", true),
              QString("xdg-open: no method available for opening 'https://example.org/?q=EA4XYZ'"));
}

// A browser's whole log is not kept: of a megabyte on one line, only its last words.
TEST_F(Abridor, AFailingOpenersLongTalkIsCutToItsLastWords) {
    Pon("head -c 1048576 /dev/zero | tr '\\0' x >&2\necho ' no method available' >&2\nexit 3");
    const QString dicho = Abre("https://example.org/", true);
    EXPECT_TRUE(dicho.endsWith("xxx no method available")) << dicho.right(100).toStdString();
    EXPECT_LE(dicho.size(), 4096);
}

TEST_F(Abridor, AnOpenerThatSucceedsReportsNothing) {
    Pon("exit 0");
    EXPECT_EQ(Abre("mailto:ea4xyz@example.org", false), QString());
    // A path goes as an absolute one: no target passes for an option of the opener.
    EXPECT_EQ(Abre("--help", false, QDir::currentPath() + "/--help"), QString());
}

TEST_F(Abridor, AnOpenerThatFailsSilentlyIsReportedByItsStatus) {
    Pon("exit 4");
    EXPECT_EQ(Abre(dir.file("ayuda.html"), true), QString("xdg-open: exit status 4"));
}

TEST_F(Abridor, NoOpenerAtAllIsReportedAtOnce) {
    path = std::make_unique<testsupport::EnvVar>("PATH", dir.file("nada").toUtf8());
    QString dicho;
    EXPECT_FALSE(shell::ShellExecuteOpen("https://example.org/", [&](const QString& m) { dicho = m; }));
    EXPECT_TRUE(dicho.startsWith("xdg-open: ")) << dicho.toStdString();
}

}  // namespace
