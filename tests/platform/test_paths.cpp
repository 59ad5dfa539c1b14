/*
 * Tests three things in paths: the program folder, the temporary folder and the conversions
 * between twips and pixels. The program folder comes from DORUNA_DIR when it is set and not empty,
 * else from the folder of the executable. The temporary folder is the user's runtime folder, or
 * else a "doruna" folder in the cache folder, or else in the home's .cache. A candidate is refused
 * when it is relative, open to others, a link, a file, or another user's, and the result is empty
 * when none is fit. Each EnvVar sets a variable for its block, or unsets it when given
 * std::nullopt.
 */
#include "platform/paths.h"
#include "tests/support/testsupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::EnvVar;

// Trailing slashes are dropped from the folder, so "/opt/doruna//" becomes "/opt/doruna". An empty
// DORUNA_DIR counts as unset.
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
        // The relative "demo/" is resolved against the current folder into dir/demo, with its
        // slash dropped.
        EXPECT_EQ(paths::CarpetaPrograma(), dir.path() + "/demo");
        ASSERT_TRUE(QDir::setCurrent(dir.path() + "/demo/otra"));  // as a file picker may leave it
        EXPECT_EQ(paths::CarpetaPrograma(), dir.path() + "/demo");
    }
    // The current folder is put back so later tests start in the folder they expect.
    QDir::setCurrent(antes);
}

TEST(Paths, TheTempPathIsTheUsersRuntimeFolder) {
    testsupport::TempDir dir;  // made for its user alone
    // The runtime folder is given with a trailing slash and comes back with exactly one.
    EnvVar env("XDG_RUNTIME_DIR", dir.path().toUtf8() + "/");
    EXPECT_EQ(paths::TempPath(), dir.path() + "/");
}

// A home of the test's own, no cache folder named, no runtime folder.
class TempSinRuntime : public ::testing::Test {
protected:
    testsupport::TempDir home;
    // Members are built in order of declaration, so the home folder exists before HOME names it,
    // and `propia` is derived from it.
    EnvVar h{"HOME", home.path().toUtf8()};
    EnvVar cache{"XDG_CACHE_HOME", std::nullopt};
    EnvVar xdg{"XDG_RUNTIME_DIR", std::nullopt};
    QString propia = home.path() + "/.cache/doruna";

    // Returned as std::string so gtest prints both sides of a mismatch as text.
    static std::string Temp() { return paths::TempPath().toStdString(); }
    // lstat, unlike stat, reports a link as itself rather than following it. The checks are that
    // the path is a folder, that its mode is exactly 0700, and that it belongs to the effective
    // user.
    static void EsDelUsuarioSolo(const QString& carpeta) {
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(carpeta).constData(), &st), 0) << carpeta.toStdString();
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());
    }
};

TEST_F(TempSinRuntime, TheTempPathIsAFolderOfTheUsersCacheMadeForTheUserAlone) {
    // A relative runtime folder would move with the current folder: it counts for none.
    ASSERT_TRUE(QDir(home.path()).mkdir("rel"));
    ::chmod(QFile::encodeName(home.path() + "/rel").constData(), 0700);
    const QString antes = QDir::currentPath();
    QDir::setCurrent(home.path());
    // An empty, a relative and a missing runtime folder all fall back to the home's cache folder.
    // "rel" is refused even though it exists and has mode 0700.
    for (const char* runtime : {"", "rel", "/nonexistent/runtime"}) {
        EnvVar env("XDG_RUNTIME_DIR", QByteArray(runtime));
        EXPECT_EQ(Temp(), (propia + "/").toStdString()) << runtime;
        // The fallback folder is created, and created for the user alone.
        EsDelUsuarioSolo(propia);
    }
    QDir::setCurrent(antes);

    testsupport::TempDir otraCache;
    EnvVar env("XDG_CACHE_HOME", otraCache.path().toUtf8() + "/");
    // The cache folder is given with a trailing slash, and the result is its "doruna" folder,
    // ending in exactly one slash.
    EXPECT_EQ(Temp(), (otraCache.path() + "/doruna/").toStdString());
    EsDelUsuarioSolo(otraCache.path() + "/doruna");
    {
        EnvVar relativa("XDG_CACHE_HOME", "rel/cache");  // not a place: the home's is taken
        EXPECT_EQ(Temp(), (propia + "/").toStdString());
    }
}

TEST_F(TempSinRuntime, AFolderThatOthersCanEnterOrThatIsALinkIsNeverTheTempPath) {
    testsupport::TempDir ajena, otraPropia;  // otraPropia: the user's, 0700
    // .cache itself is made 0700, so the only fault in each case is the entry planted at `propia`.
    ASSERT_EQ(::mkdir(QFile::encodeName(home.path() + "/.cache").constData(), 0700), 0);
    const QByteArray nativa = QFile::encodeName(propia);
    struct Case { const char* what; std::function<void()> plant; };
    const Case cases[] = {
        {"open to others", [&] { ::mkdir(nativa.constData(), 0700); ::chmod(nativa.constData(), 0755); }},
        {"a link to another folder", [&] { ::symlink(QFile::encodeName(otraPropia.path()).constData(), nativa.constData()); }},
        {"a file", [&] { testsupport::WriteFile(propia, "x"); }},
        {"someone else's", [&] {
             ::mkdir(nativa.constData(), 0700);
             if (::geteuid() == 0) ::chown(nativa.constData(), 65534, 65534);
         }},
    };
    for (const Case& c : cases) {
        if (std::string(c.what) == "someone else's" && ::geteuid() != 0) continue;  // only root can give a folder away
        // Clears whatever the previous case planted there, whether a folder or a file or link.
        QDir(propia).removeRecursively();
        ::unlink(nativa.constData());
        c.plant();
        // A runtime folder open to others is refused too.
        ::chmod(QFile::encodeName(ajena.path()).constData(), 0755);
        EnvVar env("XDG_RUNTIME_DIR", QFile::encodeName(ajena.path()));
        EXPECT_EQ(Temp(), std::string()) << c.what;
    }
}

// Another user lies in wait in the shared temporary folder, and in a cache folder that
// is shared too; they take nothing from the user.
TEST_F(TempSinRuntime, AnotherUserWhoMakesTheFolderFirstGetsNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    testsupport::TempDir compartida;  // as /tmp is: anyone may make a folder in it
    ::chmod(QFile::encodeName(compartida.path()).constData(), 01777);
    // Runs the otrousuario helper with "carpeta" and a path, waits up to 15 seconds for it, and
    // returns what it printed, trimmed.
    auto otro = [&](const QString& carpeta) {
        QProcess p;
        p.start(testsupport::BinDir() + "/otrousuario", {"carpeta", carpeta});
        EXPECT_TRUE(p.waitForFinished(15000));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    // Both names the user's folder could take in the shared folder are made beforehand by the
    // other user.
    ASSERT_EQ(otro(compartida.path() + "/doruna-" + QString::number(::geteuid())), "made");
    ASSERT_EQ(otro(compartida.path() + "/doruna"), "made");
    EnvVar tmpdir("TMPDIR", compartida.path().toUtf8());

    // TMPDIR points at the shared folder, yet the home's cache folder is chosen.
    EXPECT_EQ(Temp(), (propia + "/").toStdString()) << "the shared folder is no place for the user's files";
    EsDelUsuarioSolo(propia);

    EnvVar env("XDG_CACHE_HOME", compartida.path().toUtf8());
    // Here the cache folder's "doruna" belongs to the other user, and no fallback is taken; the
    // result is empty.
    EXPECT_EQ(Temp(), std::string()) << "the other user's folder is never taken";
}

TEST(Paths, FifteenTwipsAPixelAt96Dpi) {
    // The expected numbers hold only at 96 dpi, so the test stops on any other density.
    ASSERT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0);
    // A twip is 1/1440 of an inch, and 1440 / 96 = 15 twips per pixel.
    EXPECT_EQ(paths::TwipsPerPixel(), 15);
    EXPECT_EQ(paths::TwipsFromPixels(400), 6000);
    // 5940 / 15 = 396 exactly.
    EXPECT_EQ(paths::PixelsFromTwips(5940), 396);
    EXPECT_EQ(paths::PixelsFromTwips(22), 1);  // rounded, not cut
}

}  // namespace
