// The logging program's conversations with a running Bralto on a demo program folder
// (its demo CD callbook), as the logging program holds them: open the conversation,
// poke the callsign, "(BUSCAR)", ten requests of result boxes, close.
//
//   bench_dde [--benchmark_repetitions=N]
// items_per_second is conversations per second. Two more show the shares: the link's own
// (the same frames, "(TEST)" in place of "(BUSCAR)" and no poke, so the window changes
// nothing and paints nothing) and the opening of a conversation alone.
// Bralto runs on Qt's offscreen platform, with a runtime folder of its own.
//
// Beside the conversation with a lookup, in the same round, its limit: what such a
// conversation cannot do without (counters in microseconds):
//   bare_us      the same frames with a server that answers each at once and does
//                nothing else (in a thread of this process)
//   paint_us     one repaint of what a lookup changes in the window (bench/repintado.h),
//                on a main window of this process
//   callbook_us  the callbook library's own call for the callsign
//   limit_us     their sum; ratio: the conversation's time / limit_us
// The limit counts one repaint for every conversation. Bralto makes it only where the
// screen shows something else: conversations faster than frames find their busy label
// already painted by the one before, so most paint nothing and the ratio can fall under 1.
// It runs five rounds and reports their mean and median.
#include "bench/ejecuta.h"
#include "bench/repintado.h"
#include "callbookwriter.h"
#include "datafolder.h"
#include "lookup/libcallbook.h"
#include "lookup/wprincipal.h"
#include "platform/dde.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>

namespace {

constexpr char kServicioDesnudo[] = "BraltoDesnudo";

const QStringList kItems = {"TBFinBusqueda", "TBNombre", "TBApellido", "TBDireccion", "TBCiudad",
                            "TBZip",         "TBPais",   "TBLocator",  "TBManager1",  "TBManager2"};

// One Bralto for every benchmark of the run.
class Programa {
public:
    static Programa& Uno() {
        static Programa p;
        return p;
    }
    bool Listo() const { return listo_; }
    const QString& Error() const { return error_; }
    QStringList indicativos;
    QString callbook;  // the demo callbook the lookups read, with its final "/"

private:
    Programa() {
        const QString programa = carpeta_.path() + "/demo", runtime = carpeta_.path() + "/run";
        datafolder::CreaCarpetaPrograma(programa);
        callbook = programa + "/callbooks/rac/";
        ::mkdir(QFile::encodeName(runtime).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert("DORUNA_DIR", programa);
        entorno.insert("QT_QPA_PLATFORM", "offscreen");
        bralto_.setProcessEnvironment(entorno);
        bralto_.start(QFileInfo("/proc/self/exe").canonicalPath() + "/bralto", {});
        dde::Cliente c;
        const dde::Cliente::Respuesta r = c.Conecta("Bralto", "TBralto", 30000);
        listo_ = r.resultado == dde::Cliente::Resultado::Aceptado;
        if (!listo_) error_ = "no link: " + r.texto + " " + QString::fromLocal8Bit(bralto_.readAllStandardError());
        for (const callbookwriter::Estacion& e : callbookwriter::EstacionesDemo()) indicativos << e.indicativo;
    }
    ~Programa() {
        dde::Cliente c;
        if (c.Conecta("Bralto", "TBralto", 2000).resultado == dde::Cliente::Resultado::Aceptado)
            c.Execute("(EXIT)", 5000);
        if (!bralto_.waitForFinished(10000)) bralto_.kill();
    }
    QTemporaryDir carpeta_;
    QProcess bralto_;
    bool listo_ = false;
    QString error_;
};

// The server of the bare conversation: accepts every poke and command, answers every
// request with the same text, in a thread of its own.
class Desnudo {
public:
    static Desnudo& Uno() {
        if (!uno_) uno_.reset(new Desnudo);
        return *uno_;
    }
    static void Cierra() { uno_.reset(); }
    bool Listo() const { return listo_; }
    ~Desnudo() {
        QMetaObject::invokeMethod(&contexto_, [this] { delete servidor_; }, Qt::BlockingQueuedConnection);
        hilo_.quit();
        hilo_.wait();
    }

private:
    inline static std::unique_ptr<Desnudo> uno_;
    Desnudo() {
        hilo_.start();
        contexto_.moveToThread(&hilo_);
        QMetaObject::invokeMethod(
            &contexto_,
            [this] {
                servidor_ = new dde::Servidor(kServicioDesnudo, "TBralto",
                                              {.Poke = [](const QString&, const QString&) { return true; },
                                               .Request = [](const QString&) { return std::optional<QString>("EA4XYZ"); },
                                               .Execute = [](const QString&) { return dde::Servidor::Respuesta::Acepta; },
                                               .Aviso = [](const QString&) {}});
                listo_ = servidor_->Inicia() == dde::Servidor::Inicio::Sirviendo;
            },
            Qt::BlockingQueuedConnection);
    }
    QThread hilo_;
    QObject contexto_;
    dde::Servidor* servidor_ = nullptr;
    bool listo_ = false;
};

// A main window of this process on a demo folder of its own, with the boxes as two
// stations' lookups leave them.
class Ventana {
public:
    static Ventana& Uno(const QStringList& indicativos) {
        if (!uno_) uno_.reset(new Ventana(indicativos));
        return *uno_;
    }
    // Before the application ends.
    static void Cierra() { uno_.reset(); }
    bool Listo() const { return listo_; }
    double RepintadoMs(int n) { return banco::RepintadoMs(*w_, *una_, *otra_, n); }

private:
    inline static std::unique_ptr<Ventana> uno_;
    explicit Ventana(const QStringList& indicativos) {
        const QString programa = carpeta_.path() + "/demo", runtime = carpeta_.path() + "/run";
        datafolder::CreaCarpetaPrograma(programa);
        ::mkdir(QFile::encodeName(runtime).constData(), 0700);
        // Its link is not the one the conversations speak to.
        const QByteArray antes = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        qputenv("DORUNA_DIR", programa.toUtf8());
        w_ = std::make_unique<WPrincipal>();
        const bool cargada = w_->Carga();
        qputenv("XDG_RUNTIME_DIR", antes);
        if (!cargada) return;
        w_->show();
        QCoreApplication::processEvents();
        for (const auto& [indicativo, resultados] : {std::pair{indicativos.value(0), &una_},
                                                     std::pair{indicativos.value(1), &otra_}}) {
            w_->TBIndicativo->setText(indicativo);
            w_->CBAceptar->click();
            if (w_->TBNombre->text().isEmpty()) return;
            *resultados = std::make_unique<banco::Resultados>(*w_);
        }
        listo_ = true;
    }
    QTemporaryDir carpeta_;
    std::unique_ptr<WPrincipal> w_;
    std::unique_ptr<banco::Resultados> una_, otra_;
    bool listo_ = false;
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

void Mide(benchmark::State& state, const QString& comando, int peticiones) {
    Programa& p = Programa::Uno();
    if (!p.Listo()) {
        state.SkipWithError(p.Error().toStdString().c_str());
        return;
    }
    int n = 0;
    for (auto _ : state) {
        // A callsign other than the last one, so that every "(BUSCAR)" looks one up.
        if (!Conversacion(p.indicativos[n++ % p.indicativos.size()], comando, peticiones)) {
            state.SkipWithError("a step of the conversation was refused");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

double Microsegundos(const std::function<bool(int)>& paso, int n) {
    const auto inicio = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        if (!paso(i)) return -1;
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - inicio).count() / n;
}

void BM_ConversacionConBusqueda(benchmark::State& state) {
    Programa& p = Programa::Uno();
    Ventana& v = Ventana::Uno(p.indicativos);
    if (!Desnudo::Uno().Listo() || !v.Listo()) return state.SkipWithError("no window or bare server for the limit");
    const auto inicio = std::chrono::steady_clock::now();
    Mide(state, "(BUSCAR)", 10);
    if (state.error_occurred()) return;
    const double conversacion =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - inicio).count() /
        double(state.iterations());
    constexpr int kMuestras = 300;
    const double desnuda = Microsegundos(
        [&](int i) { return Conversacion(p.indicativos[i % p.indicativos.size()], "(BUSCAR)", 10, kServicioDesnudo); },
        kMuestras);
    const double repintado = v.RepintadoMs(kMuestras) * 1000;
    const double callbook = Microsegundos(
        [&](int i) {
            QString registro(libcallbook::LongRegistroArcb, QChar(255));
            qint16 status = 0;
            return libcallbook::sGetCallInfo(p.callbook, p.indicativos[i % p.indicativos.size()].toLower(), registro,
                                             status) == libcallbook::Llamada::Hecha;
        },
        kMuestras);
    if (desnuda < 0 || callbook < 0) return state.SkipWithError("a step of the limit failed");
    const double limite = desnuda + repintado + callbook;
    state.counters["bare_us"] = desnuda;
    state.counters["paint_us"] = repintado;
    state.counters["callbook_us"] = callbook;
    state.counters["limit_us"] = limite;
    state.counters["ratio"] = conversacion / limite;
}
void BM_ConversacionSinBusqueda(benchmark::State& state) { Mide(state, "(TEST)", 10); }
void BM_SoloAbrirLaConversacion(benchmark::State& state) { Mide(state, QString(), 0); }

BENCHMARK(BM_ConversacionConBusqueda)
    ->Iterations(1000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ConversacionSinBusqueda)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoloAbrirLaConversacion)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { 
    return banco::Ejecuta(argc, argv, banco::Ventanas::Si, [] {
        Ventana::Cierra();
        Desnudo::Cierra();
    });
}
