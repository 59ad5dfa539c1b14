// A demo program folder built by makedata's own code, a fresh module state, scripted
// prompts, and the program's ends and the desktop opener recorded.
// The main window is the real one, on the offscreen platform.
#pragma once

#include "datafolder.h"
#include "lookup/modulocb.h"
#include "lookup/wavisofrec.h"
#include "lookup/wprincipal.h"
#include "maintenance/mantenimiento_pruebas.h"
#include "platform/twips.h"
#include "platform/db.h"
#include "platform/fin_pruebas.h"
#include "platform/shell_pruebas.h"
#include "shared/modulo.h"
#include "tests/support/promptscript.h"
#include "tests/support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class VentanaTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QString prog;                // the program folder
    QStringList fines;           // "SalirPrograma", "FinPrograma", "TerminaYa", in order (Fines)
    std::unique_ptr<prompt::PromptScript> script;
    std::unique_ptr<shell::ShellRecorder> abiertos;
    std::unique_ptr<WPrincipal> w;

    void SetUp() override {
        CarpetaNueva("doruna");
        modulo::ReiniciaEstado();
        modulocb::ReiniciaEstado();
        QApplication::setQuitOnLastWindowClosed(false);
        abiertos = std::make_unique<shell::ShellRecorder>();
    }

    void TearDown() override {
        w.reset();
        script.reset();
        abiertos.reset();
        fin::Olvida();
        mantenimiento::PonAlRefrescar(nullptr);
        modulo::ReiniciaEstado();
        modulocb::ReiniciaEstado();
        qunsetenv("DORUNA_DIR");
    }

    // A fresh demo program folder (inside the test folder) becomes the program folder;
    // the module starts afresh and so does the prompt script.
    void CarpetaNueva(const QString& nombre) {
        w.reset();
        fin::Olvida();
        prog = dir.path() + "/" + nombre;
        datafolder::CreaCarpetaPrograma(prog);
        qputenv("DORUNA_DIR", prog.toUtf8());
        modulo::ReiniciaEstado();
        modulocb::ReiniciaEstado();
        fines.clear();
        script.reset();  // scripts stack: the old one goes before the new one comes
        script = std::make_unique<prompt::PromptScript>();
    }

    // A new main window (the fallback data folder inside the test folder) and its Load:
    // a new run of the program, which the end of an earlier one does not stop.
    WPrincipal& Ventana() {
        w.reset();
        if (const fin::FinDelPrograma* f = fin::Tomado()) fines << f->Origen;
        fin::Olvida();
        w = std::make_unique<WPrincipal>();
        w->CarpetaDatosAlternativa = dir.file("alternativa");
        return *w;
    }
    // False when the start-up ended the program.
    bool Arranca() {
        return SinFin([this] { Ventana().Carga(); });
    }
    // Runs what may end the program: false when it did, the end then in Fines().
    bool SinFin(const std::function<void()>& paso) { return testsupport::SinFin(paso, fines); }
    // The ends the program came to, in order: those that came out of SinFin and the one
    // a handler's guard took.
    QStringList Fines() const {
        QStringList f = fines;
        if (const fin::FinDelPrograma* tomado = fin::Tomado()) f << tomado->Origen;
        return f;
    }
    // Started and shown, as the program shows it.
    WPrincipal& Abierta() {
        EXPECT_TRUE(Arranca());
        w->show();
        Procesa();
        return *w;
    }
    static void Procesa() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    static bool EsperaHasta(const std::function<bool()>& condicion, int ms = 2000) {
        return testsupport::WaitUntil(condicion, ms);
    }

    // Statements and values on a database of the program folder, through a handle of
    // our own (the window's stay as they are).
    void Sql(const QString& fichero, const QString& sentencia, const QVariantList& parametros = {}) {
        testsupport::Sql(prog + "/" + fichero, sentencia, parametros);
    }
    QVariant Valor(const QString& fichero, const QString& consulta) {
        return testsupport::Value(prog + "/" + fichero, consulta);
    }

    // The window place (PosX, PosY, Ancho, Alto) and state stored in config.mdb.
    QList<int> LugarGuardado() {
        QList<int> l;
        for (const char* campo : {"PosX", "PosY", "Ancho", "Alto"})
            l << int(std::lround(Valor("config.mdb", QString("SELECT %1 FROM Bralto").arg(campo)).toDouble()));
        return l;
    }
    int EstadoGuardado() { return Valor("config.mdb", "SELECT EstBralto FROM Configuracion2").toInt(); }

    // The messages shown so far, by their text.
    QStringList Mensajes() const { return script->Texts(); }
    const prompt::Message& Mensaje(size_t i) const { return script->Prompts().at(i).message; }

    QString TrazaCallbook() {
        return QString::fromLatin1(testsupport::ReadFile(modulo::Estado().CarpetaTrace + "Trace_Doruna_Callbook.trz"));
    }

    // Acts on the exit notice as soon as it is on screen (it runs its own event loop).
    std::unique_ptr<QTimer> vigiaAviso;
    void AlMostrarseElAviso(std::function<void(WAvisoFrec&)> accion) {
        vigiaAviso = std::make_unique<QTimer>();
        vigiaAviso->setInterval(5);
        QObject::connect(vigiaAviso.get(), &QTimer::timeout, [this, accion] {
            if (!w || !w->AvisoFrec->isVisible()) return;
            vigiaAviso->stop();
            accion(*w->AvisoFrec);
        });
        vigiaAviso->start();
    }

    // Typing into a box, one character at a time.
    static void Teclea(QWidget* caja, const QString& texto) {
        for (QChar c : texto) {
            QKeyEvent pulsa(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(caja, &pulsa);
            QKeyEvent suelta(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(caja, &suelta);
        }
    }
    static void Pulsa(QWidget* control, int tecla) {
        QKeyEvent pulsa(QEvent::KeyPress, tecla, Qt::NoModifier);
        QApplication::sendEvent(control, &pulsa);
    }
};
