// One QApplication for every test program, so GUI tests can create real widgets.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char** argv) {
    // A helper process or a client that is gone early gives the test a failed write to
    // look at, never the end of the whole test program.
    std::signal(SIGPIPE, SIG_IGN);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests keep away from the user's own settings, cache and secret store: these go
    // to a folder of this run, and no session bus answers unless a test starts one.
    QTemporaryDir propia;
    qputenv("XDG_CONFIG_HOME", (propia.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (propia.path() + "/cache").toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + propia.path() + "/no-bus").toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
