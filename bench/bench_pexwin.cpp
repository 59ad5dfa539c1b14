// Pexwin's poll, as the window runs it once a second:
// - one tick on a log of 200,000 QSOs against one on a log of a dozen: the FechaHora
//   index hands over the newest record, so the two cost about the same; the same large
//   log without the index shows what the index saves;
// - an hour of ticks (3,600, a spot sent every minute and answered before the next
//   minute's ticks, as a service does) in a loop, and the process's resident memory and
//   heap in use after the first ten minutes and at the end: they must not grow.
//
//   bench_pexwin [--benchmark_filter=...]
// Runs on Qt's offscreen platform; the spot service is the tests' local HTTPS server.
#include "bench/ejecuta.h"
#include "platform/fin.h"
#include "datafolder.h"
#include "spot/form1.h"
#include "spot/module1.h"
#include "spot/navegacion.h"
#include "spot/url_helper.h"
#include "tests/support/testserver.h"
#include "platform/db.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <malloc.h>

#include <atomic>
#include <map>
#include <memory>

namespace {

// A program folder whose log holds n QSOs of years past, with or without the index.
struct Carpeta {
    QTemporaryDir dir;
    QString prog;
};

Carpeta& CarpetaCon(int qsos, bool indice) {
    static std::map<std::pair<int, bool>, std::unique_ptr<Carpeta>> hechas;
    auto& c = hechas[{qsos, indice}];
    if (c) return *c;
    c = std::make_unique<Carpeta>();
    c->prog = c->dir.path() + "/doruna";
    datafolder::CreaCarpetaPrograma(c->prog);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(c->prog + "/log.mdb").constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO log (FechaHora, HoraFin, Estacion, Frecuencia, FrecDown, Modo, TipoPropa, Locator, "
                       "IndUsado, MiLocator, Observacio, Completado) VALUES (?,?,?,14.025,0,'CW','F2','JO62QM',"
                       "'EA3BRL','JN11CJ','tnx fer QSO','S')",
                       -1, &ins, nullptr);
    const QDateTime inicio(QDate(2015, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < qsos; ++i) {
        const QByteArray desde = dao::DateToStored(inicio.addSecs(qint64(i) * 600)).toUtf8();
        const QByteArray hasta = dao::DateToStored(inicio.addSecs(qint64(i) * 600 + 120)).toUtf8();
        const QByteArray estacion = "DL" + QByteArray::number(i % 10) + "X" + QByteArray::number(i % 997);
        sqlite3_bind_text(ins, 1, desde.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, hasta.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 3, estacion.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    if (!indice) sqlite3_exec(db, "DROP INDEX logFechaHora", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return *c;
}

std::unique_ptr<Form1> Arranca(const QString& prog) {
    qputenv("DORUNA_DIR", prog.toUtf8());
    module1::ReiniciaEstado();
    auto w = std::make_unique<Form1>();
    try {
        w->Carga();
    } catch (const fin::FinDelPrograma&) {
        return nullptr;
    }
    w->Timer1->stop();  // the loop is the timer
    return w;
}

void BM_Tick(benchmark::State& state) {
    const int qsos = int(state.range(0));
    const bool indice = state.range(1) != 0;
    Carpeta& c = CarpetaCon(qsos, indice);
    std::unique_ptr<Form1> w = Arranca(c.prog);
    if (!w) {
        state.SkipWithError("Pexwin did not start");
        return;
    }
    for (auto _ : state) w->Timer1_Timer();
    state.SetLabel(indice ? "FechaHora index" : "no index");
    w.reset();
    module1::ReiniciaEstado();
}
BENCHMARK(BM_Tick)->Args({12, 1})->Args({200000, 1})->Args({200000, 0})->Unit(benchmark::kMicrosecond);

// VmRSS of this process, in kB.
long MemoriaResidente() {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& linea : f.readAll().split('\n'))
        if (linea.startsWith("VmRSS:")) return linea.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The bytes malloc has handed out and not yet had back, in kB.
long MemoriaEnUso() { return long(mallinfo2().uordblks / 1024); }

void BM_UnaHoraDeTicks(benchmark::State& state) {
    testsupport::TestServer servidor;
    testsupport::TestServer::TrustCa();
    std::atomic<int> spots{0};
    servidor.Handle("/sendspots/sendspot.php", [&spots](const testsupport::LoggedRequest&) {
        ++spots;
        testsupport::Reply r;
        r.contentType = "text/html; charset=utf-8";
        r.body = "<html><body><h3>DX-Spot received</h3></body></html>";
        return r;
    });
    Carpeta& c = CarpetaCon(200000, true);
    {
        dao::Workspace ws = dao::DBEngine::Instance().CreateWorkspace("bench", "admin", "", 2);
        ws.OpenDatabase(c.prog + "/config.mdb")
            .Execute("UPDATE Configuracion2 SET WarnPexwin = 0, ServidorSpots = ?",
                     {QString("127.0.0.1:%1").arg(servidor.Port())});
        ws.Close();
    }
    std::unique_ptr<Form1> w = Arranca(c.prog);
    if (!w) {
        state.SkipWithError("Pexwin did not start");
        return;
    }
    dao::Workspace logging = dao::DBEngine::Instance().CreateWorkspace("logging", "admin", "", 2);
    dao::Database log = logging.OpenDatabase(c.prog + "/log.mdb");
    long rss10 = 0, rss60 = 0, heap10 = 0, heap60 = 0;
    for (auto _ : state) {
        for (int tick = 1; tick <= 3600; ++tick) {
            if (tick % 60 == 0) {
                const QDateTime ahora = url_helper::HoraUTC();
                // Each a second later than the last, all within the last five minutes.
                log.Execute("INSERT INTO log (FechaHora, Estacion, Frecuencia, FrecDown, Completado) "
                            "VALUES (?, 'EA4ABC', 7.074, 0, 'S')",
                            {ahora.addSecs(-240 + tick / 60)});
            }
            w->Timer1_Timer();
            // A minute passes between spots: the service has long answered the last.
            while (w->Navegador->EnCurso() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::processEvents();
            // The server's own log of requests is not Pexwin's memory.
            if (tick % 60 == 30) servidor.ClearRequests();
            if (tick == 600) {
                rss10 = MemoriaResidente();
                heap10 = MemoriaEnUso();
            }
        }
        rss60 = MemoriaResidente();
        heap60 = MemoriaEnUso();
    }
    logging.Close();
    state.counters["spots_sent"] = double(spots.load());
    state.counters["rss_10min_kB"] = double(rss10);
    state.counters["rss_1h_kB"] = double(rss60);
    state.counters["rss_growth_kB"] = double(rss60 - rss10);
    state.counters["heap_in_use_growth_kB"] = double(heap60 - heap10);
    w.reset();
    module1::ReiniciaEstado();
}
BENCHMARK(BM_UnaHoraDeTicks)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return banco::Ejecuta(argc, argv, banco::Ventanas::Si); }
