// Lookups through the three callbook libraries as the lookup makes them (loaded by name,
// buffers converted both ways): 10,000 callsigns, nine in ten present, in callbooks of
// 100,000 generated stations; and the RAC library in a callbook of a million records.
// "per_lookup" is the time of one lookup.
#include "callbooks/callbookwriter.h"
#include "lookup/libcallbook.h"
#include "lookup/registros.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kEstaciones = 100000;
constexpr int kBusquedas = 10000;

struct Fixture {
    QTemporaryDir dir;
    QString arcb, qrz, hamcall, millon;
    QStringList indicativos;  // kBusquedas of them
    Fixture() {
        const QList<callbookwriter::Estacion> estaciones = callbookwriter::GeneraEstaciones(kEstaciones, 7);
        arcb = dir.path() + "/rac";
        qrz = dir.path() + "/qrzcd";
        hamcall = dir.path() + "/HAM0";
        callbookwriter::EscribeCallbook(callbookwriter::Tipo::Arcb, arcb, estaciones);
        callbookwriter::EscribeCallbook(callbookwriter::Tipo::Qrz, qrz, estaciones);
        callbookwriter::EscribeCallbook(callbookwriter::Tipo::Hamcall, hamcall, estaciones);
        // Generated suffixes have at most three letters, so a fourth makes one absent.
        for (int i = 0; i < kBusquedas; ++i) {
            const QString& ind = estaciones[(i * 7919) % kEstaciones].indicativo;
            indicativos.append(i % 10 == 9 ? ind + "Q" : ind);
        }
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

void PorBusqueda(benchmark::State& state) {
    state.counters["per_lookup"] = benchmark::Counter(double(state.iterations()) * kBusquedas,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Raccd32a(benchmark::State& state) {
    auto& f = F();
    const QString path = f.arcb + "/";
    QString registro;
    for (auto _ : state) {
        for (const QString& ind : f.indicativos) {
            registro = QString(libcallbook::LongRegistroArcb, QChar(255));
            qint16 status = 0;
            libcallbook::sGetCallInfo(path, ind.toLower(), registro, status);
            benchmark::DoNotOptimize(registros::ExtraeCampoArcb(registro, 3));
        }
    }
    PorBusqueda(state);
}
BENCHMARK(BM_Raccd32a)->Unit(benchmark::kMillisecond);

void BM_Qrz32(benchmark::State& state) {
    auto& f = F();
    for (auto _ : state) {
        for (const QString& ind : f.indicativos) {
            qint16 r = 0;
            libcallbook::QRZInit(f.qrz, r);
            libcallbook::QRZSearch(1, ind.toLower(), "", "", registros::Module1().BufferQRZ, 1, r);
            if (r) benchmark::DoNotOptimize(registros::LeeCampoQRZ(1));
        }
    }
    PorBusqueda(state);
}
BENCHMARK(BM_Qrz32)->Unit(benchmark::kMillisecond);

void BM_Hamcal32(benchmark::State& state) {
    auto& f = F();
    const QString path = f.hamcall + "/";
    QString buffer;
    for (auto _ : state) {
        for (const QString& ind : f.indicativos) {
            buffer = QString(libcallbook::LongRegistroBuck, QChar(255));
            qint16 r = 0;
            libcallbook::LookupCallSign(path, ind, 2047, buffer, r);
            if (r > 0) benchmark::DoNotOptimize(registros::ExtraeCampoBuck(buffer, r, 185));
        }
    }
    PorBusqueda(state);
}
BENCHMARK(BM_Hamcal32)->Unit(benchmark::kMillisecond);

// A million short records: the lookup grows with the index's logarithm only.
void BM_Raccd32aMillon(benchmark::State& state) {
    static QTemporaryDir dir;
    static QStringList indicativos;
    if (indicativos.isEmpty()) {
        QList<callbookwriter::RegistroCrudo> registros;
        registros.reserve(1000000);
        for (int i = 0; i < 1000000; ++i) {
            QByteArray ind = "K";
            for (int n = i, k = 0; k < 5; ++k, n /= 26) ind += char('A' + n % 26);
            registros.append({ind, "\x01" + ind + "\x03SMITH\x04SPRINGFIELD"});
            if (i % 100 == 0) indicativos.append(QString::fromLatin1(ind));
        }
        callbookwriter::EscribeCrudo(callbookwriter::FicheroArcb(dir.path()), callbookwriter::Tipo::Arcb, registros);
    }
    const QString path = dir.path() + "/";
    for (auto _ : state) {
        for (const QString& ind : indicativos) {
            QString registro(libcallbook::LongRegistroArcb, QChar(255));
            qint16 status = 0;
            libcallbook::sGetCallInfo(path, ind, registro, status);
            benchmark::DoNotOptimize(status);
        }
    }
    state.counters["per_lookup"] = benchmark::Counter(double(state.iterations()) * indicativos.size(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Raccd32aMillon)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
