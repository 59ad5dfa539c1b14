// The command link as the logging program uses it: the real program on a demo folder
// with its CD callbooks, driven by ddeclient. Each test has a runtime folder of its own,
// so the tests run side by side; the program runs on the offscreen platform.
#include "tests/lookup/fixture_enlinea.h"
#include "tests/lookup/fixture_ventana.h"

#include "lookup/clave_enlinea.h"
#include "lookup/enlace_dde.h"
#include "lookup/wconfig.h"
#include "platform/secretos.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>

#include <atomic>
#include <csignal>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A program the test started, ended whichever way the test ends.
class Programa : public QProcess {
public:
    Programa() { testsupport::AtaALaPrueba(*this); }
    ~Programa() override {
        if (state() == NotRunning) return;
        kill();
        waitForFinished(5000);
    }
};

// What one ddeclient run printed and how it ended.
struct Salida {
    int codigo = -1;
    QByteArray salida;
    QString error;
    QStringList Lineas() const {
        QStringList l = QString::fromUtf8(salida).split('\n');
        if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
        return l;
    }
};

class EnlaceDDETest : public VentanaTest {
protected:
    QString runtime;
    std::vector<std::unique_ptr<Programa>> programas;

    void SetUp() override {
        VentanaTest::SetUp();
        for (const char* p : {"bralto", "ddeclient"})
            if (!QFileInfo::exists(testsupport::BinDir() + "/" + p)) FALTA(std::string("the program ") + p);
        runtime = dir.path() + "/run";
        ASSERT_EQ(::mkdir(QFile::encodeName(runtime).constData(), 0700), 0);
    }
    void TearDown() override {
        programas.clear();
        VentanaTest::TearDown();
    }

    QProcessEnvironment Entorno() const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("DORUNA_DIR", prog);
        e.insert("XDG_RUNTIME_DIR", runtime);
        e.insert("QT_QPA_PLATFORM", "offscreen");
        e.remove("DISPLAY");
        return e;
    }

    QProcess& Bralto() {
        programas.push_back(std::make_unique<Programa>());
        QProcess& p = *programas.back();
        p.setProcessEnvironment(Entorno());
        p.start(testsupport::BinDir() + "/bralto", {});
        EXPECT_TRUE(p.waitForStarted(10000));
        return p;
    }
    // Started, and its link answering.
    QProcess& BraltoEnMarcha() {
        QProcess& p = Bralto();
        const Salida s = Dde({"execute", "(TEST)"}, 20);
        EXPECT_EQ(s.codigo, 0) << s.error.toStdString() << p.readAllStandardError().toStdString();
        return p;
    }

    std::unique_ptr<QProcess> Cliente(const QStringList& pasos, double espera, const QString& servicio = "Bralto",
                                      const QString& topico = "TBralto") const {
        auto c = std::make_unique<Programa>();
        c->setProcessEnvironment(Entorno());
        c->start(testsupport::BinDir() + "/ddeclient",
                 QStringList{servicio, topico} + pasos + QStringList{"--timeout", QString::number(espera)});
        return c;
    }
    static Salida Fin(QProcess& c) {
        Salida s;
        if (!c.waitForFinished(60000)) c.kill();
        s.codigo = c.exitStatus() == QProcess::NormalExit ? c.exitCode() : -1;
        s.salida = c.readAllStandardOutput();
        s.error = QString::fromUtf8(c.readAllStandardError());
        return s;
    }
    // One conversation, every wait bounded by `espera` seconds.
    Salida Dde(const QStringList& pasos, double espera = 5) const { return Fin(*Cliente(pasos, espera)); }

    void UsaQrzCd() {
        Sql("config.mdb", "UPDATE Bralto SET CB = 'qrz', Origen = 'CD', DriveCD = ?", {prog + "/callbooks/qrzcd"});
    }
};

TEST_F(EnlaceDDETest, EnterStartsTheLookupAfterItIsAnsweredAndTheResultsAreReadOnceTheEndMarkerSaysSI) {
    BraltoEnMarcha();
    Salida s = Dde({"poke", "TBIndicativo", "TT8XB", "execute", "(ENTER)", "request", "TBFinBusqueda",
                    "wait", "TBFinBusqueda", "SI", "request", "TBNombre", "request", "TBApellido",
                    "request", "TBManager1", "request", "TBManager2"});
    EXPECT_EQ(s.codigo, 0) << s.error.toStdString();
    EXPECT_EQ(s.Lineas(), (QStringList{"ACK", "ACK", "", "SI", "Idriss", "Mahamat", "F6KDX", "IZ8VFR"}));

    // The same callsign again: refused, nothing emptied, the end marker still there.
    s = Dde({"execute", "(ENTER)", "request", "TBFinBusqueda", "request", "TBNombre", "request", "TBManager2"});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(s.Lineas(), (QStringList{"NACK", "SI", "Idriss", "IZ8VFR"}));
}

TEST_F(EnlaceDDETest, AfterClearTheSameCallsignPokedAgainIsLookedUpAgain) {
    BraltoEnMarcha();
    const QStringList busca{"poke", "TBIndicativo", "EA4BQX", "execute", "(ENTER)", "wait", "TBFinBusqueda", "SI",
                            "request", "TBNombre"};
    EXPECT_EQ(Dde(busca).Lineas(), (QStringList{"ACK", "ACK", "SI", "José María"}));
    const Salida s = Dde({"execute", "(CLEAR)", "request", "TBIndicativo", "request", "TBNombre", "request",
                          "TBFinBusqueda"});
    EXPECT_EQ(s.Lineas(), (QStringList{"ACK", "", "", "SI"}));
    // Not refused as the callsign just looked up: its results were emptied.
    const Salida otra = Dde(busca);
    EXPECT_EQ(otra.codigo, 0) << otra.error.toStdString();
    EXPECT_EQ(otra.Lineas(), (QStringList{"ACK", "ACK", "SI", "José María"}));
}

TEST_F(EnlaceDDETest, BuscarAnswersAfterItsLookupAndTheAddressCrossesWithItsLineEnds) {
    UsaQrzCd();
    BraltoEnMarcha();
    const Salida s = Dde({"poke", "TBIndicativo", "EA4BQX", "execute", "(BUSCAR)", "request", "TBFinBusqueda",
                          "request", "TBDireccion", "request", "TBNombre"});
    EXPECT_EQ(s.codigo, 0) << s.error.toStdString();
    EXPECT_EQ(s.salida, QStringLiteral("ACK\nACK\nSI\n"
                                       "José María Fernández Ruiz\r\nCalle del Olmo 14, 3º B\r\n28012 Madrid, Spain\n"
                                       "José María\n")
                            .toUtf8());
}

TEST_F(EnlaceDDETest, OnlyTheCallsignBoxTakesPokesAndOnlyTheWindowsTextsAreItems) {
    BraltoEnMarcha();
    struct Paso {
        QStringList paso;
        QString respuesta;
    };
    const Paso pasos[] = {
        {{"poke", "TBIndicativo", "EA4BQXEA4BQXEA4BQX"}, "ACK"},
        {{"request", "TBIndicativo"}, "EA4BQXEA4BQXEA4"},  // cut at the box's 15 characters
        {{"poke", "TBNombre", "X"}, "NACK"},
        {{"poke", "TBIndicativo", "W3RTL"}, "ACK"},
        {{"execute", "(BUSCAR)"}, "ACK"},
        {{"request", "TBNombre"}, "Linda"},
        {{"request", "LVanityCall"}, "(Vanity call)"},  // a label
        {{"request", "LByMail"}, "__"},
        {{"request", "CBAceptar"}, "NACK"},              // a button carries no text
        {{"request", "SSTab1"}, "NACK"},
        {{"request", "qt_tabwidget_stackedwidget"}, "NACK"},
        {{"request", "tbnombre"}, "Linda"},
        {{"request", "LTexto"}, "NACK"},                 // the exit notice's, not the window's
        {{"request", ""}, "NACK"},
        {{"execute", "(TEST)"}, "ACK"},
        {{"execute", ""}, "NACK"},
        {{"execute", "ENTER"}, "NACK"},
    };
    QStringList conversacion, esperado;
    for (const Paso& p : pasos) {
        conversacion << p.paso;
        esperado << p.respuesta;
    }
    const Salida s = Dde(conversacion);
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(s.Lineas(), esperado);
}

// The logging programs of old spelt the names as they pleased.
TEST_F(EnlaceDDETest, ServiceTopicAndItemNamesMatchWhateverTheirCaseAndCommandsDoNot) {
    BraltoEnMarcha();
    struct Caso {
        const char *servicio, *topico, *poke, *request;
    };
    const Caso casos[] = {
        {"bralto", "tbralto", "tbindicativo", "tbnombre"},
        {"BRALTO", "TBRALTO", "TBINDICATIVO", "TBNOMBRE"},
        {"bRaLtO", "TBralto", "TbIndicativo", "TBNombre"},
    };
    const char* indicativos[] = {"W3RTL", "TT8XB", "W3RTL"};
    const char* nombres[] = {"Linda", "Idriss", "Linda"};
    for (int i = 0; i < 3; ++i) {
        const Caso& c = casos[i];
        SCOPED_TRACE(c.servicio);
        const Salida s = Fin(*Cliente({"poke", c.poke, indicativos[i], "execute", "(BUSCAR)", "request", c.request,
                                       "request", "lvanitycall"},
                                      5, c.servicio, c.topico));
        EXPECT_EQ(s.codigo, 0) << s.error.toStdString();
        EXPECT_EQ(s.Lineas(), (QStringList{"ACK", "ACK", nombres[i], "(Vanity call)"}));
    }
    EXPECT_EQ(Dde({"execute", "(buscar)"}).Lineas(), QStringList{"NACK"});
}

TEST_F(EnlaceDDETest, AnyOtherCommandWithin300msCancelsTheDeferredLookup) {
    BraltoEnMarcha();
    struct Caso {
        const char* indicativo;
        const char* comando;
        const char* respuesta;
        int codigo;
    };
    for (const Caso& c : {Caso{"TT8XB", "(TEST)", "ACK", 0}, Caso{"EA4BQX", "(enter)", "NACK", 1}}) {
        SCOPED_TRACE(c.comando);
        Salida s = Dde({"poke", "TBIndicativo", c.indicativo, "execute", "(ENTER)", "execute", c.comando});
        EXPECT_EQ(s.codigo, c.codigo);
        EXPECT_EQ(s.Lineas(), (QStringList{"ACK", "ACK", c.respuesta}));
        // The end marker stays empty: the logging program's wait has to be bounded.
        s = Dde({"wait", "TBFinBusqueda", "SI"}, 1);
        EXPECT_EQ(s.codigo, 2);
        EXPECT_TRUE(s.error.contains("did not read \"SI\"")) << s.error.toStdString();
        EXPECT_EQ(Dde({"request", "TBNombre"}).Lineas(), QStringList{""});
    }
}

TEST_F(EnlaceDDETest, ExitStoresThePlaceAndStateWithoutTheNoticeAndVerRestoresAMinimizedWindow) {
    struct Caso {
        int estadoInicial;
        bool ver;
        int estadoGuardado;
        double altoGuardado;  // 1999 opens 8445 high; a minimized window stores no place
    };
    const Caso casos[] = {{0, false, 0, 8445}, {1, false, 1, 1999}, {1, true, 0, 8445}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.estadoInicial << (c.ver ? " (VER)" : ""));
        CarpetaNueva(QStringLiteral("doruna%1%2").arg(c.estadoInicial).arg(c.ver));
        Sql("config.mdb", "UPDATE Configuracion SET SacarAvCallb = 1");
        Sql("config.mdb", "UPDATE Bralto SET Alto = 1999");
        Sql("config.mdb", "UPDATE Configuracion2 SET EstBralto = ?", {c.estadoInicial});
        QProcess& bralto = BraltoEnMarcha();
        QStringList pasos;
        if (c.ver) pasos << "execute" << "(VER)";
        const Salida s = Dde(pasos << "execute" << "(EXIT)");
        EXPECT_EQ(s.codigo, 0) << s.error.toStdString();
        EXPECT_EQ(s.Lineas(), c.ver ? QStringList({"ACK", "END"}) : QStringList{"END"});
        ASSERT_TRUE(bralto.waitForFinished(10000)) << "the exit notice would keep it";
        EXPECT_EQ(bralto.exitCode(), 0);
        EXPECT_EQ(Valor("config.mdb", "SELECT EstBralto FROM Configuracion2").toInt(), c.estadoGuardado);
        EXPECT_NEAR(Valor("config.mdb", "SELECT Alto FROM Bralto").toDouble(), c.altoGuardado, 8);
        EXPECT_FALSE(QFileInfo::exists(runtime + "/dde/bralto")) << "the ended program removes its socket";
    }
}

TEST_F(EnlaceDDETest, TwoClientsAtOnceAreBothServed) {
    BraltoEnMarcha();
    // The first one waits for what the second one looks up.
    auto espera = Cliente({"request", "TBNombre", "wait", "TBNombre", "Linda", "request", "TBApellido"}, 10);
    ASSERT_TRUE(espera->waitForReadyRead(10000));
    EXPECT_EQ(espera->readLine(), "\n");
    const Salida busca = Dde({"poke", "TBIndicativo", "W3RTL", "execute", "(BUSCAR)"});
    EXPECT_EQ(busca.Lineas(), (QStringList{"ACK", "ACK"}));
    const Salida s = Fin(*espera);
    EXPECT_EQ(s.codigo, 0) << s.error.toStdString();
    EXPECT_EQ(s.Lineas(), (QStringList{"Linda", "Okafor"}));
}

TEST_F(EnlaceDDETest, ASecondBraltoLeavesTheLiveLinkAloneAndAStaleOneIsReplaced) {
    QProcess& primero = BraltoEnMarcha();
    QProcess& segundo = Bralto();
    QByteArray aviso;
    ASSERT_TRUE(EsperaHasta(
        [&] {
            segundo.waitForReadyRead(50);
            aviso += segundo.readAllStandardError();
            return aviso.contains("another Bralto is running");
        },
        15000))
        << aviso.toStdString();
    EXPECT_EQ(segundo.state(), QProcess::Running) << "it works on without the link";

    // The link is still the first one's: "(EXIT)" ends that one.
    EXPECT_EQ(Dde({"execute", "(EXIT)"}).Lineas(), QStringList{"END"});
    EXPECT_TRUE(primero.waitForFinished(10000));
    EXPECT_EQ(segundo.state(), QProcess::Running);
    segundo.kill();
    segundo.waitForFinished();

    // A program that died leaves its socket behind; the next one takes the name over.
    QProcess& tercero = BraltoEnMarcha();
    ::kill(pid_t(tercero.processId()), SIGKILL);
    tercero.waitForFinished();
    ASSERT_TRUE(QFileInfo::exists(runtime + "/dde/bralto"));
    EXPECT_EQ(Dde({"execute", "(TEST)"}, 0.3).codigo, 3) << "nobody answers on it";
    BraltoEnMarcha();
    EXPECT_EQ(Dde({"execute", "(TEST)"}).Lineas(), QStringList{"ACK"});
}

// A logging program that stops reading what Bralto or ddeclient print must not end them.
// Each starts as from a shell, with SIGPIPE at its default, its output a pipe nobody reads.
TEST_F(EnlaceDDETest, AProgramWhoseOutputIsNoLongerReadGoesOn) {
    testsupport::WriteFile(prog + "/TRACE.YES", "");
    BraltoEnMarcha();
    auto sinLector = [&](QProcess& p, const QString& programa, const QStringList& argumentos) {
        p.setProcessEnvironment(Entorno());
        ASSERT_TRUE(testsupport::ArrancaSinLector(p, programa, argumentos));
    };

    Programa segundo;
    sinLector(segundo, "bralto", {});
    const QString traza = runtime + "/Trace_Doruna_Callbook.trz";
    ASSERT_TRUE(EsperaHasta([&] { return testsupport::ReadFile(traza).contains("another Bralto is running"); }, 20000));
    // It tells stderr right after the trace line; dying of that write would take no time.
    EXPECT_FALSE(segundo.waitForFinished(2000)) << "exit status " << segundo.exitStatus();
    segundo.kill();
    segundo.waitForFinished();

    Programa espera;
    sinLector(espera, "ddeclient", {"Bralto", "TBralto", "wait", "TBIndicativo", "EA4SIG", "execute", "(TEST)"});
    EXPECT_EQ(Dde({"poke", "TBIndicativo", "EA4SIG"}).Lineas(), QStringList{"ACK"});
    ASSERT_TRUE(espera.waitForFinished(20000));
    EXPECT_EQ(espera.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(espera.exitCode(), 0);
}

TEST_F(EnlaceDDETest, AnotherLocalUsersConnectionIsRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a second user";
    BraltoEnMarcha();
    auto otro = [&](const char* modo) {
        QProcess p;
        p.start(testsupport::BinDir() + "/otrousuario", {"conecta", runtime + "/dde/bralto", "TBralto", modo});
        EXPECT_TRUE(p.waitForFinished(15000));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(otro("carpeta"), "connect: Permission denied") << "the folder keeps others out";
    EXPECT_EQ(otro("credencial"), "N refused: this link serves its own user only") << "and so does the server";
    EXPECT_EQ(Dde({"execute", "(TEST)"}).Lineas(), QStringList{"ACK"});
}

TEST_F(EnlaceDDETest, AMalformedCommandLineHoldsNoConversation) {
    BraltoEnMarcha();
    Dde({"poke", "TBIndicativo", "EA4BQX"});
    const QStringList lineas[] = {
        {},
        {"Bralto", "TBralto"},
        {"Bralto", "TBralto", "execute", "(TEST)", "poke", "TBIndicativo"},  // a step short of its value
        {"Bralto", "TBralto", "poke", "TBIndicativo", "W3RTL", "borra", "TBNombre"},
        {"Bralto", "TBralto", "poke", "TBIndicativo", "W3RTL", "--timeout", "pronto"},
        {"Bralto", "TBralto", "poke", "TBIndicativo", "W3RTL", "--timeout"},
    };
    for (const QStringList& argumentos : lineas) {
        SCOPED_TRACE(argumentos.join(' ').toStdString());
        Programa c;
        c.setProcessEnvironment(Entorno());
        c.start(testsupport::BinDir() + "/ddeclient", argumentos);
        ASSERT_TRUE(c.waitForFinished(10000));
        EXPECT_EQ(c.exitCode(), 64);
        EXPECT_TRUE(c.readAllStandardOutput().isEmpty());
        EXPECT_TRUE(c.readAllStandardError().contains("Usage: ddeclient"));
    }
    EXPECT_EQ(Dde({"request", "TBIndicativo"}).Lineas(), QStringList{"EA4BQX"}) << "no step of them ran";
}

// ---- The link inside this process: the window's own lookups ---------------------------

class EnlaceEnProceso : public EnlaceDDETest {
protected:
    std::unique_ptr<testsupport::EnvVar> xdg;
    std::unique_ptr<EnlaceDDE> enlace;

    void SetUp() override {
        EnlaceDDETest::SetUp();
        if (IsSkipped()) return;
        xdg = std::make_unique<testsupport::EnvVar>("XDG_RUNTIME_DIR", runtime.toUtf8());
        Abierta();
        enlace = std::make_unique<EnlaceDDE>(*w);
        ASSERT_TRUE(enlace->Inicia());
    }
    void TearDown() override {
        enlace.reset();
        EnlaceDDETest::TearDown();
        xdg.reset();
    }
    // A nested event loop of ms, as a message box runs one.
    static void BucleAnidado(int ms) {
        QEventLoop bucle;
        QTimer::singleShot(ms, &bucle, &QEventLoop::quit);
        bucle.exec();
    }
};

TEST_F(EnlaceEnProceso, NoCommandIsReadWhileALookupShowsItsMessage) {
    modulocb::Estado().DriveCD = dir.path() + "/nada";  // the lookup tells a library error
    // The logging program, with its conversation open before the lookup, pokes while the
    // message is on screen.
    std::atomic<bool> mensaje = false, enviado = false, hecho = false;
    QStringList respuestas;
    std::thread logging([&] {
        dde::Cliente c;
        const auto inicio = c.Conecta("Bralto", "TBralto", 5000);
        respuestas << (inicio.resultado == dde::Cliente::Resultado::Aceptado ? "open" : inicio.texto);
        while (!mensaje) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        enviado = true;
        respuestas << c.Poke("TBIndicativo", "EA4BQX", 5000).texto << c.Request("TBFinBusqueda", 5000).texto;
        hecho = true;
    });
    ASSERT_TRUE(EsperaHasta([&] { return !respuestas.isEmpty(); }, 5000));
    QString duranteElMensaje;
    script->Fallback([&](const prompt::Recorded&) -> std::optional<QString> {
        mensaje = true;
        QElapsedTimer reloj;
        reloj.start();
        while (!enviado && reloj.elapsed() < 5000) BucleAnidado(5);
        BucleAnidado(300);
        duranteElMensaje = w->TBIndicativo->text();
        return "1";
    });
    w->TBIndicativo->setText("TT8XB");
    w->CBAceptar->click();
    ASSERT_EQ(Mensajes().size(), 1);
    EXPECT_EQ(duranteElMensaje, "TT8XB");
    const bool termino = EsperaHasta([&] { return bool(hecho); }, 10000);
    mensaje = true;
    logging.join();
    ASSERT_TRUE(termino);
    EXPECT_EQ(respuestas, (QStringList{"open", "", "SI"}));
    EXPECT_EQ(w->TBIndicativo->text(), "EA4BQX");
}

// A logging program polls the end marker while the lookup's message is on screen: it is
// answered at once, and a poke from another conversation waits for the lookup to end.
TEST_F(EnlaceEnProceso, WhileALookupShowsItsMessageRequestsAreAnsweredAtOnceAndPokesWait) {
    modulocb::Estado().DriveCD = dir.path() + "/nada";  // the lookup tells a library error
    Salida sondeo;
    bool pokeEsperaba = false;
    QString indicativoDuranteElMensaje;
    std::unique_ptr<QProcess> poke;
    script->Fallback([&](const prompt::Recorded&) -> std::optional<QString> {
        poke = Cliente({"poke", "TBIndicativo", "EA4BQX"}, 10);
        auto pide = Cliente({"request", "TBFinBusqueda", "request", "TBIndicativo"}, 3);
        EsperaHasta([&] { return pide->state() == QProcess::NotRunning; }, 15000);
        sondeo = Fin(*pide);
        BucleAnidado(200);
        pokeEsperaba = poke->state() != QProcess::NotRunning;
        indicativoDuranteElMensaje = w->TBIndicativo->text();
        return "1";
    });
    w->TBIndicativo->setText("TT8XB");
    w->CBAceptar->click();
    ASSERT_EQ(Mensajes().size(), 1);
    EXPECT_EQ(sondeo.codigo, 0) << sondeo.error.toStdString();
    EXPECT_EQ(sondeo.Lineas(), (QStringList{"", "TT8XB"}));
    EXPECT_TRUE(pokeEsperaba);
    EXPECT_EQ(indicativoDuranteElMensaje, "TT8XB");
    ASSERT_TRUE(poke);
    EsperaHasta([&] { return poke->state() == QProcess::NotRunning; }, 15000);
    const Salida s = Fin(*poke);
    EXPECT_EQ(s.Lineas(), QStringList{"ACK"}) << s.error.toStdString();
    EXPECT_EQ(w->TBIndicativo->text(), "EA4BQX");
}

// "(EXIT)" while a lookup shows its message waits, as every command does, for the lookup
// to end; then the program ends.
TEST_F(EnlaceEnProceso, ExitDuringALookupEndsTheProgramOnceTheLookupHasEnded) {
    modulocb::Estado().DriveCD = dir.path() + "/nada";  // the lookup tells a library error
    std::unique_ptr<QProcess> salir;
    bool terminadoDuranteElMensaje = true;
    script->Fallback([&](const prompt::Recorded&) -> std::optional<QString> {
        salir = Cliente({"execute", "(EXIT)"}, 10);
        BucleAnidado(300);
        terminadoDuranteElMensaje = fin::Terminado();
        return "1";
    });
    w->TBIndicativo->setText("TT8XB");
    w->CBAceptar->click();
    ASSERT_TRUE(salir);
    EXPECT_FALSE(terminadoDuranteElMensaje);
    EXPECT_EQ(w->TBFinBusqueda->text(), "SI");
    EsperaHasta([&] { return salir->state() == QProcess::NotRunning; }, 15000);
    const Salida s = Fin(*salir);
    EXPECT_EQ(s.Lineas(), QStringList{"END"}) << s.error.toStdString();
    EXPECT_EQ(Fines(), QStringList{"SalirPrograma"});
}

// "(EXIT)" while the data-source dialog is open, whose event loop serves the link: the
// program ends there as it ends from the main window, and neither the dialog, nor the
// menu item's handler under it, nor the link goes on.
TEST_F(EnlaceEnProceso, ExitWhileADialogIsOpenEndsTheProgramFromInsideIt) {
    w->PonPosicion(600, 300);
    Procesa();
    const QString proxy = w->Inet1.Proxy;
    std::unique_ptr<QProcess> salir;
    const bool visto = testsupport::ConDialogo<WConfig>([&] { w->Origen->trigger(); }, [&](WConfig&) {
        // What the menu item would apply once the dialog closed.
        modulocb::EstadoCB& cb = modulocb::Estado();
        cb.UsarProxy = true;
        cb.Proxy = "proxy.example.net";
        cb.Puerto = 3128;
        salir = Cliente({"execute", "(EXIT)"}, 10);
    });
    ASSERT_TRUE(visto);
    EXPECT_EQ(Fines(), QStringList{"SalirPrograma"});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(w->findChild<WConfig*>(), nullptr);
    EXPECT_EQ(w->Inet1.Proxy, proxy) << "the menu item went on after the end";
    EXPECT_EQ(LugarGuardado().mid(0, 2), QList<int>({600, 300}));
    EXPECT_FALSE(modulo::Estado().WRKConfig.IsOpen());
    EsperaHasta([&] { return salir->state() == QProcess::NotRunning; }, 15000);
    const Salida s = Fin(*salir);
    EXPECT_EQ(s.codigo, 0) << s.error.toStdString();
    EXPECT_EQ(s.Lineas(), QStringList{"END"});

    auto poke = Cliente({"poke", "TBIndicativo", "EA4BQX"}, 3);
    EsperaHasta([&] { return poke->state() == QProcess::NotRunning; }, 15000);
    Fin(*poke);
    EXPECT_EQ(w->TBIndicativo->text(), "") << "the link served after the end";
}

TEST_F(EnlaceEnProceso, TheDeferredLookupNeverStartsInsideAnotherLookup) {
    modulocb::Estado().DriveCD = dir.path() + "/nada";
    QString finDuranteElMensaje;
    script->Fallback([&](const prompt::Recorded&) -> std::optional<QString> {
        BucleAnidado(600);  // the 300 ms of the deferred lookup pass inside the message
        finDuranteElMensaje = w->TBFinBusqueda->text();
        return "1";
    });
    w->TBIndicativo->setText("TT8XB");
    int Cancel = -1;
    w->LinkExecute("(ENTER)", Cancel);
    EXPECT_EQ(Cancel, 0);
    w->CBAceptar->click();
    EXPECT_EQ(Mensajes().size(), 1);
    EXPECT_EQ(finDuranteElMensaje, "") << "the logging program would read a lookup under way as ended";
    // Afterwards it finds the callsign looked up and only sets the end marker.
    ASSERT_TRUE(EsperaHasta([&] { return !w->Timer1->isActive(); }, 3000));
    EXPECT_EQ(Mensajes().size(), 1);
    EXPECT_EQ(w->TBFinBusqueda->text(), "SI");
}

TEST_F(EnlaceEnProceso, ASecondEnterBeforeTheTimerFiresStartsItAgainAndOneLookupFollows) {
    w->TBIndicativo->setText("TT8XB");
    int Cancel = -1;
    w->LinkExecute("(ENTER)", Cancel);
    QElapsedTimer reloj;
    reloj.start();
    EsperaHasta([&] { return reloj.elapsed() >= 150; }, 1000);
    Cancel = -1;
    w->LinkExecute("(ENTER)", Cancel);
    EXPECT_EQ(Cancel, 0);
    EXPECT_GT(w->Timer1->remainingTime(), 200);
    EXPECT_EQ(w->TBFinBusqueda->text(), "");
    ASSERT_TRUE(EsperaHasta([&] { return w->TBFinBusqueda->text() == "SI"; }, 3000));
    EXPECT_EQ(w->TBNombre->text(), "Idriss");
    EXPECT_EQ(w->UltimoIndicativo, "TT8XB");
}

// ---- The deferred lookup on the on-line service --------------------------------------

class EnterEnLinea : public EnLineaTest {
protected:
    int Sesiones() const { return servidor.Count("/api/session"); }
    int Consultas() const { return servidor.Count("/api/lookup"); }
    // The logging program's steps 1 to 3, without the link in between.
    void Enter(const QString& indicativo) {
        w->TBIndicativo->setText(indicativo);
        int Cancel = -1;
        w->LinkExecute("(ENTER)", Cancel);
        ASSERT_EQ(Cancel, 0);
        ASSERT_EQ(w->TBFinBusqueda->text(), "");
        ASSERT_TRUE(EsperaHasta([&] { return w->TBFinBusqueda->text() == "SI"; }, 5000));
    }
};

TEST_F(EnterEnLinea, ADeferredLookupThatLostItsSessionRunsOnceMoreAsTheSearchButtonDoes) {
    Enter("EA4XYZ");
    EXPECT_EQ(Sesiones(), 1);
    EXPECT_EQ(Consultas(), 1) << "no session held before: nothing was lost";
    EXPECT_EQ(Caja("TBNombre"), QString::fromUtf8("Jos\xC3\xA9 Mar\xC3\xAD" "a"));

    // The service forgets the session: the logging program would read "SI" over empty boxes.
    CaducaSesion();
    AnyadeEstacion("ea4abc", {{"call", "EA4ABC"}, {"fname", "Ana"}, {"qslmgr", "EA5MGR"}});
    Enter("EA4ABC");
    EXPECT_TRUE(Mensajes().isEmpty());
    EXPECT_EQ(Sesiones(), 2);
    EXPECT_EQ(Consultas(), 3);
    EXPECT_EQ(Caja("TBNombre"), "Ana");
    EXPECT_EQ(Caja("TBManager1"), "EA5MGR");

    // With the session still open, one lookup.
    Enter("EA4XYZ");
    EXPECT_EQ(Sesiones(), 2);
    EXPECT_EQ(Consultas(), 4);
    EXPECT_EQ(Caja("TBApellido"), QString::fromUtf8("Mu\xC3\xB1oz & Hijos"));
}

// A clear password of an older version and no secret store: it goes to the user's file
// and out of the table before the link opens; the notice of where it went waits on the
// window and holds no command up.
TEST_F(EnlaceDDETest, AClearPasswordMovedAtTheStartLeavesTheTableAndTheFileAndTheLinkAnswersBeforeAnyClick) {
    const QByteArray viejo = "Clave-Vieja-4711";
    testsupport::EnvVar configuracion("XDG_CONFIG_HOME", dir.file("config").toUtf8());
    Sql("config.mdb", "UPDATE Bralto SET Usuario = 'ea4xyz', Password = ?", {QString::fromLatin1(viejo)});
    testsupport::WriteFile(prog + "/TRACE.YES", "");
    QProcess& bralto = BraltoEnMarcha();
    // Nobody clicks: the link answers all the same, the notice being on screen by now.
    const Salida s = Dde({"execute", "(TEST)"}, 1);
    EXPECT_EQ(s.Lineas(), QStringList{"ACK"}) << s.error.toStdString();
    EXPECT_EQ(bralto.state(), QProcess::Running);
    EXPECT_EQ(Valor("config.mdb", "SELECT Password FROM Bralto").toString(), "");
    const QByteArray enDisco = testsupport::ReadFile(prog + "/config.mdb") + testsupport::ReadFile(prog + "/config.mdb-wal");
    EXPECT_FALSE(enDisco.contains(viejo)) << "the cleared password is still readable in the file";
    EXPECT_EQ(secretos::Lee(clave::Servicio, "ea4xyz").valor, QString::fromLatin1(viejo));
    const QByteArray traza = testsupport::ReadFile(runtime + "/Trace_Doruna_Callbook.trz");
    EXPECT_TRUE(traza.contains("the on-line password is kept in")) << traza.toStdString();
    EXPECT_FALSE(traza.contains(viejo));
}

// A second Bralto, here in this process beside a real one, tells the user it takes no
// commands once its window is up, in the user's language.
TEST_F(EnlaceDDETest, ASecondBraltoTellsTheUserInAMessageThatItTakesNoCommands) {
    BraltoEnMarcha();
    testsupport::EnvVar xdg("XDG_RUNTIME_DIR", runtime.toUtf8());
    struct Caso { int idioma; QString texto, titulo; } casos[] = {
        {1, QString::fromUtf8("Ya hay otro Bralto en marcha y es él quien atiende las órdenes del programa de log. "
                              "Este no atiende ninguna."), QString::fromUtf8("Atención")},
        {2, "Another Bralto is already running and takes the logging program's commands. This one takes none.",
         "Attention"},
        {3, QString::fromUtf8("Ja hi ha un altre Bralto en marxa i és ell qui atén les ordres del programa de log. "
                              "Aquest no n'atén cap."), QString::fromUtf8("Atenció")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.idioma);
        Sql("config.mdb", "UPDATE Configuracion SET Idioma = ?", {c.idioma});
        script.reset();  // scripts stack: the old one goes first
        script = std::make_unique<prompt::PromptScript>();
        script->Fallback([&](const prompt::Recorded&) {
            EXPECT_TRUE(w->isVisible()) << "told once the window is up";
            return QString("OK");
        });
        ASSERT_TRUE(Arranca());
        {
            // The link refers to its window: it goes first, on every path.
            EnlaceDDE enlace(*w);
            EXPECT_FALSE(enlace.Inicia());
            EXPECT_TRUE(Mensajes().isEmpty()) << "nothing holds the start-up";
            w->show();
            Procesa();
            ASSERT_EQ(Mensajes(), QStringList{c.texto});
            EXPECT_EQ(Mensaje(0).title, c.titulo);
            EXPECT_EQ(Mensaje(0).icon, prompt::Information);
        }
        w.reset();
        modulo::ReiniciaEstado();
        modulocb::ReiniciaEstado();
    }
    EXPECT_EQ(Dde({"execute", "(TEST)"}).Lineas(), QStringList{"ACK"}) << "the first one serves on";
}

}  // namespace
