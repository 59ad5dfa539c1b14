// The maintenance on a large log of a demo program folder:
// - the statistics rebuild of a generated log of 100,000 QSOs of real callsigns (the
//   field's list of active callsigns), one in ten with its entity, a zone or its
//   continent lost: its time beside its limit, one SQL pass that gives the same counts
//   (ratio: rebuild / limit, medians of five rounds; same_counts 1 when the two agree),
//   and the process's peak memory (peak_MB) and how much the rebuild added to it
//   (added_MB);
// - the in-place compaction of a 100 MB log beside its limit, SQLite's own VACUUM of the
//   same file on a bare connection, as durable as the compaction (synchronous=EXTRA, the
//   log folded back, the file synced) and nothing more: no lock test, no folder checks,
//   no sync of the folder (ratio: compaction / limit, means of three rounds, each round
//   compacting the file its limit then vacuums again).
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
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <random>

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

// The limit of the rebuild: one SQL pass over the log that gives the same counts, written
// into the statistics tables in one transaction, as the rebuild writes them.
void PasadaSql() {
    dao::Database& log = modulo::Estado().dbLog;
    log.Execute("CREATE TEMP TABLE IF NOT EXISTS bandas (Orden INTEGER, Nombre TEXT, Desde DOUBLE, Hasta DOUBLE)");
    log.Execute("DELETE FROM temp.bandas");
    int orden = 0;
    for (const mantenimiento::Banda& b : mantenimiento::Estado().Bandas)
        log.Execute("INSERT INTO temp.bandas VALUES (?, ?, ?, ?)", {++orden, b.Nombre, b.Desde, b.Hasta});
    // The first band that holds the frequency, the exact keys and the confirmed QSLs of the rules.
    const QString comun =
        " FROM log l JOIN temp.bandas b ON b.Orden = (SELECT MIN(Orden) FROM temp.bandas c WHERE l.Frecuencia "
        "BETWEEN c.Desde AND c.Hasta) WHERE l.Completado <> '?' COLLATE BINARY AND substr(l.Completado, 1, 1) <> 'N' "
        "COLLATE BINARY AND NOT l.SWL ";
    const QString clave = "CASE WHEN l.TipoPropa = 'EME' COLLATE BINARY THEN 'E' WHEN l.TipoPropa = 'SAT' COLLATE BINARY "
                          "THEN 'S' ELSE 'T' END";
    log.BeginTrans();
    log.Execute("DELETE FROM locators");
    log.Execute("DELETE FROM EntidadesDxcc");
    log.Execute("INSERT INTO locators (Banda, Locator, TipoPropa, NroQSOs, NroConfirmaciones) SELECT b.Nombre, "
                "substr(l.Locator, 1, 4), " + clave + ", COUNT(*), SUM(upper(l.QSLR) IN ('D', 'B'))" + comun +
                "AND length(l.Locator) IN (4, 6) GROUP BY b.Nombre, upper(substr(l.Locator, 1, 4)), 3");
    log.Execute("INSERT INTO EntidadesDxcc (Banda, DXCC, TipoPropa, NroQSOs, Modo, NroConfirmaciones) SELECT b.Nombre, "
                "CAST(l.CodDXCC AS TEXT), " + clave + ", COUNT(*), l.Modo, SUM(upper(l.QSLR) IN ('D', 'B'))" + comun +
                "AND l.CodDXCC > 0 GROUP BY b.Nombre, l.CodDXCC, 3, upper(l.Modo)");
    log.CommitTrans();
}

// What the statistics tables hold, to tell that the limit counts what the rebuild counts.
QString Recuento() {
    dao::Database& log = modulo::Estado().dbLog;
    QStringList partes;
    for (const char* tabla : {"locators", "EntidadesDxcc"}) {
        dao::Recordset rs = log.OpenRecordset(QString("SELECT COUNT(*), SUM(NroQSOs), SUM(NroConfirmaciones) FROM %1").arg(tabla));
        partes << rs.Fields(0).Value().toString() + "/" + rs.Fields(1).Value().toString() + "/" +
                      rs.Fields(2).Value().toString();
    }
    return partes.join(" ");
}

double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The rebuild beside its limit, round after round on the same log as generated (each
// round starts from a copy of it), the medians of five rounds.
void BM_RebuildTablaLocators100k(benchmark::State& state) {
    Carpeta carpeta(100000, 20);
    const QString log = carpeta.prog + "/log.mdb";
    modulo::Estado().dbLog.Close();
    QFile::copy(log, log + ".generado");
    std::vector<double> rebuild, limite;
    bool iguales = true;
    for (auto _ : state) {
        for (int ronda = 0; ronda < 5; ++ronda) {
            state.PauseTiming();
            modulo::Estado().dbLog.Close();
            for (const char* lado : {"", "-wal", "-shm"}) QFile::remove(log + lado);
            QFile::copy(log + ".generado", log);
            modulo::Estado().dbLog = modulo::Estado().WRKLog.OpenDatabase(log);
            const long antes = StatusKb("VmRSS:");
            ReiniciaPico();
            state.ResumeTiming();
            QElapsedTimer reloj;
            reloj.start();
            mantenimiento::RebuildTablaLocators();
            rebuild.push_back(double(reloj.nsecsElapsed()) / 1e6);
            state.PauseTiming();
            if (ronda == 0) {
                state.counters["peak_MB"] = StatusKb("VmHWM:") / 1024.0;
                state.counters["added_MB"] = (StatusKb("VmHWM:") - antes) / 1024.0;
            }
            const QString cuenta = Recuento();
            reloj.start();
            PasadaSql();
            limite.push_back(double(reloj.nsecsElapsed()) / 1e6);
            iguales = iguales && Recuento() == cuenta;
            if (ronda == 0) std::fprintf(stderr, "counts (rows/QSOs/confirmed): %s\n", qPrintable(cuenta));
            state.ResumeTiming();
        }
    }
    state.counters["rebuild_ms"] = Mediana(rebuild);
    state.counters["limit_ms"] = Mediana(limite);
    state.counters["ratio"] = Mediana(rebuild) / Mediana(limite);
    state.counters["same_counts"] = iguales ? 1 : 0;
}
BENCHMARK(BM_RebuildTablaLocators100k)->Unit(benchmark::kMillisecond)->Iterations(1);

// The limit of the compaction: VACUUM of the file on a bare SQLite connection, its log
// folded back into it, and the file synced, as the compaction leaves it.
double VacuumDirectoMs(const QString& fichero) {
    QElapsedTimer reloj;
    reloj.start();
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(fichero).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=EXTRA", nullptr, nullptr, nullptr);
    const int rc = sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_file* f = nullptr;
    if (sqlite3_file_control(db, nullptr, SQLITE_FCNTL_FILE_POINTER, &f) == SQLITE_OK && f)
        f->pMethods->xSync(f, SQLITE_SYNC_FULL);
    sqlite3_close_v2(db);
    return rc == SQLITE_OK ? double(reloj.nsecsElapsed()) / 1e6 : -1;
}

void BM_CompactacionDeUnLogDe100MB(benchmark::State& state) {
    Carpeta carpeta(100000, 720);
    modulo::Estado().dbLog.Close();
    const QString log = carpeta.prog + "/log.mdb";
    double compactacion = 0, limite = 0;
    for (auto _ : state) {
        QElapsedTimer reloj;
        reloj.start();
        dao::CompactInPlace(log);
        compactacion += double(reloj.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        const double ms = VacuumDirectoMs(log);
        if (ms < 0) return state.SkipWithError("the limit's VACUUM failed");
        limite += ms;
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["log_MB"] = QFileInfo(log).size() / 1048576.0;
    state.counters["compaction_ms"] = compactacion / n;
    state.counters["limit_ms"] = limite / n;
    state.counters["ratio"] = compactacion / limite;
}
BENCHMARK(BM_CompactacionDeUnLogDe100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return banco::Ejecuta(argc, argv, banco::Ventanas::Si); }
