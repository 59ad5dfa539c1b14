// A demo program folder built by makedata's own code, the local HTTPS spot service on
// 127.0.0.1 (ServidorSpots points at it), a fresh module state, scripted prompts and the
// real window on the offscreen platform.
#pragma once

#include "datafolder.h"
#include "platform/db.h"
#include "platform/fin_pruebas.h"
#include "platform/navegador.h"
#include "tests/support/promptscript.h"
#include "spot/form1.h"
#include "spot/module1.h"
#include "spot/navegacion.h"
#include "spot/url_helper.h"
#include "tests/support/testserver.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <memory>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// The service's path, and the answer page it sends: the spot it was given.
inline const std::string RutaSpot = "/sendspots/sendspot.php";

inline testsupport::Reply PaginaSpot(const testsupport::LoggedRequest& r) {
    testsupport::Reply a;
    a.contentType = "text/html; charset=utf-8";
    const QUrlQuery q(QString::fromStdString(r.query));
    a.body = ("<html><body><h3>DX-Spot " + q.queryItemValue("dxcall", QUrl::FullyDecoded) + " " +
              q.queryItemValue("freq") + "</h3><p>Thanks, " + q.queryItemValue("mycall", QUrl::FullyDecoded) +
              "</p></body></html>")
                 .toStdString();
    return a;
}

class PexwinTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QString prog;  // the program folder
    std::unique_ptr<testsupport::TestServer> servidor;
    std::unique_ptr<prompt::PromptScript> script;
    std::unique_ptr<Form1> w;
    QStringList fines;  // the program's ends, in order (Arranca)
    QByteArray tmpdir, runtime;

    void SetUp() override {
        prog = dir.path() + "/doruna";
        qputenv("DORUNA_DIR", prog.toUtf8());
        module1::ReiniciaEstado();
        QApplication::setQuitOnLastWindowClosed(false);
        servidor = std::make_unique<testsupport::TestServer>();
        testsupport::TestServer::TrustCa();
        servidor->Handle(RutaSpot, PaginaSpot);
        CarpetaNueva();
        // The trace goes to the test's own folder.
        tmpdir = qgetenv("TMPDIR");
        runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", dir.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
        script = std::make_unique<prompt::PromptScript>();
    }

    // The program folder afresh, a copy of one demo folder made once for the whole
    // program; the spot service is ours and spots are sent without a question.
    void CarpetaNueva() {
        static QTemporaryDir modelo;
        static const bool hecho = [] {
            datafolder::CreaCarpetaPrograma(modelo.path() + "/doruna");
            return true;
        }();
        (void)hecho;
        QDir(prog).removeRecursively();
        QDir().mkpath(prog);
        for (const QString& f : QDir(modelo.path() + "/doruna").entryList(QDir::Files))
            QFile::copy(modelo.path() + "/doruna/" + f, prog + "/" + f);
        testsupport::WriteFile(prog + "/TRACE.YES", "");
        Sql("config.mdb", "UPDATE Configuracion2 SET ServidorSpots = ?, WarnPexwin = 0",
            {QString("127.0.0.1:%1").arg(servidor->Port())});
    }

    void TearDown() override {
        w.reset();
        fin::Olvida();
        script.reset();
        servidor.reset();
        module1::ReiniciaEstado();
        Restaura("TMPDIR", tmpdir);
        Restaura("XDG_RUNTIME_DIR", runtime);
        qunsetenv("DORUNA_DIR");
    }
    static void Restaura(const char* nombre, const QByteArray& valor) {
        if (valor.isNull()) qunsetenv(nombre);
        else qputenv(nombre, valor);
    }

    // A new window and its Load, a new run of the program: false when it ended the program.
    bool Arranca() {
        w.reset();
        fin::Olvida();
        w = std::make_unique<Form1>();
        return SinFin([this] { w->Carga(); });
    }
    // Runs what may end the program: false when it did, the end then in fines.
    bool SinFin(const std::function<void()>& paso) { return testsupport::SinFin(paso, fines); }
    // Started and shown; its ticks are the test's own (Sondea), not the timer's.
    Form1& Abierta() {
        EXPECT_TRUE(Arranca()) << Mensajes().join(" | ").toStdString();
        w->Timer1->stop();
        w->show();
        Procesa();
        return *w;
    }
    static void Procesa() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    static bool EsperaHasta(const std::function<bool()>& condicion, int ms = 5000) {
        return testsupport::WaitUntil(condicion, ms);
    }

    // Statements and values on a database of the program folder, through a handle of
    // our own.
    void Sql(const QString& fichero, const QString& sentencia, const QVariantList& parametros = {}) {
        testsupport::Sql(prog + "/" + fichero, sentencia, parametros);
    }
    QVariant Valor(const QString& fichero, const QString& consulta) {
        return testsupport::Value(prog + "/" + fichero, consulta);
    }

    // A time so many seconds before now, UTC, as the log stores it.
    static QString Hace(int segundos) { return dao::DateToStored(url_helper::HoraUTC().addSecs(-segundos)); }

    // A QSO as the logging program writes it; the fields not given are those of a
    // completed 20 m CW contact.
    struct Qso {
        QVariant FechaHora, HoraFin;
        QVariant Estacion = "DL1ABC";
        QVariant Frecuencia = 14.025, FrecDown = 0.0;
        QVariant Modo = "CW", TipoPropa = "F2", Locator = "JO62QM";
        QVariant IndUsado = "EA3BRL", MiLocator = "JN11CJ";
        QVariant Observacio = "tnx fer QSO", Completado = "S";
    };
    static QString InsertSql() {
        return "INSERT INTO log (FechaHora, HoraFin, Estacion, Frecuencia, FrecDown, Modo, TipoPropa, Locator, "
               "IndUsado, MiLocator, Observacio, Completado) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)";
    }
    static QVariantList Parametros(const Qso& q) {
        return {q.FechaHora, q.HoraFin, q.Estacion, q.Frecuencia, q.FrecDown, q.Modo, q.TipoPropa, q.Locator,
                q.IndUsado, q.MiLocator, q.Observacio, q.Completado};
    }
    void Anyade(const Qso& q) { Sql("log.mdb", InsertSql(), Parametros(q)); }
    // Started a minute ago, ended 30 seconds ago.
    static Qso Reciente(const char* estacion = "DL1ABC") {
        Qso q;
        q.FechaHora = Hace(60);
        q.HoraFin = Hace(30);
        q.Estacion = estacion;
        return q;
    }

    // The queries the service has received, raw as they came.
    std::vector<std::string> Consultas() const {
        std::vector<std::string> r;
        for (const auto& p : servidor->Requests())
            if (p.path == RutaSpot) r.push_back(p.query);
        return r;
    }
    // A poll, and the transfer it started, to its end.
    void Sondea() {
        w->Timer1_Timer();
        EXPECT_TRUE(EsperaHasta([this] { return w->Navegador->EnCurso() == 0; }));
    }

    QStringList Mensajes() const { return script ? script->Texts() : QStringList(); }
    QStringList Traza() const {
        return QString::fromLatin1(testsupport::ReadFile(dir.path() + "/Trace_Pexwin.trz"))
            .split("\r\n", Qt::SkipEmptyParts)
            .replaceInStrings(QRegularExpression("^\\S+ \\S+ "), QString());
    }
};
