// An X server of the test's own, with a screen of the size the test needs (the suite's
// shared server is larger): Xvfb picks a free display itself and says which.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>

class XvfbPropio {
public:
    // `pantalla` as Xvfb takes it ("1024x768x24"). With `carpeta`, the screen's pixels are
    // kept there in the file Xvfb_screen0 (XWD format), for a picture of the whole screen.
    explicit XvfbPropio(const QString& pantalla, const QString& carpeta = QString()) {
        // No reset when the last client leaves: a client connecting meanwhile would be refused.
        QStringList args{"-displayfd", "1", "-screen", "0", pantalla, "-nolisten", "tcp", "-noreset"};
        if (!carpeta.isEmpty()) args << "-fbdir" << carpeta;
        proceso_.start("Xvfb", args);
        if (!proceso_.waitForStarted(5000)) {
            motivo_ = "Xvfb cannot be started: " + proceso_.errorString();
            return;
        }
        QElapsedTimer reloj;
        reloj.start();
        while (!proceso_.canReadLine() && proceso_.state() == QProcess::Running && reloj.elapsed() < 15000)
            proceso_.waitForReadyRead(500);
        bool numero = false;
        const int n = QString::fromLatin1(proceso_.readLine()).trimmed().toInt(&numero);
        if (!numero) {
            motivo_ = "Xvfb gave no display: " + QString::fromLocal8Bit(proceso_.readAllStandardError());
            return;
        }
        display_ = ":" + QString::number(n);
    }
    ~XvfbPropio() {
        proceso_.terminate();
        if (!proceso_.waitForFinished(5000)) proceso_.kill();
        proceso_.waitForFinished(5000);
    }
    bool Listo() const { return !display_.isEmpty(); }
    QString Motivo() const { return motivo_; }
    QByteArray Display() const { return display_.toUtf8(); }

private:
    QProcess proceso_;
    QString display_, motivo_;
};
