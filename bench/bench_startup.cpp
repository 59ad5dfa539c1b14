// Bralto's start-up: from starting the process to the main window's first paint, on a
// demo program folder. Each iteration starts bin/bralto with BRALTO_MIDE_ARRANQUE set to
// the moment it was started; bralto prints the time at its first paint and quits.
//
//   bench_startup [--benchmark_repetitions=N]
// Without a display it runs on Qt's offscreen platform; with one, on the display.
#include "bench/ejecuta.h"
#include "datafolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

QString Bralto() { return QFileInfo("/proc/self/exe").canonicalPath() + "/bralto"; }

void BM_ArranqueHastaPrimeraPintura(benchmark::State& state) {
    QTemporaryDir carpeta;
    const QString programa = carpeta.path() + "/demo";
    datafolder::CreaCarpetaPrograma(programa);
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert("DORUNA_DIR", programa);
    if (!entorno.contains("DISPLAY") && !entorno.contains("WAYLAND_DISPLAY") && !entorno.contains("QT_QPA_PLATFORM"))
        entorno.insert("QT_QPA_PLATFORM", "offscreen");
    static const QRegularExpression linea("first paint after ([0-9.]+) ms");
    double total = 0;
    for (auto _ : state) {
        QProcess bralto;
        const auto ahora = std::chrono::steady_clock::now().time_since_epoch();
        entorno.insert("BRALTO_MIDE_ARRANQUE",
                       QString::number(std::chrono::duration_cast<std::chrono::nanoseconds>(ahora).count()));
        bralto.setProcessEnvironment(entorno);
        bralto.start(Bralto(), {});
        if (!bralto.waitForFinished(30000)) {
            bralto.kill();
            state.SkipWithError("bralto did not quit after its first paint");
            return;
        }
        const QRegularExpressionMatch m = linea.match(QString::fromLocal8Bit(bralto.readAllStandardOutput()));
        if (!m.hasMatch()) {
            state.SkipWithError(("no first paint: " + bralto.readAllStandardError().toStdString()).c_str());
            return;
        }
        const double ms = m.captured(1).toDouble();
        total += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["first_paint_ms"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ArranqueHastaPrimeraPintura)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return banco::Ejecuta(argc, argv, banco::Ventanas::No); }
