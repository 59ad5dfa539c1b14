// The one main of the benchmark programs: Google Benchmark inside a Qt application.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace banco {

enum class Ventanas { No, Si };

// With windows, they are drawn offscreen unless a platform is asked for. `alFinal` runs
// after the last benchmark, while the application still lives.
inline int Ejecuta(int argc, char** argv, Ventanas ventanas, const std::function<void()>& alFinal = {}) {
    std::unique_ptr<QCoreApplication> app;
    if (ventanas == Ventanas::Si) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (alFinal) alFinal();
    return 0;
}

}  // namespace banco
