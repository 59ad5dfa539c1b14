// Small helpers shared by the test programs.
#pragma once

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <functional>
#include <thread>

#include <optional>
#include <vector>

#include <sys/types.h>

class QTextDocument;
class QTextTable;

// Leaves a test that cannot run because something ./test.sh installs or builds is
// missing here: `que` names it, and what is streamed after says why it could not run.
// Where CI is set, ./test.sh has installed and built everything, so the test fails
// instead: a green run there never hides a missing install step. A test that the machine
// itself cannot do (an act of another user without root, say) uses GTEST_SKIP.
#define FALTA(que)                                                                                   \
    return ::testing::internal::AssertHelper(testsupport::EnCI() ? ::testing::TestPartResult::kFatalFailure \
                                                                 : ::testing::TestPartResult::kSkip,  \
                                             __FILE__, __LINE__, testsupport::MotivoFalta(que).c_str()) = \
               ::testing::Message()

namespace testsupport {

// CI is set to anything but "", "0" or "false".
bool EnCI();
std::string MotivoFalta(const std::string& que);

// A fresh folder removed at the end of the test.
class TempDir {
public:
    TempDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.path() + "/" + name; }
private:
    QTemporaryDir dir_;
};

// Sets or unsets an environment variable for one test and puts it back.
class EnvVar {
public:
    EnvVar(const char* name, std::optional<QByteArray> value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
        value ? qputenv(name, *value) : qunsetenv(name);
    }
    ~EnvVar() { old_ ? qputenv(name_, *old_) : qunsetenv(name_); }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;
private:
    const char* name_;
    std::optional<QByteArray> old_;
};

QString BinDir();                  // build/bin
QString SourceDir();               // the source tree
void WriteFile(const QString& path, const QByteArray& content);
QByteArray ReadFile(const QString& path);

// A statement, and the first value of a query (null when it gives no row), on a database
// file through a handle of the test's own; the program's handles stay as they are.
void Sql(const QString& path, const QString& sql, const QVariantList& params = {});
QVariant Value(const QString& path, const QString& query);
// Damaged databases: 4 KB of garbage over one page of a file, as a crash or a bad disk
// leaves it (the same garbage for the same page); the statement that adds n QSOs of one
// day ('EA4X1'...) to a log; and a leaf page of a table (the offset-th by number) with
// how many rows it holds.
void TearPage(const QString& path, qint64 page);
QString AddQsosSql(int n);
struct Leaf { qint64 page = 0; long rows = 0; };
Leaf LeafPage(const QString& path, const QString& table, int offset);
// How long the window thread went at most without serving its events, from its creation
// on: a timer ticks every 5 ms, and a tick that comes late by a second means a held window.
class LongestStall {
public:
    LongestStall() {
        clock_.start();
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        timer_.start();
    }
    // Including the stretch since the last tick.
    qint64 Ms() const { return std::max(longest_, clock_.elapsed() - last_); }
private:
    QElapsedTimer clock_;
    QTimer timer_;
    qint64 last_ = 0, longest_ = 0;
};
// The three pages that held the window before the browser bounded what a page costs to
// lay out: huge letters, many floating pictures, a letter under countless accents.
std::vector<std::pair<const char*, std::string>> HostilePages();
// Serves this process's events until the condition holds or the time is up; the
// condition's last answer.
bool WaitUntil(const std::function<bool()>& condition, int ms);
// Runs what may end the program (platform/fin.h), as a handler's guard would take the end:
// false when it ended the program, the end's name then added to `fines` unless a guard
// took it first (fin::Tomado() holds that one).
bool SinFin(const std::function<void()>& paso, QStringList& fines);
// Runs `disparo` and acts on the dialog of type D once it is the active modal window: a
// modal dialog runs its own event loop, so the test acts from a timer. False when the
// dialog never showed.
template <class D>
bool ConDialogo(const std::function<void()>& disparo, const std::function<void(D&)>& accion) {
    bool visto = false;
    QTimer vigia;
    vigia.setInterval(5);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!d) return;
        vigia.stop();
        visto = true;
        accion(*d);
    });
    vigia.start();
    disparo();
    return visto;
}
// The file's inode, kept in use by a second name inside `keepDir` (same file system) for
// the rest of the test: a freed inode may be handed to the next new file, and a file
// replaced twice could then look untouched.
ino_t HeldInode(const QString& path, const QString& keepDir);

// A FIFO that tells whether anyone opened it to read, and lets that reader go at once
// (a writer comes and leaves): a test of code that must never open it ends, and fails,
// instead of hanging.
class FifoVigilado {
public:
    explicit FifoVigilado(const QString& path);
    ~FifoVigilado();
    QString path() const { return path_; }
    bool Abierto() const { return abierto_; }
private:
    QString path_;
    std::atomic<bool> abierto_{false}, fin_{false};
    std::thread vigia_;
};

// Pixels of this colour in the widget as it paints itself.
int PixelesDeColor(QWidget& widget, const QColor& color);
// The first table at the top level of the document; null when it has none.
QTextTable* PrimeraTabla(QTextDocument& documento);

// Ends the test program, failed, when it is still inside this scope after `segundos`:
// for code that on a fault would not return for minutes instead of failing at once. No
// measure of speed: the bound is many times what the code takes.
class Vigilante {
public:
    Vigilante(int segundos, std::string que);
    ~Vigilante();
private:
    std::mutex m_;
    std::condition_variable cv_;
    bool fin_ = false;
    std::thread hilo_;
};

// A program the test starts ends with the test process, should that die first (an abort
// of a sanitizer, a crash): it gets SIGKILL then. `ademas` runs in it first.
void AtaALaPrueba(QProcess& p, void (*ademas)() = nullptr);
// Starts the program of build/bin as from a shell, with SIGPIPE at its default, its output
// a pipe nobody reads (a logging program that stopped reading); false when it did not start.
bool ArrancaSinLector(QProcess& p, const QString& programa, const QStringList& argumentos);

// A second real process (from build/bin) that prints a line when ready and keeps going
// until it is told to stop or killed.
class Helper {
public:
    Helper(const QString& program, const QStringList& args);
    ~Helper();
    // Waits for the first line of output; returns it (empty on timeout or exit).
    QString WaitReady(int timeoutMs = 10000);
    // Writes one line to its input and returns the next line of its output.
    QString Ask(const QString& line, int timeoutMs = 10000);
    void Stop();                    // closes its input and waits for it to end
    QProcess& process() { return proc_; }
private:
    QProcess proc_;
};

}  // namespace testsupport
