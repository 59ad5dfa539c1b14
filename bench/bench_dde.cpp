// The logging program's conversations with a running Bralto on a demo program folder
// (its demo CD callbook), as the logging program holds them: open the conversation,
// poke the callsign, "(BUSCAR)", ten requests of result boxes, close.
//
//   bench_dde [--benchmark_repetitions=N]
// items_per_second is conversations per second. Two more show the shares: the link's own
// (the same frames, "(TEST)" in place of "(BUSCAR)" and no poke, so the window changes
// nothing and paints nothing) and the opening of a conversation alone.
// Bralto runs on Qt's offscreen platform, with a runtime folder of its own.
#include "bench/ejecuta.h"
#include "callbookwriter.h"
#include "datafolder.h"
#include "platform/dde.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <memory>

namespace {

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

private:
    Programa() {
        const QString programa = carpeta_.path() + "/demo", runtime = carpeta_.path() + "/run";
        datafolder::CreaCarpetaPrograma(programa);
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

bool Bien(const dde::Cliente::Respuesta& r) { return r.resultado == dde::Cliente::Resultado::Aceptado; }

// One conversation; false on any answer that is not an acceptance.
bool Conversacion(const QString& indicativo, const QString& comando, int peticiones) {
    dde::Cliente c;
    if (!Bien(c.Conecta("Bralto", "TBralto", 5000))) return false;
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

void BM_ConversacionConBusqueda(benchmark::State& state) { Mide(state, "(BUSCAR)", 10); }
void BM_ConversacionSinBusqueda(benchmark::State& state) { Mide(state, "(TEST)", 10); }
void BM_SoloAbrirLaConversacion(benchmark::State& state) { Mide(state, QString(), 0); }

BENCHMARK(BM_ConversacionConBusqueda)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConversacionSinBusqueda)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoloAbrirLaConversacion)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return banco::Ejecuta(argc, argv, banco::Ventanas::No); }
