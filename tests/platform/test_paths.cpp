#include "platform/paths.h"
#include "tests/support/testsupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::EnvVar;

TEST(Paths, TheProgramFolderIsDorunaDirWhenSetElseTheExecutablesFolder) {
    {
        EnvVar env("DORUNA_DIR", "/opt/doruna//");
        EXPECT_EQ(paths::CarpetaPrograma(), "/opt/doruna");
    }
    {
        EnvVar env("DORUNA_DIR", std::nullopt);
        EXPECT_EQ(paths::CarpetaPrograma(), testsupport::BinDir());
    }
    {
        EnvVar env("DORUNA_DIR", "");
        EXPECT_EQ(paths::CarpetaPrograma(), testsupport::BinDir());
    }
}

TEST(Paths, ARelativeProgramFolderIsTakenFromTheFolderCurrentAtTheFirstCallAndStaysSo) {
    testsupport::TempDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("demo/otra"));
    const QString antes = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    {
        EnvVar env("DORUNA_DIR", "demo/");
        EXPECT_EQ(paths::CarpetaPrograma(), dir.path() + "/demo");
        ASSERT_TRUE(QDir::setCurrent(dir.path() + "/demo/otra"));  // as a file picker may leave it
        EXPECT_EQ(paths::CarpetaPrograma(), dir.path() + "/demo");
    }
    QDir::setCurrent(antes);
}

TEST(Paths, TheTempPathIsTheUsersRuntimeFolder) {
    testsupport::TempDir dir;  // made for its user alone
    EnvVar env("XDG_RUNTIME_DIR", dir.path().toUtf8() + "/");
    EXPECT_EQ(paths::TempPath(), dir.path() + "/");
}

TEST(Paths, WithoutARuntimeFolderTheTempPathIsAFolderOnlyTheUserCanEnter) {
    testsupport::TempDir tmp;
    EnvVar tmpdir("TMPDIR", tmp.path().toUtf8());
    const QString propia = tmp.path() + "/doruna-" + QString::number(::geteuid());
    // A relative runtime folder would move with the current folder: it counts for none.
    ASSERT_TRUE(QDir(tmp.path()).mkdir("rel"));
    ::chmod(QFile::encodeName(tmp.path() + "/rel").constData(), 0700);
    const QString antes = QDir::currentPath();
    QDir::setCurrent(tmp.path());
    for (const char* runtime : {"", "rel", "/nonexistent/runtime"}) {
        EnvVar env("XDG_RUNTIME_DIR", QByteArray(runtime));
        EXPECT_EQ(paths::TempPath(), propia + "/") << runtime;
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(propia).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());
    }
    QDir::setCurrent(antes);
    EnvVar env("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(paths::TempPath(), propia + "/");
}

TEST(Paths, AFolderThatOthersCanEnterOrThatIsALinkIsNeverTheTempPath) {
    testsupport::TempDir tmp, ajena, otraPropia;  // otraPropia: the user's, 0700
    EnvVar tmpdir("TMPDIR", tmp.path().toUtf8());
    const QByteArray propia = QFile::encodeName(tmp.path() + "/doruna-" + QString::number(::geteuid()));
    struct Case { const char* what; std::function<void()> plant; };
    const Case cases[] = {
        {"open to others", [&] { ::mkdir(propia.constData(), 0700); ::chmod(propia.constData(), 0755); }},
        {"a link to another folder", [&] { ::symlink(QFile::encodeName(otraPropia.path()).constData(), propia.constData()); }},
        {"a file", [&] { testsupport::WriteFile(QFile::decodeName(propia), "x"); }},
        {"someone else's", [&] {
             ::mkdir(propia.constData(), 0700);
             if (::geteuid() == 0) ::chown(propia.constData(), 65534, 65534);
         }},
    };
    for (const Case& c : cases) {
        if (std::string(c.what) == "someone else's" && ::geteuid() != 0) continue;  // only root can give a folder away
        QDir(QFile::decodeName(propia)).removeRecursively();
        ::unlink(propia.constData());
        c.plant();
        // A runtime folder open to others is refused too.
        ::chmod(QFile::encodeName(ajena.path()).constData(), 0755);
        EnvVar env("XDG_RUNTIME_DIR", QFile::encodeName(ajena.path()));
        EXPECT_EQ(paths::TempPath(), "") << c.what;
    }
}

TEST(Paths, FifteenTwipsAPixelAt96Dpi) {
    ASSERT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0);
    EXPECT_EQ(paths::TwipsPerPixel(), 15);
    EXPECT_EQ(paths::TwipsFromPixels(400), 6000);
    EXPECT_EQ(paths::PixelsFromTwips(5940), 396);
    EXPECT_EQ(paths::PixelsFromTwips(22), 1);  // rounded, not cut
}

}  // namespace
