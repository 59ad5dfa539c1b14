// libFuzzer target of the browser control: a page goes through the cleaner and the
// measure of its layout into the real control at the size a program gives it, is laid
// out whole and painted, as when the user shows the biography's tab or Pexwin's answer
// arrives. A page that takes longer than -timeout seconds is a finding: make it a case of
// the hostile corpus (tests/platform/test_navegador_hostiles.cpp), then mend the cleaner
// or the measure.
//
// Build (clang with libFuzzer: apt-get install clang libclang-rt-14-dev):
//   cmake --build build --target fuzz_navegador          # from the project's own build
// or on its own:
//   CXX=clang++ cmake -S tests/fuzz -B build-fuzz -G Ninja && cmake --build build-fuzz
// Run (the binary is build/fuzz/fuzz_navegador, or build-fuzz/fuzz_navegador):
//   mkdir -p fuzz-corpus && QT_QPA_PLATFORM=offscreen build/fuzz/fuzz_navegador fuzz-corpus \
//       tests/fuzz/semillas -dict=tests/fuzz/navegador.dict -max_len=4096 -timeout=2 \
//       -rss_limit_mb=4096 -max_total_time=600
// add -fork=3 -ignore_timeouts=1 to go on past a finding. A finding is written as
// timeout-* or crash-*; give the binary that file alone to see it again. The sanitizers
// slow it down, and a loaded machine more: replay a timeout on a build without them
// (-DCON_SANITIZADORES=OFF) to see what the page costs in the programs.
//
// A hostile page is mostly one piece many times over, which a mutator would take long to
// grow byte by byte, so the input is read as a small recipe: the byte 0x01 followed by a
// byte k repeats everything since the previous 0x01 (or the start) 2^(k % 18) times,
// up to twice the cleaner's length bound. The first byte picks the control's size, and
// whether the page comes while its tab is hidden.
#include "platform/navegador.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTabWidget>

#include <cstddef>
#include <cstdint>

namespace {

// The controls' sizes in the two programs: Bralto's biography and Pexwin's answer page.
const QSize Tamanos[] = {{273, 172}, {773, 511}};

QString Pagina(const uint8_t* datos, size_t largo) {
    const qsizetype tope = 2 * navegador::LargoMaximo;
    QByteArray pagina, trozo;
    for (size_t i = 0; i < largo && pagina.size() + trozo.size() < tope; ++i) {
        if (datos[i] != 0x01 || i + 1 == largo) {
            trozo += char(datos[i]);
            continue;
        }
        const int veces = 1 << (datos[++i] % 18);
        for (int v = 0; v < veces && pagina.size() < tope; ++v) pagina += trozo;
        trozo.clear();
    }
    return QString::fromUtf8(pagina + trozo).left(tope);
}

// Never destroyed: libFuzzer ends the process with exit(), when Qt's own statics may be gone.
QTabWidget* pestanas = nullptr;
navegador::Navegador* control = nullptr;

}  // namespace

// Fontconfig keeps what it reads for good.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    pestanas = new QTabWidget;
    pestanas->addTab(new QWidget, "Datos");
    control = new navegador::Navegador;
    pestanas->addTab(control, "Bio");
    pestanas->show();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
    if (largo == 0) return 0;
    pestanas->resize(Tamanos[datos[0] % 2] + QSize(10, 40));
    // Shown, or given to the control in a hidden tab shown afterwards.
    const bool oculta = datos[0] & 2;
    pestanas->setCurrentIndex(oculta ? 0 : 1);
    control->MuestraHtml(Pagina(datos + 1, largo - 1));
    pestanas->setCurrentIndex(1);
    control->document()->documentLayout()->documentSize();
    QImage imagen(control->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    imagen.fill(Qt::white);
    for (QScrollBar* barra : {control->verticalScrollBar(), control->horizontalScrollBar()}) barra->setValue(0);
    control->viewport()->render(&imagen);
    for (QScrollBar* barra : {control->verticalScrollBar(), control->horizontalScrollBar()}) barra->setValue(barra->maximum());
    control->viewport()->render(&imagen);
    return 0;
}
