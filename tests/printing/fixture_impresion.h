// A demo program folder with its configuration and tables databases open in the shared
// module, scripted prompts, the program's end taken (SinFin), the callbook trace in the
// test folder, and the program's printer writing to a PDF file of the test.
#pragma once

#include "datafolder.h"
#include "platform/db.h"
#include "platform/fin_pruebas.h"
#include "platform/printer_pruebas.h"
#include "platform/twips.h"
#include "printing/formato.h"
#include "printing/imprimir.h"
#include "shared/modulo.h"
#include "tests/support/pdf.h"
#include "tests/support/promptscript.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

enum : int {
    Indicativo = DialogoImpresion::Indicativo,
    Nombre = DialogoImpresion::Nombre,
    Linea1 = DialogoImpresion::Linea1,
    Linea2 = DialogoImpresion::Linea2,
    Linea3 = DialogoImpresion::Linea3,
    Pais = DialogoImpresion::Pais,
};

class ImpresionTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QString prog = dir.path() + "/doruna";
    QString pdf = dir.file("impreso.pdf");
    QStringList fines;
    std::unique_ptr<prompt::PromptScript> script;

    void SetUp() override {
        datafolder::CreaCarpetaPrograma(prog);
        qputenv("DORUNA_DIR", prog.toUtf8());
        qputenv("BRALTO_PRINT_PDF", pdf.toUtf8());
        modulo::ReiniciaEstado();
        Abre();
        modulo::Estado().TraceActivo = true;
        modulo::Estado().CarpetaTrace = dir.path() + "/";
        modulo::Estado().SenyalAcustica = 3;
        printer::ResetPrinter();
        script = std::make_unique<prompt::PromptScript>();
    }
    void TearDown() override {
        script.reset();
        printer::ResetPrinter();
        modulo::ReiniciaEstado();
        fin::Olvida();
        qunsetenv("BRALTO_PRINT_PDF");
        qunsetenv("DORUNA_DIR");
    }
    // Runs what may end the program: false when it did, the end then in fines.
    bool SinFin(const std::function<void()>& paso) { return testsupport::SinFin(paso, fines); }
    void Abre() {
        modulo::EstadoModulo& e = modulo::Estado();
        e.WRKConfig = dao::DBEngine::Instance().CreateWorkspace("WRKConfig", "admin", "", 2);
        e.dbConfig = e.WRKConfig.OpenDatabase(prog + "/config.mdb");
        e.WRKTablas = dao::DBEngine::Instance().CreateWorkspace("WRKTablas", "admin", "", 2);
        e.dbTablas = e.WRKTablas.OpenDatabase(prog + "/tablas.mdb");
        e.Idioma = 2;
    }

    // A statement on the configuration record (the module's own handle).
    void Config(const QString& sentencia, const QVariantList& parametros = {}) {
        modulo::Estado().dbConfig.Execute(sentencia, parametros);
    }
    // Every line of a format on or off, in one font, in black.
    void Lineas(const QString& prefijo, bool impresas, const QString& fuente = "DejaVu Sans", int tamanyo = 12) {
        for (const char* linea : formato::PalabrasLinea) {
            const QString c = prefijo + QLatin1String(linea);
            Config(QString("UPDATE Configuracion SET %1YdImpr = ?, %1FontName = ?, %1FontSize = ?, %1FontBold = 0, "
                           "%1FontItalic = 0, %1FontUnderline = 0, %1FontStrikethru = 0, %1FontColor = 0")
                       .arg(c),
                   {impresas ? 1 : 0, fuente, tamanyo});
        }
    }
    void Linea(const QString& prefijo, int linea, const QString& atributo, const QVariant& valor) {
        Config(QString("UPDATE Configuracion SET %1%2%3 = ?").arg(prefijo, formato::PalabrasLinea[linea], atributo),
               {valor});
    }

    // The six captions as the main window writes them.
    static void Captions(DialogoImpresion& d, const QStringList& textos) {
        for (int k = 0; k < DialogoImpresion::NumLineas; ++k) d.Muestra(k)->setText(textos.value(k));
    }

    QString Traza() {
        return QString::fromLatin1(testsupport::ReadFile(dir.file("Trace_Doruna_Callbook.trz")));
    }
    testsupport::Pdf Leido() { return testsupport::LeePdf(pdf); }
    static printer::Printer& Impresora() { return printer::ThePrinter(); }
};
