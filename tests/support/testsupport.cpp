#include "tests/support/testsupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace testsupport {

TempDir::TempDir() { EXPECT_TRUE(dir_.isValid()); }

QString BinDir() { return QStringLiteral(TEST_BIN_DIR); }
QString SourceDir() { return QStringLiteral(TEST_SOURCE_DIR); }

void WriteFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(content);
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

Helper::Helper(const QString& program, const QStringList& args) {
    proc_.setProcessChannelMode(QProcess::SeparateChannels);
    proc_.start(BinDir() + "/" + program, args);
}

Helper::~Helper() {
    if (proc_.state() != QProcess::NotRunning) {
        proc_.kill();
        proc_.waitForFinished(5000);
    }
}

QString Helper::WaitReady(int timeoutMs) {
    if (!proc_.waitForStarted(timeoutMs)) return {};
    while (!proc_.canReadLine()) {
        if (!proc_.waitForReadyRead(timeoutMs)) return {};
    }
    return QString::fromUtf8(proc_.readLine()).trimmed();
}

QString Helper::Ask(const QString& line, int timeoutMs) {
    proc_.write(line.toUtf8() + "\n");
    proc_.waitForBytesWritten(timeoutMs);
    while (!proc_.canReadLine()) {
        if (!proc_.waitForReadyRead(timeoutMs)) return {};
    }
    return QString::fromUtf8(proc_.readLine()).trimmed();
}

void Helper::Stop() {
    proc_.closeWriteChannel();
    if (!proc_.waitForFinished(5000)) proc_.kill();
    proc_.waitForFinished(5000);
}

}  // namespace testsupport
