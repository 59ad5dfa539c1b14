// Label printing speed: a run of 1,000 labels of the demo folder's label format (type 2,
// 24 to an A4 sheet) through the label dialog to a PDF file, beside the same texts
// printed straight through the printer object in one font, the floor for that output.
//
//   bench_impresion [benchmark options]
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "bench/ejecuta.h"
#include "datafolder.h"
#include "platform/db.h"
#include "platform/printer.h"
#include "printing/imprimir.h"
#include "shared/modulo.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Etiquetas = 1000;

struct Carpeta {
    QTemporaryDir dir;
    Carpeta() {
        const QString prog = dir.path() + "/demo";
        datafolder::CreaCarpetaPrograma(prog);
        qputenv("DORUNA_DIR", prog.toUtf8());
        qputenv("BRALTO_PRINT_PDF", (dir.path() + "/etiquetas.pdf").toUtf8());
        modulo::EstadoModulo& e = modulo::Estado();
        e.WRKConfig = dao::DBEngine::Instance().CreateWorkspace("WRKConfig", "admin", "", 2);
        e.dbConfig = e.WRKConfig.OpenDatabase(prog + "/config.mdb");
        e.WRKTablas = dao::DBEngine::Instance().CreateWorkspace("WRKTablas", "admin", "", 2);
        e.dbTablas = e.WRKTablas.OpenDatabase(prog + "/tablas.mdb");
        e.Idioma = 2;
        e.SenyalAcustica = 3;
        e.dbConfig.Execute("UPDATE Configuracion SET CIEDUltimaLinea = 1");
    }
};

Carpeta& Demo() {
    static Carpeta c;
    return c;
}

const QStringList Textos{"EA4BQX", "José María Fernández Ruiz", "Calle del Olmo 14", "3º B", "28012 Madrid", "Spain"};

void BM_EtiquetasDialogoPdf(benchmark::State& state) {
    Demo();
    WImprEtiqDirecc d;
    if (!d.Carga()) {
        state.SkipWithError("the label dialog did not load");
        return;
    }
    for (int k = 0; k < DialogoImpresion::NumLineas; ++k) d.Muestra(k)->setText(Textos[k]);
    d.TBNroEtiq->setText(QString::number(Etiquetas));
    for (auto _ : state) d.BImprimir_Click();
    state.SetItemsProcessed(state.iterations() * Etiquetas);
}
BENCHMARK(BM_EtiquetasDialogoPdf)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The seven texts of each label at the same places, one font, no format changes.
void BM_TextosImpresoraPdf(benchmark::State& state) {
    Demo();
    printer::Printer& p = printer::ThePrinter();
    for (auto _ : state) {
        p.SetFontName("Arial");
        p.SetFontSize(10);
        for (int i = 0; i < Etiquetas; ++i) {
            if (i > 0 && i % 24 == 0) p.NewPage();
            const int x = (i % 3) * 3969, y = (i % 24) / 3 * 1984;
            p.CurrentX = x;
            p.CurrentY = y;
            p.PrintOnLine(Textos[0]);
            p.PrintOnLine(" - ");
            p.PrintOnLine(Textos[1]);
            for (int k = 2; k < 6; ++k) {
                p.CurrentX = k == 5 ? x + 700 : x;
                p.CurrentY += 225;
                p.PrintOnLine(Textos[k]);
            }
        }
        p.EndDoc();
    }
    state.SetItemsProcessed(state.iterations() * Etiquetas);
}
BENCHMARK(BM_TextosImpresoraPdf)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) { return banco::Ejecuta(argc, argv, banco::Ventanas::Si); }
