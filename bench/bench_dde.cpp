// The logging program's conversations with Bralto's main window and its link, on a demo
// program folder (its demo CD callbook), as the logging program holds them: open the
// conversation, poke the callsign, "(BUSCAR)", ten requests of result boxes, close.
// The window and its link run on this program's window thread, on Qt's offscreen
// platform, as in Bralto; the conversations come from a thread of their own, as from
// another process, in batches of kLote.
//
//   bench_dde [--benchmark_repetitions=N]
// items_per_second is conversations per second. Two more show the shares: the link's own
// (the same frames, "(TEST)" in place of "(BUSCAR)" and no poke, so the window changes
// nothing and paints nothing) and the opening of a conversation alone.
//
// Beside the conversation with a lookup, in the same round, its limit: what such a
// conversation cannot do without (counters in microseconds, per conversation):
//   bare_us      the same frames with a server that answers each at once and does
//                nothing else (in a thread of this process)
//   callbook_us  the callbook library's own call for the callsign
//   fill_us      what a conversation puts into the boxes, labels and grid: the poke's
//                emptying of the results, then the lookup's results
//   paints       the repaint passes the window really made, counted during the round
//   paint_us     one repaint of what a lookup changes in the window (bench/repintado.h)
//   limit_us     bare_us + callbook_us + fill_us + paints * paint_us;
//   ratio        the conversation's time / limit_us
// It runs five rounds and reports their mean and median.
#include "bench/ejecuta.h"
#include "platform/fin.h"
#include "bench/repintado.h"
#include "callbookwriter.h"
#include "datafolder.h"
#include "lookup/enlace_dde.h"
#include "lookup/libcallbook.h"
#include "lookup/wprincipal.h"
#include "platform/dde.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr char kServicioDesnudo[] = "BraltoDesnudo";
constexpr int kLote = 100;

const QStringList kItems = {"TBFinBusqueda", "TBNombre", "TBApellido", "TBDireccion", "TBCiudad",
                            "TBZip",         "TBPais",   "TBLocator",  "TBManager1",  "TBManager2"};

// Qt's repaint passes of one window: each paints whatever is pending in one go and flushes
// it to the screen once.
class Pasadas : public QObject {
public:
    explicit Pasadas(QWidget* ventana) : ventana_(ventana) { QCoreApplication::instance()->installEventFilter(this); }
    int Cuenta() const { return n_; }
    void Cero() { n_ = 0; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() == QEvent::Paint && !enPasada_ && objeto->isWidgetType() &&
            static_cast<QWidget*>(objeto)->window() == ventana_) {
            ++n_;
            enPasada_ = true;
            // A pass is one dispatch: the loop's next turn comes after it.
            QTimer::singleShot(0, this, [this] { enPasada_ = false; });
        }
        return false;
    }

private:
    QWidget* ventana_;
    int n_ = 0;
    bool enPasada_ = false;
};

// Bralto's main window and link on a demo folder, with the boxes as two stations' lookups
// leave them, and the bare server beside it. One for every benchmark of the run.
class Bralto {
public:
    static Bralto& Uno() {
        if (!uno_) uno_.reset(new Bralto);
        return *uno_;
    }
    // Before the application ends.
    static void Cierra() { uno_.reset(); }
    bool Listo() const { return error_.isEmpty(); }
    const QString& Error() const { return error_; }
    QStringList indicativos;
    QString callbook;  // the demo callbook the lookups read, with its final "/"
    std::unique_ptr<WPrincipal> w;
    std::unique_ptr<Pasadas> pasadas;
    std::unique_ptr<banco::Resultados> una, otra, vacia;

    ~Bralto() {
        if (desnudo_) {
            QMetaObject::invokeMethod(desnudo_.get(), [this] { servidorDesnudo_.reset(); }, Qt::BlockingQueuedConnection);
            hilo_.quit();
            hilo_.wait();
        }
        enlace_.reset();
        w.reset();
    }

private:
    inline static std::unique_ptr<Bralto> uno_;
    Bralto() {
        const QString programa = carpeta_.path() + "/demo", runtime = carpeta_.path() + "/run";
        datafolder::CreaCarpetaPrograma(programa);
        callbook = programa + "/callbooks/rac/";
        ::mkdir(QFile::encodeName(runtime).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        qputenv("DORUNA_DIR", programa.toUtf8());
        for (const callbookwriter::Estacion& e : callbookwriter::EstacionesDemo()) indicativos << e.indicativo;
        w = std::make_unique<WPrincipal>();
        try {
            w->Carga();
        } catch (const fin::FinDelPrograma&) {
            error_ = "the main window did not start";
            return;
        }
        enlace_ = std::make_unique<EnlaceDDE>(*w);
        if (!enlace_->Inicia()) {
            error_ = "the link did not start";
            return;
        }
        w->show();
        QCoreApplication::processEvents();
        for (const auto& [indicativo, resultados] : {std::pair{indicativos.value(0), &una},
                                                     std::pair{indicativos.value(1), &otra}}) {
            w->TBIndicativo->setText(indicativo);
            w->CBAceptar->click();
            if (w->TBNombre->text().isEmpty()) {
                error_ = "a demo lookup found nothing";
                return;
            }
            *resultados = std::make_unique<banco::Resultados>(*w);
        }
        // A new callsign empties the results.
        w->TBIndicativo->setText(indicativos.value(2));
        vacia = std::make_unique<banco::Resultados>(*w);
        pasadas = std::make_unique<Pasadas>(w.get());
        // The bare server: accepts every poke and command, answers every request with the
        // same text, in a thread of its own.
        desnudo_ = std::make_unique<QObject>();
        hilo_.start();
        desnudo_->moveToThread(&hilo_);
        bool sirve = false;
        QMetaObject::invokeMethod(
            desnudo_.get(),
            [this, &sirve] {
                servidorDesnudo_ = std::make_unique<dde::Servidor>(
                    kServicioDesnudo, "TBralto",
                    dde::Servidor::Manejadores{
                        .Poke = [](const QString&, const QString&) { return true; },
                        .Request = [](const QString&) { return std::optional<QString>("EA4XYZ"); },
                        .Execute = [](const QString&) { return dde::Servidor::Respuesta::Acepta; },
                        .Aviso = [](const QString&) {}});
                sirve = servidorDesnudo_->Inicia() == dde::Servidor::Inicio::Sirviendo;
            },
            Qt::BlockingQueuedConnection);
        if (!sirve) error_ = "the bare server did not start";
    }
    QTemporaryDir carpeta_;
    std::unique_ptr<EnlaceDDE> enlace_;
    QThread hilo_;
    std::unique_ptr<QObject> desnudo_;  // lives in hilo_
    std::unique_ptr<dde::Servidor> servidorDesnudo_;
    QString error_;
};

bool Bien(const dde::Cliente::Respuesta& r) { return r.resultado == dde::Cliente::Resultado::Aceptado; }

// One conversation; false on any answer that is not an acceptance.
bool Conversacion(const QString& indicativo, const QString& comando, int peticiones,
                  const QString& servicio = "Bralto") {
    dde::Cliente c;
    if (!Bien(c.Conecta(servicio, "TBralto", 5000))) return false;
    if (comando.isEmpty()) return true;
    // The link's own run pokes a box that takes no pokes: the same frames, nothing changed.
    const bool soloEnlace = comando == "(TEST)";
    const dde::Cliente::Respuesta poke = c.Poke(soloEnlace ? "TBNombre" : "TBIndicativo", indicativo, 5000);
    if (poke.resultado != (soloEnlace ? dde::Cliente::Resultado::Rechazado : dde::Cliente::Resultado::Aceptado))
        return false;
    if (!Bien(c.Execute(comando, 5000))) return false;
    for (int i = 0; i < peticiones; ++i)
        if (!Bien(c.Request(kItems[i % kItems.size()], 5000))) return false;
    return true;
}

// n conversations on a thread of their own while this thread serves its event loop, as
// Bralto's does: microseconds per conversation, timed on that thread; -1 when a step
// was refused.
double Lote(int n, const std::function<bool(int)>& conversacion) {
    QEventLoop bucle;
    bool bien = true;
    double us = 0;
    std::thread cliente([&] {
        const auto inicio = std::chrono::steady_clock::now();
        for (int i = 0; i < n && bien; ++i) bien = conversacion(i);
        us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - inicio).count() / n;
        QMetaObject::invokeMethod(&bucle, &QEventLoop::quit, Qt::QueuedConnection);
    });
    bucle.exec();
    cliente.join();
    return bien ? us : -1;
}

// A callsign other than the last one, so that every "(BUSCAR)" looks one up.
void Mide(benchmark::State& state, const QString& comando, int peticiones, double* usPorConversacion = nullptr) {
    Bralto& b = Bralto::Uno();
    if (!b.Listo()) return state.SkipWithError(b.Error().toStdString().c_str());
    int n = 0;
    double total = 0;
    for (auto _ : state) {
        const double us = Lote(kLote, [&](int) {
            return Conversacion(b.indicativos[n++ % b.indicativos.size()], comando, peticiones);
        });
        if (us < 0) return state.SkipWithError("a step of the conversation was refused");
        state.SetIterationTime(us * kLote / 1e6);
        total += us;
    }
    state.SetItemsProcessed(state.iterations() * kLote);
    if (usPorConversacion) *usPorConversacion = total / double(state.iterations());
}

double Microsegundos(const std::function<bool(int)>& paso, int n) {
    const auto inicio = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        if (!paso(i)) return -1;
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - inicio).count() / n;
}

void BM_ConversacionConBusqueda(benchmark::State& state) {
    Bralto& b = Bralto::Uno();
    if (!b.Listo()) return state.SkipWithError(b.Error().toStdString().c_str());
    b.pasadas->Cero();
    double conversacion = 0;
    Mide(state, "(BUSCAR)", 10, &conversacion);
    if (state.error_occurred()) return;
    const double pasadas = double(b.pasadas->Cuenta()) / double(state.iterations() * kLote);
    constexpr int kMuestras = 300;
    // The median of five batches: a lone batch of so short exchanges varies with where
    // the threads happen to run.
    std::vector<double> lotes;
    for (int l = 0; l < 5; ++l)
        lotes.push_back(Lote(kMuestras, [&](int i) {
            return Conversacion(b.indicativos[i % b.indicativos.size()], "(BUSCAR)", 10, kServicioDesnudo);
        }));
    std::sort(lotes.begin(), lotes.end());
    const double desnuda = lotes.front() < 0 ? -1 : lotes[2];
    const double callbook = Microsegundos(
        [&](int i) {
            QString registro(libcallbook::LongRegistroArcb, QChar(255));
            qint16 status = 0;
            return libcallbook::sGetCallInfo(b.callbook, b.indicativos[i % b.indicativos.size()].toLower(), registro,
                                             status) == libcallbook::Llamada::Hecha;
        },
        kMuestras);
    const double llenado = 2 * banco::LlenadoMs(*b.w, {b.vacia.get(), b.una.get(), b.vacia.get(), b.otra.get()}, kMuestras) * 1000;
    const double repintado = banco::RepintadoMs(*b.w, *b.una, *b.otra, kMuestras) * 1000;
    if (desnuda < 0 || callbook < 0) return state.SkipWithError("a step of the limit failed");
    const double limite = desnuda + callbook + llenado + pasadas * repintado;
    state.counters["bare_us"] = desnuda;
    state.counters["callbook_us"] = callbook;
    state.counters["fill_us"] = llenado;
    state.counters["paints"] = pasadas;
    state.counters["paint_us"] = repintado;
    state.counters["limit_us"] = limite;
    state.counters["ratio"] = conversacion / limite;
}
void BM_ConversacionSinBusqueda(benchmark::State& state) { Mide(state, "(TEST)", 10); }
void BM_SoloAbrirLaConversacion(benchmark::State& state) { Mide(state, QString(), 0); }

BENCHMARK(BM_ConversacionConBusqueda)
    ->Iterations(1000 / kLote)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ConversacionSinBusqueda)->Iterations(1000 / kLote)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoloAbrirLaConversacion)->Iterations(1000 / kLote)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return banco::Ejecuta(argc, argv, banco::Ventanas::Si, [] { Bralto::Cierra(); });
}
