/*
 * Shared helpers for the test programs: files and database access through the test's own handles,
 * deliberate damage to database pages, waiting while the event loop runs, child processes tied to
 * the test's lifetime, a line-based helper process, a watched FIFO, a watchdog thread and checks
 * on painted widgets. Most are independent functions; Helper, FifoVigilado and Vigilante own a
 * process or thread that ends in their destructors.
 */
#include "tests/support/testsupport.h"

#include "platform/db.h"
#include "platform/fin.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

// A non-fatal check: a failed temporary folder is reported and the test carries on.
TempDir::TempDir() { EXPECT_TRUE(dir_.isValid()); }

bool EnCI() {
    const QByteArray ci = qgetenv("CI").trimmed().toLower();
    // "False " becomes "false" after trimming and lowering, and counts as not set.
    return !ci.isEmpty() && ci != "0" && ci != "false";
}

std::string MotivoFalta(const std::string& que) {
    return EnCI() ? que + " is missing, though ./test.sh installs it and CI is set" : que + " is missing here";
}

// Both folders come from macros given at build time.
QString BinDir() { return QStringLiteral(TEST_BIN_DIR); }
QString SourceDir() { return QStringLiteral(TEST_SOURCE_DIR); }

void WriteFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    // A fatal assertion here leaves only this function; the calling test continues unless it
    // checks for fatal failures.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(content);
}

ino_t HeldInode(const QString& path, const QString& keepDir) {
    // The counter gives every call its own link name inside keepDir, even across tests.
    static int n = 0;
    EXPECT_TRUE(QDir().mkpath(keepDir));
    const QString name = keepDir + "/" + QString::number(++n);
    EXPECT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(name).constData()), 0) << path.toStdString();
    struct stat st {};
    // 0 when stat fails.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void Sql(const QString& path, const QString& sql, const QVariantList& params) {
    dao::Workspace ws = dao::DBEngine::Instance().CreateWorkspace("prueba", "admin", "", 2);
    ws.OpenDatabase(path).Execute(sql, params);
    ws.Close();
}

QVariant Value(const QString& path, const QString& query) {
    dao::Workspace ws = dao::DBEngine::Instance().CreateWorkspace("prueba", "admin", "", 2);
    dao::Recordset rs = ws.OpenDatabase(path).OpenRecordset(query);
    // A query with no rows gives a null QVariant.
    const QVariant v = rs.Eof() ? QVariant() : rs.Fields(0).Value();
    rs.Close();
    ws.Close();
    return v;
}

void TearPage(const QString& path, qint64 page) {
    QFile f(path);
    // Pages are numbered from 1 and 4096 bytes long: page 3 starts at byte 8192; a file that
    // cannot be opened or sought is left alone.
    if (!f.open(QIODevice::ReadWrite) || !f.seek((page - 1) * 4096)) return;
    QByteArray garbage(4096, '\0');
    // Seeded with the page number, so the same page always gets the same garbage.
    QRandomGenerator seed{quint32(page)};
    for (char& c : garbage) c = char(seed.bounded(256));
    f.write(garbage);
}

QString AddQsosSql(int n) {
    // The recursive CTE counts from 1 to n and inserts one row per number; its base row is always
    // produced, so n of 0 still inserts one row.
    return QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                   "INSERT INTO log (FechaHora, Estacion, Frecuencia, Modo) "
                   "SELECT '2021-05-01 10:00:00', 'EA4X' || i, 14.2, 'CW' FROM n")
        .arg(n);
}

Leaf LeafPage(const QString& path, const QString& table, int offset) {
    Leaf leaf;
    // Uses SQLite's dbstat virtual table; offset 0 picks the lowest-numbered leaf page of the
    // table.
    leaf.page = Value(path, QString("SELECT pageno FROM dbstat WHERE name = '%1' AND pagetype = 'leaf' ORDER BY "
                                    "pageno LIMIT 1 OFFSET %2").arg(table).arg(offset)).toLongLong();
    leaf.rows = long(Value(path, QString("SELECT ncell FROM dbstat WHERE pageno = %1").arg(leaf.page)).toLongLong());
    return leaf;
}

std::vector<std::pair<const char*, std::string>> HostilePages() {
    std::string palabras;
    while (palabras.size() < 24000) palabras += "the station was worked on twenty metres ";
    std::string imagenes;
    for (int i = 0; i < 2900; ++i) imagenes += "<img src=\"a\" width=2000 height=2000 align=left>";
    std::string acentos = "a";
    for (int i = 0; i < 250000; ++i) acentos += "\xCC\x81";  // U+0301 in UTF-8
    return {
        {"24,000 characters at 2000px", "<html><body><p style=\"font-size:2000px\">" + palabras + "</p></body></html>"},
        {"24,000 characters at 2000pt in a style sheet",
         "<html><head><style>p { font-size: 2000pt }</style></head><body><p>" + palabras + "</p></body></html>"},
        {"2,900 floating pictures", "<html><body>" + imagenes + "</body></html>"},
        {"a letter under 250,000 accents", "<html><body><p>" + acentos + "</p></body></html>"},
    };
}

bool WaitUntil(const std::function<bool()>& condition, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The condition is asked once more, so the result is its final answer even when time ran out.
    return condition();
}

void AtaALaPrueba(QProcess& p, void (*ademas)()) {
    const pid_t prueba = ::getpid();
    // The process id is taken in the test before forking; the modifier runs in the child between
    // fork and exec.
    p.setChildProcessModifier([prueba, ademas] {
        if (ademas) ademas();
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The test may have died before the line above.
        if (::getppid() != prueba) ::_exit(127);
    });
}

bool ArrancaSinLector(QProcess& p, const QString& programa, const QStringList& argumentos) {
    int tubo[2];
    if (::pipe(tubo) != 0) return false;
    // The child inherits the ignored SIGPIPE that testmain sets, and an ignored signal stays
    // ignored across exec, so it is put back to default here.
    AtaALaPrueba(p, [] { ::signal(SIGPIPE, SIG_DFL); });
    const QString escritura = "/proc/self/fd/" + QString::number(tubo[1]);
    p.setStandardOutputFile(escritura);
    p.setStandardErrorFile(escritura);
    ::close(tubo[0]);
    p.start(BinDir() + "/" + programa, argumentos);
    ::close(tubo[1]);
    return p.waitForStarted(10000);
}

Helper::Helper(const QString& program, const QStringList& args) {
    // Separate channels keep its error output out of the lines read by WaitReady and Ask.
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
        // Waits until a whole line is there; a timeout or an exit gives an empty result.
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
    // Closing its input is the signal to end; a helper still running after 5 s is killed.
    proc_.closeWriteChannel();
    if (!proc_.waitForFinished(5000)) proc_.kill();
    proc_.waitForFinished(5000);
}

FifoVigilado::FifoVigilado(const QString& path) : path_(path) {
    const QByteArray nombre = QFile::encodeName(path);
    if (::mkfifo(nombre.constData(), 0600) != 0) qFatal("mkfifo %s failed", nombre.constData());
    vigia_ = std::thread([this, nombre] {
        while (!fin_) {
            // Succeeds only while a reader has it open (or waits in open).
            const int fd = ::open(nombre.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                abierto_ = true;
                ::close(fd);
            }
            // Polls every 2 ms until the destructor sets fin_.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

FifoVigilado::~FifoVigilado() {
    // The thread sees fin_ within one poll, so join returns within a few milliseconds.
    fin_ = true;
    vigia_.join();
}

Vigilante::Vigilante(int segundos, std::string que) {
    hilo_ = std::thread([this, segundos, que = std::move(que)] {
        std::unique_lock<std::mutex> l(m_);
        // The predicate returns true only when the destructor set fin_, and the thread then ends
        // quietly.
        if (cv_.wait_for(l, std::chrono::seconds(segundos), [this] { return fin_; })) return;
        std::fprintf(stderr, "FAILED: still running after %d s: %s\n", segundos, que.c_str());
        std::fflush(stderr);
        // _Exit ends the process without running destructors or other exit handlers.
        std::_Exit(1);
    });
}

Vigilante::~Vigilante() {
    {
        std::lock_guard<std::mutex> l(m_);
        fin_ = true;
    }
    cv_.notify_all();
    hilo_.join();
}

int PixelesDeColor(QWidget& widget, const QColor& color) {
    const QImage imagen = widget.grab().toImage();
    int n = 0;
    for (int y = 0; y < imagen.height(); ++y)
        for (int x = 0; x < imagen.width(); ++x) n += imagen.pixelColor(x, y) == color;
    return n;
}

QTextTable* PrimeraTabla(QTextDocument& documento) {
    // Only direct children of the root frame are searched; a table nested inside another frame is
    // not found.
    for (QTextFrame* f : documento.rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f)) return t;
    return nullptr;
}

bool SinFin(const std::function<void()>& paso, QStringList& fines) {
    try {
        paso();
        return true;
    } catch (const fin::FinDelPrograma& f) {
        if (!fin::Tomado()) fines << f.Origen;
        return false;
    }
}

}  // namespace testsupport
