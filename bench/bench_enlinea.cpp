// The on-line lookup against a local HTTPS server that speaks the callbook's XML: from
// the search button's click to "SI" in the end marker, on the real main window (Qt's
// offscreen platform), with the session open, as every lookup after the first runs.
//
//   bench_enlinea [--benchmark_repetitions=N]
// Counters, per lookup:
//   lookup_ms    the wall time from the click to "SI"
//   server_ms    the server's own time: from reading the request to the answer written
//   program_ms   lookup_ms minus server_ms
//   program_cpu  the window thread's CPU time: the program's own share, transfer included
//   limit_ms     in the same round, what a lookup cannot do without: one bare libcurl
//                request for the same answer on the calling thread (a handle kept, so its
//                connection too), and one repaint of what a lookup changes in the window
//                (bench/repintado.h)
//   ratio        lookup_ms / limit_ms
// It runs five rounds and reports their mean and median.
// BM_PeticionSola is the transfer control's request for the same answer on the window
// thread and nothing else, against the bare libcurl request (limit_ms, ratio): what the
// window thread's wait adds to the transfer.
#include "bench/ejecuta.h"
#include "platform/fin.h"
#include "bench/repintado.h"
#include "datafolder.h"
#include "lookup/modulocb.h"
#include "lookup/ritmo_pintado.h"
#include "lookup/wprincipal.h"
#include "shared/modulo.h"
#include "tests/support/testserver.h"

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <ctime>
#include <memory>

namespace {

long long CpuHiloNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// A station answer with every tag the lookup reads; `n` makes each value differ, so that
// every box changes from one station to the next.
std::string Respuesta(const std::string& indicativo, const std::string& n) {
    std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<QRZDatabase version=\"1.34\">\n<Callsign>\n";
    const std::pair<const char*, std::string> tags[] = {
        {"call", indicativo}, {"fname", "Jos\xC3\xA9 Mar\xC3\xAD" "a" + n}, {"name", "Mu\xC3\xB1oz &amp; Hijos" + n},
        {"addr1", "Calle Mayor " + n}, {"addr2", "Madrid" + n}, {"state", "M" + n}, {"zip", "2800" + n},
        {"country", "Spain" + n}, {"land", "Spain" + n}, {"class", "A" + n}, {"efdate", "2001-02-0" + n},
        {"expdate", "2031-02-0" + n}, {"lat", "40.41" + n}, {"lon", "-3.70" + n}, {"grid", "IN80d" + n},
        {"AreaCode", "9" + n}, {"county", "Madrid" + n}, {"GMTOffset", n}, {"born", "196" + n},
        {"p_call", "EA4AB" + n}, {"email", "ea4xyz" + n + "@example.org"}, {"moddate", "2020-01-0" + n},
        {"url", "https://ea4xyz.example.org/" + n}, {"iota", "EU-00" + n}, {"mqsl", "1"}, {"eqsl", "0"},
        {"lotw", n}, {"cqzone", "1" + n}, {"ituzone", "3" + n}, {"qslmgr", "EA5MG" + n}};
    for (const auto& [tag, valor] : tags) s += std::string("<") + tag + ">" + valor + "</" + tag + ">";
    return s + "\n</Callsign>\n<Session><Key>k3y</Key><Count>42</Count></Session>\n</QRZDatabase>\n";
}

// The most direct request for the answer: libcurl's easy interface on the calling thread,
// with a handle kept from one request to the next and nothing set but what the server
// needs (its address and the test's authority).
class PeticionDesnuda {
public:
    explicit PeticionDesnuda(const QString& url) : url_(url.toUtf8()), ca_(qgetenv("DORUNA_CA_FILE")) {
        curl_ = curl_easy_init();
        curl_easy_setopt(curl_, CURLOPT_URL, url_.constData());
        curl_easy_setopt(curl_, CURLOPT_CAINFO, ca_.constData());
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &PeticionDesnuda::Escribe);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &cuerpo_);
    }
    ~PeticionDesnuda() { curl_easy_cleanup(curl_); }
    // Milliseconds of one request, the mean of n; -1 when one fails.
    double Ms(int n) {
        const auto inicio = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) {
            cuerpo_.clear();
            if (curl_easy_perform(curl_) != CURLE_OK || cuerpo_.empty()) return -1;
        }
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count() / n;
    }

private:
    static size_t Escribe(char* datos, size_t tamano, size_t n, void* cuerpo) {
        static_cast<std::string*>(cuerpo)->append(datos, tamano * n);
        return tamano * n;
    }
    QByteArray url_, ca_;
    CURL* curl_;
    std::string cuerpo_;
};

class Banco {
public:
    static Banco& Uno() {
        static Banco b;
        return b;
    }
    testsupport::TestServer servidor;
    std::unique_ptr<WPrincipal> w;
    std::unique_ptr<banco::Resultados> una, otra;  // the boxes after each station's lookup
    std::unique_ptr<PeticionDesnuda> desnuda;
    bool listo = false;
    const QString Url() const { return servidor.BaseUrl() + "/api/lookup?s=k3y&callsign=ea4xyz"; }

private:
    QTemporaryDir carpeta_;
    Banco() {
        const QString programa = carpeta_.path() + "/demo";
        datafolder::CreaCarpetaPrograma(programa);
        qputenv("DORUNA_DIR", programa.toUtf8());
        testsupport::TestServer::TrustCa();
        servidor.Handle("/api/lookup", [](const testsupport::LoggedRequest& p) {
            static const std::string una = Respuesta("EA4XYZ", "1"), otra = Respuesta("EA4ABC", "2");
            testsupport::Reply r;
            r.body = p.query.find("ea4abc") != std::string::npos ? otra : una;
            return r;
        });
        w = std::make_unique<WPrincipal>();
        try {
            w->Carga();
        } catch (const fin::FinDelPrograma&) {
            return;
        }
        modulo::Estado().dbTablas.Execute("UPDATE URL SET Texto = replace(Texto, 'https://callbook.example.net', ?)",
                                          {servidor.BaseUrl()});
        modulocb::EstadoCB& cb = modulocb::Estado();
        cb.CB = "qrz";
        cb.Origen = "IN";
        cb.SesionQrz = "k3y";
        w->show();
        QCoreApplication::processEvents();
        for (const auto& [indicativo, resultados] : {std::pair{"EA4XYZ", &una}, std::pair{"EA4ABC", &otra}}) {
            w->TBIndicativo->setText(indicativo);
            w->CBAceptar->click();
            if (w->TBNombre->text().isEmpty()) return;
            *resultados = std::make_unique<banco::Resultados>(*w);
        }
        desnuda = std::make_unique<PeticionDesnuda>(Url());
        listo = true;
    }
};

// Two stations in turn, as a user looks up one after another: typing the next callsign
// empties the boxes, and the event loop paints that before the click (not timed: a
// user's click comes frames after the typing, so the wait lets two frames end).
void BM_BusquedaEnLinea(benchmark::State& state) {
    Banco& b = Banco::Uno();
    if (!b.listo) return state.SkipWithError("the main window did not start");
    WPrincipal& w = *b.w;
    long long servidorNs = 0, cpuNs = 0;
    double total = 0;
    bool otra = false;
    for (auto _ : state) {
        state.PauseTiming();
        otra = !otra;
        w.TBIndicativo->setText(otra ? "EA4ABC" : "EA4XYZ");
        const auto fotogramas = std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * RitmoPintado::Fotograma());
        while (std::chrono::steady_clock::now() < fotogramas) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        const long long servidor0 = b.servidor.BusyNanoseconds();
        const long long cpu0 = CpuHiloNs();
        const auto inicio = std::chrono::steady_clock::now();
        state.ResumeTiming();

        w.CBAceptar->click();

        state.PauseTiming();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
        cpuNs += CpuHiloNs() - cpu0;
        servidorNs += b.servidor.BusyNanoseconds() - servidor0;
        if (w.TBFinBusqueda->text() != "SI" || w.TBNombre->text().isEmpty())
            return state.SkipWithError("the lookup did not end with the station");
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["lookup_ms"] = total / n;
    state.counters["server_ms"] = double(servidorNs) / 1e6 / n;
    state.counters["program_ms"] = total / n - double(servidorNs) / 1e6 / n;
    state.counters["program_cpu"] = double(cpuNs) / 1e6 / n;

    constexpr int kMuestras = 200;
    const double peticion = b.desnuda->Ms(kMuestras);
    if (peticion < 0) return state.SkipWithError("the bare request failed");
    const double limite = peticion + banco::RepintadoMs(w, *b.una, *b.otra, kMuestras);
    state.counters["limit_ms"] = limite;
    state.counters["ratio"] = total / n / limite;
    // The next round starts from a station's lookup, as the user's next one does.
    w.UltimoIndicativo.clear();
}
BENCHMARK(BM_BusquedaEnLinea)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PeticionSola(benchmark::State& state) {
    Banco& b = Banco::Uno();
    if (!b.listo) return state.SkipWithError("the main window did not start");
    const QString url = b.Url();
    const long long servidor0 = b.servidor.BusyNanoseconds();
    const long long cpu0 = CpuHiloNs();
    const auto inicio = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(b.w->Inet1.OpenURL(url));
    const double n = double(state.iterations());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count() / n;
    state.counters["server_ms"] = double(b.servidor.BusyNanoseconds() - servidor0) / 1e6 / n;
    state.counters["program_cpu"] = double(CpuHiloNs() - cpu0) / 1e6 / n;
    const double limite = b.desnuda->Ms(std::max(200, int(n)));
    if (limite < 0) return state.SkipWithError("the bare request failed");
    state.counters["limit_ms"] = limite;
    state.counters["ratio"] = ms / limite;
}
BENCHMARK(BM_PeticionSola)->Unit(benchmark::kMillisecond)->UseRealTime();

// One paint of the whole window: what the lookup's two refreshes would cost if each
// painted everything rather than what changed. (Refresca itself paints nothing when the
// window shows what it showed, so the window is drawn into a picture of its size.)
void BM_RepintaVentana(benchmark::State& state) {
    Banco& b = Banco::Uno();
    if (!b.listo) return state.SkipWithError("the main window did not start");
    QPixmap hoja(b.w->size());
    const long long cpu0 = CpuHiloNs();
    for (auto _ : state) b.w->render(&hoja);
    state.counters["program_cpu"] = double(CpuHiloNs() - cpu0) / 1e6 / double(state.iterations());
}
BENCHMARK(BM_RepintaVentana)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return banco::Ejecuta(argc, argv, banco::Ventanas::Si, [] { Banco::Uno().w.reset(); }); }
