// A Secret Service of the test's own, for the tests of the on-line password's place.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>

#include <dlfcn.h>
#include <sys/stat.h>

// gnome-keyring-daemon on a session bus that dbus-run-session starts for this test, with
// a login keyring of the test's folder unlocked by a password of the test. Everything
// ends with the object: closing the shell's input ends the session and its bus, and the
// daemon leaves with the bus.
class ServicioSecretos {
public:
    explicit ServicioSecretos(const QString& carpeta) {
        QDir().mkpath(carpeta + "/home");
        QDir().mkpath(carpeta + "/run");
        ::chmod(QFile::encodeName(carpeta + "/run").constData(), 0700);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", carpeta + "/home");
        env.insert("XDG_DATA_HOME", carpeta + "/home/data");
        env.insert("XDG_RUNTIME_DIR", carpeta + "/run");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.remove("DISPLAY");
        proceso_.setProcessEnvironment(env);
        proceso_.start("dbus-run-session",
                       {"--", "sh", "-c",
                        "printf %s llavero | gnome-keyring-daemon --unlock --components=secrets >/dev/null"
                        " && echo \"BUS $DBUS_SESSION_BUS_ADDRESS\" && exec cat >/dev/null"});
        if (!proceso_.waitForStarted(5000)) {
            motivo_ = "dbus-run-session cannot be started: " + proceso_.errorString();
            return;
        }
        QElapsedTimer reloj;
        reloj.start();
        while (!proceso_.canReadLine() && proceso_.state() == QProcess::Running && reloj.elapsed() < 15000)
            proceso_.waitForReadyRead(1000);
        const QString linea = QString::fromUtf8(proceso_.readLine()).trimmed();
        if (!linea.startsWith("BUS ")) {
            motivo_ = "gnome-keyring-daemon did not start on a session bus: " +
                      QString::fromLocal8Bit(proceso_.readAllStandardError()).trimmed();
            return;
        }
        direccion_ = linea.mid(4);
    }
    ~ServicioSecretos() {
        NoTerminarAlCerrarseElBus();
        proceso_.closeWriteChannel();
        if (!proceso_.waitForFinished(5000)) proceso_.kill();
        proceso_.waitForFinished(5000);
    }
    bool Listo() const { return !direccion_.isEmpty(); }
    QString Motivo() const { return motivo_; }
    QByteArray Direccion() const { return direccion_.toUtf8(); }

private:
    // The secret store's library keeps the process's session bus connection, which by
    // default raises SIGTERM in the process when its bus ends: the test would die at
    // random after this service is gone. The library is loaded only if the test used it.
    static void NoTerminarAlCerrarseElBus() {
        void* gio = ::dlopen("libgio-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
        if (!gio) return;
        using BusGetSync = void* (*)(int, void*, void**);
        using SetExitOnClose = void (*)(void*, int);
        using Unref = void (*)(void*);
        const auto busGetSync = reinterpret_cast<BusGetSync>(::dlsym(gio, "g_bus_get_sync"));
        const auto setExit = reinterpret_cast<SetExitOnClose>(::dlsym(gio, "g_dbus_connection_set_exit_on_close"));
        const auto unref = reinterpret_cast<Unref>(::dlsym(gio, "g_object_unref"));
        if (busGetSync && setExit && unref) {
            constexpr int G_BUS_TYPE_SESSION = 2;
            void* error = nullptr;
            if (void* conexion = busGetSync(G_BUS_TYPE_SESSION, nullptr, &error)) {
                setExit(conexion, 0);
                unref(conexion);
            }
            // A connection that cannot be had leaves nothing to raise the signal; its error is not freed.
        }
        ::dlclose(gio);
    }

    QProcess proceso_;
    QString direccion_, motivo_;
};
