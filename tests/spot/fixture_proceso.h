// The real pexwin program in a second process, on a program folder of the fixture, with
// the logging program's side played by dbholder, which writes the log while Pexwin runs.
#pragma once

#include "tests/spot/fixture_pexwin.h"

#include <QProcess>
#include <QThread>

class ProcesoTest : public PexwinTest {
protected:
    QProcess pexwin;
    std::unique_ptr<testsupport::Helper> logging;  // the logging program writing the log

    void SetUp() override {
        PexwinTest::SetUp();
        if (!QFileInfo::exists(testsupport::BinDir() + "/pexwin")) FALTA("the program pexwin");
    }
    void TearDown() override {
        if (pexwin.state() != QProcess::NotRunning) {
            pexwin.kill();
            pexwin.waitForFinished();
        }
        if (logging) logging->Stop();
        logging.reset();
        PexwinTest::TearDown();
    }

    // Starts the program; the environment's pairs "NAME=value" come on top of the test's.
    void Inicia(const QString& plataforma, const QStringList& entorno = {}) {
        pexwin.setProcessEnvironment(Entorno(plataforma, entorno));
        pexwin.start(testsupport::BinDir() + "/pexwin", {});
        ASSERT_TRUE(pexwin.waitForStarted());
    }
    QProcessEnvironment Entorno(const QString& plataforma, const QStringList& entorno = {}) const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("DORUNA_DIR", prog);
        e.insert("DORUNA_CA_FILE", testsupport::TestServer::CaFile());
        e.insert("TMPDIR", dir.path());
        e.insert("XDG_RUNTIME_DIR", dir.path());
        e.insert("QT_QPA_PLATFORM", plataforma);
        if (plataforma == "offscreen") e.remove("DISPLAY");
        for (const QString& par : entorno) e.insert(par.section('=', 0, 0), par.section('=', 1));
        return e;
    }
    // Started when its Load has run to its end.
    bool EsperaArranque(int ms = 15000) {
        return EsperaProceso([this] { return Traza().contains("Just about to end Form.Load"); }, ms);
    }
    // Waits while the other processes work; this process's events are served meanwhile.
    bool EsperaProceso(const std::function<bool()>& condicion, int ms = 10000) {
        QElapsedTimer reloj;
        reloj.start();
        while (!condicion() && reloj.elapsed() < ms && pexwin.state() != QProcess::NotRunning) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(20);
        }
        return condicion();
    }
    // Long enough for at least two of the program's polls.
    static void DosTicks() { QThread::msleep(2300); }

    // The logging program, holding the log open beside Pexwin.
    void AbreLogging() {
        logging = std::make_unique<testsupport::Helper>("dbholder", QStringList{prog + "/log.mdb", "shared"});
        ASSERT_EQ(logging->WaitReady(), "ready");
    }
    // One statement through it, its values written as SQL literals.
    void Escribe(const QString& sql) { ASSERT_EQ(logging->Ask(sql), "ok") << sql.toStdString(); }
    static QString Literal(const QVariant& v) {
        if (v.isNull()) return "NULL";
        if (v.typeId() == QMetaType::QString) return "'" + v.toString().replace("'", "''") + "'";
        return QString::number(v.toDouble(), 'g', 17);
    }
    static QString Valores(const Qso& q) {
        QStringList v;
        for (const QVariant& x : Parametros(q)) v << Literal(x);
        return "(" + v.join(",") + ")";
    }
    void AnyadeDesdeLogging(const std::vector<Qso>& qsos) {
        QStringList filas;
        for (const Qso& q : qsos) filas << Valores(q);
        Escribe(InsertSql().section("VALUES", 0, 0) + "VALUES " + filas.join(","));
    }
    bool EsperaConsultas(size_t n, int ms = 10000) {
        return EsperaProceso([&] { return Consultas().size() >= n; }, ms);
    }
};
