#include "platform/shell.h"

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
}

}  // namespace
