// The maintenance on a large log of a demo program folder:
// - the statistics rebuild of a generated log of 100,000 QSOs of real callsigns (the
//   field's list of active callsigns), one in ten with its entity, a zone or its
//   continent lost: its time, and the process's peak memory (peak_MB) and how much the
//   rebuild added to it (added_MB);
// - the in-place compaction of a 100 MB log against a plain, durable copy of the same
//   file in the same folder (copy_ratio: compaction time / copy time, one run).
//
//   bench_mantenimiento [--benchmark_filter=...]
#include "bench/ejecuta.h"
#include "datafolder.h"
#include "maintenance/mantenimiento.h"
#include "platform/db_compact.h"
#include "shared/modulo.h"
#include "shared/pais.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace {

long StatusKb(const char* campo) {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith(campo)) return l.mid(int(strlen(campo))).trimmed().split(' ').first().toLong();
    return 0;
}

void ReiniciaPico() {
    QFile f("/proc/self/clear_refs");
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

QStringList Indicativos() {
    QStringList lista;
    QFile f("/usr/share/hamradio-files/MASTER.SCP");
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& l : f.readAll().split('\n'))
            if (!l.isEmpty() && !l.startsWith('#')) lista << QString::fromLatin1(l.trimmed());
    if (lista.isEmpty())
        for (int i = 0; i < 5000; ++i) lista << QString("EA%1X%2").arg(i % 10).arg(QChar('A' + i % 26));
    return lista;
}

// A demo program folder whose log holds n generated QSOs, each with a remark of the
// given length; opened as the maintenance finds it.
struct Carpeta {
    QTemporaryDir dir;
    QString prog;

    Carpeta(int n, int observacion) {
        prog = dir.path() + "/demo";
        datafolder::CreaCarpetaPrograma(prog);
        qputenv("DORUNA_DIR", prog.toUtf8());
        modulo::ReiniciaEstado();
        mantenimiento::ReiniciaEstado();
        modulo::EstadoModulo& e = modulo::Estado();
        e.WRKTablas = dao::DBEngine::Instance().CreateWorkspace("Bralto2", "admin", "", 2);
        e.dbTablas = e.WRKTablas.OpenDatabase(prog + "/tablas.mdb");
        e.WRKLog = dao::DBEngine::Instance().CreateWorkspace("Bralto4", "admin", "", 2);
        e.dbLog = e.WRKLog.OpenDatabase(prog + "/log.mdb");
        Llena(n, observacion);
    }

    void Llena(int n, int observacion) {
        static const struct {
            const char* modo;
            double desde, hasta;
        } bandas[] = {{"CW", 3.5, 3.6},  {"SSB", 7.05, 7.2},  {"FT8", 14.074, 14.074}, {"SSB", 14.15, 14.35},
                      {"CW", 21.0, 21.1}, {"FT8", 28.074, 28.074}, {"FM", 144.5, 146.0}, {"SSB", 432.1, 432.3}};
        const QStringList indicativos = Indicativos();
        std::mt19937 azar(15);
        auto de = [&azar](int n) { return int(azar() % unsigned(n)); };
        const QString relleno(observacion, QChar('x'));
        dao::Database& log = modulo::Estado().dbLog;
        log.BeginTrans();
        log.Execute("DELETE FROM log");
        const QDateTime inicio(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
        for (int i = 0; i < n; ++i) {
            const QString estacion = indicativos[de(indicativos.size())];
            const modulo::DatosPais pais = modulo::BuscaPais(estacion);
            const auto& b = bandas[de(8)];
            const QString locator = QString("%1%2%3%4%5%6")
                                        .arg(QChar('A' + de(18))).arg(QChar('A' + de(18)))
                                        .arg(de(10)).arg(de(10))
                                        .arg(QChar('A' + de(24))).arg(QChar('A' + de(24)));
            const QDateTime cuando = inicio.addSecs(qint64(i) * 7000 + de(600));
            const bool roto = de(10) == 0;
            log.Execute(
                "INSERT INTO log (FechaHora, HoraFin, Estacion, SOLOINDICATIVO, Frecuencia, FrecDown, Modo, TipoPropa, "
                "Locator, IndUsado, MiLocator, Observacio, Completado, SWL, CodDXCC, ZonaCQ, ZonaITU, Continente, "
                "QSLManager, QSLR) VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?, 'EA3BRL', 'JN11CJ', ?, ?, 0, ?, ?, ?, ?, '', ?)",
                {cuando, cuando.addSecs(180), estacion, modulo::ExtraeSoloIndicativo(estacion),
                 b.desde + (b.hasta - b.desde) * de(1000) / 1000.0, QString(b.modo),
                 de(50) == 0 ? QString("EME") : de(50) == 0 ? QString("SAT") : QString("F2"), locator, relleno,
                 de(50) == 0 ? QString("N") : QString("S"), roto && de(3) == 0 ? 0 : int(pais.Codigo),
                 roto && de(3) == 1 ? 0 : pais.ZonaCQ.toInt(), pais.ZonaITU.toInt(),
                 roto && de(3) == 2 ? QString() : pais.Continente,
                 de(3) == 0 ? QString("D") : de(2) == 0 ? QString("B") : QString()});
        }
        log.CommitTrans();
    }

    ~Carpeta() {
        modulo::ReiniciaEstado();
        qunsetenv("DORUNA_DIR");
    }
};

void BM_RebuildTablaLocators100k(benchmark::State& state) {
    Carpeta carpeta(100000, 20);
    for (auto _ : state) {
        const long antes = StatusKb("VmRSS:");
        ReiniciaPico();
        mantenimiento::RebuildTablaLocators();
        state.counters["peak_MB"] = StatusKb("VmHWM:") / 1024.0;
        state.counters["added_MB"] = (StatusKb("VmHWM:") - antes) / 1024.0;
    }
    dao::Recordset rs = modulo::Estado().dbLog.OpenRecordset("SELECT SUM(NroQSOs) FROM locators");
    state.counters["squares_counted"] = rs.Fields(0).Value().toDouble();
}
BENCHMARK(BM_RebuildTablaLocators100k)->Unit(benchmark::kMillisecond)->Iterations(1);

// A plain copy as durable as the compaction's: written, synced, beside the original.
double CopiaPlanaMs(const QString& origen, const QString& destino) {
    QElapsedTimer reloj;
    reloj.start();
    QFile::remove(destino);
    QFile::copy(origen, destino);
    const int fd = ::open(QFile::encodeName(destino).constData(), O_RDONLY);
    ::fsync(fd);
    ::close(fd);
    const double ms = double(reloj.nsecsElapsed()) / 1e6;
    QFile::remove(destino);
    return ms;
}

void BM_CompactacionDeUnLogDe100MB(benchmark::State& state) {
    Carpeta carpeta(100000, 720);
    modulo::Estado().dbLog.Close();
    const QString log = carpeta.prog + "/log.mdb";
    double compactacion = 0, copia = 0;
    for (auto _ : state) {
        state.PauseTiming();
        copia += CopiaPlanaMs(log, carpeta.prog + "/copia.mdb");
        state.ResumeTiming();
        QElapsedTimer reloj;
        reloj.start();
        dao::CompactInPlace(log);
        compactacion += double(reloj.nsecsElapsed()) / 1e6;
    }
    state.counters["log_MB"] = QFileInfo(log).size() / 1048576.0;
    state.counters["copy_ms"] = benchmark::Counter(copia, benchmark::Counter::kAvgIterations);
    state.counters["copy_ratio"] = compactacion / copia;
}
BENCHMARK(BM_CompactacionDeUnLogDe100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return banco::Ejecuta(argc, argv, banco::Ventanas::Si); }
