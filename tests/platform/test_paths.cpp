#include "platform/paths.h"
#include "tests/support/testsupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <optional>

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

TEST(Paths, TheTempPathEndsWithASlash) {
    testsupport::TempDir dir;
    {
        EnvVar env("TMPDIR", dir.path().toUtf8() + "/");
        EXPECT_EQ(paths::TempPath(), dir.path() + "/");
    }
    EnvVar env("TMPDIR", std::nullopt);
    EXPECT_EQ(paths::TempPath(), "/tmp/");
}

TEST(Paths, FifteenTwipsAPixelAt96Dpi) {
    ASSERT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0);
    EXPECT_EQ(paths::TwipsPerPixel(), 15);
    EXPECT_EQ(paths::TwipsFromPixels(400), 6000);
    EXPECT_EQ(paths::PixelsFromTwips(5940), 396);
    EXPECT_EQ(paths::PixelsFromTwips(22), 1);  // rounded, not cut
}

}  // namespace
