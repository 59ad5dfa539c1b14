// The transfer control against real local web servers: HTTPS with a certificate made
// for this run, plain HTTP as a proxy, ports where nothing listens.
#include "platform/inet_pruebas.h"
#include "tests/support/testserver.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <thread>

using testsupport::LoggedRequest;
using testsupport::Reply;
using testsupport::TestServer;

namespace {

// A reply with the given body and every other field left at its default.
Reply Texto(const std::string& cuerpo) {
    Reply r;
    r.body = cuerpo;
    return r;
}

// The proxy variables of the environment, set for one test.
class EntornoProxy {
public:
    // Sets each proxy variable to the same value, saving the old values in the order of kNombres
    // so the destructor can put them back by index.
    explicit EntornoProxy(const QByteArray& valor) {
        for (const char* n : kNombres) {
            antes_.push_back(qgetenv(n));
            qputenv(n, valor);
        }
    }
    ~EntornoProxy() {
        for (size_t i = 0; i < std::size(kNombres); ++i) {
            // A variable that was empty or unset before ends unset, since qgetenv returns an empty
            // array for both.
            if (antes_[i].isEmpty()) qunsetenv(kNombres[i]);
            else qputenv(kNombres[i], antes_[i]);
        }
    }

private:
    // no_proxy is not among these; the test that needs it sets and clears it itself.
    static constexpr const char* kNombres[] = {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"};
    std::vector<QByteArray> antes_;
};

class Inet : public ::testing::Test {
protected:
    // The server is declared before the control, so it is built first and destroyed after it.
    TestServer servidor;
    inet::Inet control;

    void SetUp() override {
        // Every test starts with the run's certificate trusted; a test that needs it untrusted
        // undoes this itself.
        TestServer::TrustCa();
        // Three-second limits keep a hung request short; the time checks below are set against
        // them.
        control.TimeoutMs = 3000;
        control.ConnectTimeoutMs = 3000;
    }
    void TearDown() override {
        // Clears any forced busy count a test left, so it cannot reach the next test.
        inet::BusyForTest(0);
        qunsetenv("DORUNA_CA_FILE");
    }

    QString Url(const QString& ruta) const { return servidor.BaseUrl() + ruta; }

    // The error number OpenURL fails with, 0 when it succeeds.
    static int FallaCon(const std::function<void()>& peticion, QString* descripcion = nullptr) {
        // Only InetError is caught; any other exception leaves and fails the test.
        try {
            peticion();
        } catch (const inet::InetError& e) {
            if (descripcion) *descripcion = e.Description;
            return e.Number;
        }
        return 0;
    }
};

}  // namespace

TEST_F(Inet, TextIsTheBodyReadAsWindows1252AndBytesAreTheBodyAsSent) {
    // OpenURL must turn each byte into its own character, including bytes Windows-1252 leaves
    // unassigned, while OpenURLBytes returns them unchanged.
    const std::string cuerpo = "\x80 Jos\xC3\xA9 \x81\x8D";
    servidor.Handle("/a%20b", [&](const LoggedRequest&) { return Texto(cuerpo); });
    // The request keeps the path and query exactly as written, still percent-encoded.
    EXPECT_EQ(control.OpenURL(Url("/a%20b?x=%26y")), QString::fromUtf16(u"\u20AC Jos\u00C3\u00A9 \u0081\u008D"));
    EXPECT_EQ(control.OpenURLBytes(Url("/a%20b")), QByteArray::fromStdString(cuerpo));
    const std::vector<LoggedRequest> peticiones = servidor.Requests();
    ASSERT_EQ(peticiones.size(), 2u);
    EXPECT_EQ(peticiones[0].target, "/a%20b?x=%26y") << "the server logs what was sent, still encoded";
    EXPECT_EQ(peticiones[0].query, "x=%26y");
    EXPECT_EQ(peticiones[0].method, "GET");
    EXPECT_FALSE(control.StillExecuting());
}

TEST_F(Inet, ACertificateNoTrustedAuthoritySignedIsRefused) {
    servidor.Handle("/", [](const LoggedRequest&) { return Texto("ok"); });
    // With this variable cleared the run's certificate is not trusted, so the handshake fails
    // before any request reaches the server.
    qunsetenv("DORUNA_CA_FILE");
    QString descripcion;
    EXPECT_EQ(FallaCon([&] { control.OpenURL(Url("/")); }, &descripcion), inet::ErrRequestFailed);
    EXPECT_TRUE(descripcion.contains("certificate", Qt::CaseInsensitive)) << descripcion.toStdString();
    EXPECT_EQ(servidor.Count("/"), 0);

    // Trusting it again makes the same control succeed, so the refusal is not remembered.
    TestServer::TrustCa();
    EXPECT_EQ(control.OpenURL(Url("/")), "ok");
    // The certificate names both 127.0.0.1 and localhost.
    EXPECT_EQ(control.OpenURL(QString("https://localhost:%1/").arg(servidor.Port())), "ok");
}

TEST_F(Inet, ATrustedCertificateIssuedForAnotherHostIsRefusedBeforeAnyRequest) {
    TestServer otro(TestServer::HttpsForAnotherHost);
    otro.Fallback([](const LoggedRequest&) { return Texto("ok"); });
    for (const QString& host : {QString("127.0.0.1"), QString("localhost")}) {
        SCOPED_TRACE(host.toStdString());
        QString descripcion;
        EXPECT_EQ(FallaCon([&] { control.OpenURL(QString("https://%1:%2/").arg(host).arg(otro.Port())); }, &descripcion),
                  inet::ErrRequestFailed);
        EXPECT_TRUE(descripcion.contains("name", Qt::CaseInsensitive)) << descripcion.toStdString();
    }
    // The name check fails in the handshake, so no request was ever logged.
    EXPECT_TRUE(otro.Requests().empty());
}

TEST_F(Inet, FailuresGiveTheirNumbersAndNeverQuoteTheAddress) {
    servidor.Handle("/lento", [](const LoggedRequest&) {
        Reply r = Texto("late");
        r.delayMs = 3000;
        return r;
    });
    servidor.Handle("/falta", [](const LoggedRequest&) {
        Reply r = Texto("<html>gone</html>");
        r.status = 404;
        return r;
    });
    servidor.Handle("/mal", [](const LoggedRequest&) {
        Reply r = Texto("<QRZDatabase><Session><Key>k</Key></Session></QRZDatabase>");
        r.status = 400;
        return r;
    });
    servidor.Handle("/roto", [](const LoggedRequest&) {
        Reply r = Texto("oops");
        r.status = 500;
        return r;
    });
    // A 300 ms limit against the 3000 ms delay of /lento makes that case a time-out well inside
    // the 2500 ms check below.
    control.TimeoutMs = 300;
    // A port where nothing listens, so the connection is refused.
    const QString cerrado = QString("https://127.0.0.1:%1").arg(testsupport::ClosedPort());
    const struct {
        QString url;
        int numero;
    } casos[] = {
        {Url("/lento?password=s3cr3t"), inet::ErrTimeout},
        {cerrado + "/?password=s3cr3t", inet::ErrRequestFailed},
        {Url("/falta?password=s3cr3t"), inet::ErrRequestFailed},
        {Url("/mal?password=s3cr3t"), inet::ErrRequestFailed},
        {Url("/roto?password=s3cr3t"), inet::ErrRequestFailed},
        {"file:///etc/passwd?password=s3cr3t", inet::ErrRequestFailed},
        {QString("ftp://127.0.0.1:%1/?password=s3cr3t").arg(servidor.Port()), inet::ErrRequestFailed},
        {"no address?password=s3cr3t", inet::ErrRequestFailed},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.url.toStdString());
        QString descripcion;
        QElapsedTimer reloj;
        reloj.start();
        EXPECT_EQ(FallaCon([&] { control.OpenURLBytes(c.url); }, &descripcion), c.numero);
        // Every case, not only the slow one, must end under 2500 ms.
        EXPECT_LT(reloj.elapsed(), 2500) << "the time-out holds";
        EXPECT_FALSE(descripcion.isEmpty());
        // Each URL carries a password in its query; no description may contain it.
        EXPECT_FALSE(descripcion.contains("s3cr3t")) << descripcion.toStdString();
        EXPECT_FALSE(control.StillExecuting());
    }
}

TEST_F(Inet, RedirectsAreFollowedUpToFiveAndOnlyToWebAddresses) {
    TestServer plano(TestServer::Http);
    // A plain HTTP server whose /aseguro redirects to the HTTPS server's /r/0.
    plano.Fallback([&](const LoggedRequest& p) {
        if (p.path == "/aseguro") {
            Reply r;
            r.status = 302;
            r.headers = {{"Location", servidor.BaseUrl().toStdString() + "/r/0"}};
            return r;
        }
        return Texto("in the clear");
    });
    const std::string enClaro = plano.BaseUrl().toStdString() + "/x";
    // /r/N redirects to /r/N-1; /r/0 answers.
    servidor.Fallback([&](const LoggedRequest& p) {
        Reply r;
        if (p.path == "/r/0") return Texto("arrived");
        if (p.path.rfind("/r/", 0) == 0) {
            r.status = 302;
            // The Location is relative, so /r/5 gives five redirects before /r/0 answers, and /r/6
            // needs six.
            r.headers = {{"Location", "/r/" + std::to_string(std::stoi(p.path.substr(3)) - 1)}};
            return r;
        }
        if (p.path == "/aclaro") {
            r.status = 302;
            r.headers = {{"Location", enClaro}};
            return r;
        }
        if (p.path == "/afichero") {
            r.status = 302;
            r.headers = {{"Location", "file:///etc/passwd"}};
            return r;
        }
        r.status = 404;
        return r;
    });
    // Five redirects are followed; a sixth makes the request fail.
    EXPECT_EQ(control.OpenURL(Url("/r/5")), "arrived");
    EXPECT_EQ(FallaCon([&] { control.OpenURL(Url("/r/6")); }), inet::ErrRequestFailed);
    // A redirect to a file address is refused.
    EXPECT_EQ(FallaCon([&] { control.OpenURL(Url("/afichero")); }), inet::ErrRequestFailed);
    // An encrypted request never goes on in the clear; a plain one may become encrypted.
    EXPECT_EQ(FallaCon([&] { control.OpenURL(Url("/aclaro")); }), inet::ErrRequestFailed);
    // The redirect from HTTPS to plain HTTP was refused before any request reached the plain
    // server.
    EXPECT_EQ(plano.Count("/x"), 0);
    // Plain to encrypted is followed, ending at the HTTPS /r/0.
    EXPECT_EQ(control.OpenURL(plano.BaseUrl() + "/aseguro"), "arrived");
    // Plain HTTP itself still works when asked for directly.
    EXPECT_EQ(control.OpenURL(plano.BaseUrl() + "/x"), "in the clear");
}

TEST_F(Inet, AnAnswerAboveTheCapIsAFailureWithOrWithoutItsLength) {
    // The cap is checked both with a Content-Length and with a chunked body of unstated length.
    for (bool troceado : {false, true}) {
        SCOPED_TRACE(troceado);
        for (size_t largo : {size_t(1000), size_t(1001)}) {
            const std::string ruta = "/c" + std::to_string(largo) + (troceado ? "t" : "");
            servidor.Handle(ruta, [=](const LoggedRequest&) {
                Reply r = Texto(std::string(largo, 'x'));
                r.chunked = troceado;
                return r;
            });
            // RequestFor builds the control's request for a URL, which Transfer runs directly,
            // returning a Result instead of throwing.
            inet::Request pide = control.RequestFor(Url(QString::fromStdString(ruta)));
            // At a 1000-byte cap a 1000-byte body passes whole and a 1001-byte one fails with no
            // partial body.
            pide.MaxBytes = 1000;
            const inet::Result r = inet::Transfer(pide);
            if (largo == 1000) {
                EXPECT_TRUE(r.Ok()) << r.Description.toStdString();
                EXPECT_EQ(r.Body.size(), 1000);
            } else {
                EXPECT_EQ(r.Number, inet::ErrRequestFailed);
                EXPECT_TRUE(r.Body.isEmpty());
            }
        }
    }
    // The default cap is 16 MiB, 16777216 bytes.
    EXPECT_EQ(inet::Request().MaxBytes, 16 * 1024 * 1024);
}

TEST_F(Inet, ARequestWhileOneRunsFailsAsBusyAndTheSeamMakesTheNextCallsBusy) {
    servidor.Handle("/lento", [](const LoggedRequest&) {
        Reply r = Texto("late");
        r.delayMs = 400;
        return r;
    });
    servidor.Handle("/", [](const LoggedRequest&) { return Texto("ok"); });
    // The slow request runs on its own thread so this thread can try a second one while it waits.
    std::thread primero([&] { EXPECT_EQ(control.OpenURL(Url("/lento")), "late"); });
    while (servidor.Count("/lento") == 0) std::this_thread::yield();
    EXPECT_TRUE(control.StillExecuting());
    EXPECT_EQ(FallaCon([&] { control.OpenURL(Url("/")); }), inet::ErrStillExecuting);
    primero.join();

    // BusyForTest(2) makes the next two calls fail as busy whatever their kind; the third goes
    // through and is the only one the server sees.
    inet::BusyForTest(2);
    EXPECT_EQ(FallaCon([&] { control.OpenURL(Url("/")); }), inet::ErrStillExecuting);
    EXPECT_EQ(FallaCon([&] { control.OpenURLBytes(Url("/")); }), inet::ErrStillExecuting);
    EXPECT_EQ(control.OpenURL(Url("/")), "ok");
    EXPECT_EQ(servidor.Count("/"), 1) << "a busy call sends nothing";
}

TEST_F(Inet, DirectAccessIgnoresTheEnvironmentsProxyAndANamedProxyCarriesEveryRequest) {
    servidor.Handle("/", [](const LoggedRequest&) { return Texto("direct"); });
    TestServer proxy(TestServer::Http);
    proxy.Fallback([](const LoggedRequest&) { return Texto("via proxy"); });
    {
        // The environment names a proxy where nothing listens, so the request succeeds only if
        // direct access ignores it.
        EntornoProxy entorno(QString("http://127.0.0.1:%1").arg(testsupport::ClosedPort()).toLatin1());
        control.AccessType = inet::icDirect;
        EXPECT_EQ(control.OpenURL(Url("/")), "direct");
    }
    {
        // Even a host that the environment exempts goes through the named proxy.
        EntornoProxy entorno("");
        // A no_proxy of * would exempt every host from an environment proxy.
        qputenv("no_proxy", "*");
        control.AccessType = inet::icNamedProxy;
        control.Proxy = QString("127.0.0.1:%1").arg(proxy.Port());
        // The host is never looked up: the proxy answers for it.
        EXPECT_EQ(control.OpenURL("http://callbook.example.net/api?x=1"), "via proxy");
        qunsetenv("no_proxy");
        const std::vector<LoggedRequest> vistas = proxy.Requests();
        ASSERT_EQ(vistas.size(), 1u);
        // The proxy receives the full absolute URL as the target.
        EXPECT_EQ(vistas[0].target, "http://callbook.example.net/api?x=1");

        // A named proxy where nothing listens makes the request fail.
        control.Proxy = QString("127.0.0.1:%1").arg(testsupport::ClosedPort());
        EXPECT_EQ(FallaCon([&] { control.OpenURL("http://callbook.example.net/"); }), inet::ErrRequestFailed);
    }
}

TEST_F(Inet, TheAbortHookEndsATransferStillRunningFromAnotherThread) {
    servidor.Handle("/lento", [](const LoggedRequest&) {
        Reply r = Texto("late");
        r.delayMs = 5000;
        return r;
    });
    // Transfer watches this flag while it runs; it is set from this thread.
    std::atomic<bool> abortar{false};
    inet::Request pide = control.RequestFor(Url("/lento"));
    pide.Abort = &abortar;
    inet::Result resultado;
    QElapsedTimer reloj;
    reloj.start();
    std::thread hilo([&] { resultado = inet::Transfer(pide); });
    while (servidor.Count("/lento") == 0) std::this_thread::yield();
    abortar = true;
    hilo.join();
    EXPECT_EQ(resultado.Number, inet::ErrAborted);
    // Well inside the 3000 ms limit, so the transfer ended on the abort, not on its time-out.
    EXPECT_LT(reloj.elapsed(), 2500);

    // The control's own request, ended by Cancel.
    std::thread otro([&] {
        QString descripcion;
        EXPECT_EQ(FallaCon([&] { control.OpenURL(Url("/lento")); }, &descripcion), inet::ErrAborted);
    });
    while (servidor.Count("/lento") < 2) std::this_thread::yield();
    control.Cancel();
    otro.join();
    // Measured from the first start, both aborted transfers together end before a single 5000 ms
    // delay would.
    EXPECT_LT(reloj.elapsed(), 5000);
}

TEST_F(Inet, OnTheWindowThreadARequestKeepsTheEventLoopRunningAndHoldsTheUsersInputTillItEnds) {
    servidor.Handle("/lento", [](const LoggedRequest&) {
        Reply r = Texto("late");
        r.delayMs = 600;
        return r;
    });
    QLineEdit caja;
    caja.show();
    int vueltas = 0;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    QTimer reloj;
    reloj.setInterval(50);
    // Ticks count only once the server has the request, so each one proves the event loop ran
    // during the wait.
    QObject::connect(&reloj, &QTimer::timeout, [&] {
        if (servidor.Count("/lento") == 0) return;
        ++vueltas;
        if (const QCursor* c = QGuiApplication::overrideCursor()) cursor = c->shape();
        // A key typed, then one sent straight to the box, while the request waits.
        if (vueltas == 1) QCoreApplication::postEvent(&caja, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
        if (vueltas == 2) {
            QKeyEvent tecla(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, "y");
            QCoreApplication::sendEvent(&caja, &tecla);
            // And the window's close button.
            QCoreApplication::postEvent(caja.windowHandle(), new QCloseEvent);
        }
    });
    reloj.start();
    EXPECT_EQ(control.OpenURL(Url("/lento")), "late");
    reloj.stop();
    EXPECT_GE(vueltas, 2) << "the timer hardly fired while the request waited";
    // The wait cursor was shown during the request and removed after it.
    EXPECT_EQ(cursor, Qt::WaitCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(caja.text(), "") << "no key reached the box during the request";
    EXPECT_TRUE(caja.isVisible()) << "nor the close request";
    // Delivers what was held, in order: both keys, then the close.
    QCoreApplication::processEvents();
    EXPECT_EQ(caja.text(), "xy") << "every key arrives afterwards, in its order";
    EXPECT_FALSE(caja.isVisible());
    EXPECT_FALSE(control.StillExecuting());
}

// On the window thread the transfer is served by the wait's own event loop: the control
// keeps its connection from one request to the next, a cancel from another thread ends
// the request, and so does the program's quitting; after either the next request goes
// through.
TEST_F(Inet, OnTheWindowThreadTheConnectionIsKeptAndACancelOrTheQuitEndsTheRequestAndNotTheNext) {
    servidor.Handle("/lento", [](const LoggedRequest&) {
        Reply r = Texto("late");
        r.delayMs = 5000;  // past the control's time-out: only an abort ends it as aborted
        return r;
    });
    servidor.Handle("/", [](const LoggedRequest&) { return Texto("ok"); });
    // Three requests on one control, to check whether it keeps the connection.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(control.OpenURL(Url("/")), "ok");
    std::vector<LoggedRequest> pedidas = servidor.Requests();
    ASSERT_EQ(pedidas.size(), 3u);
    // The same client port on every request shows one connection carried them all.
    EXPECT_EQ(pedidas[1].remotePort, pedidas[0].remotePort) << "a new connection for each request";
    EXPECT_EQ(pedidas[2].remotePort, pedidas[0].remotePort);

    std::atomic<bool> fin{false};
    std::thread cancela([&] {
        while (servidor.Count("/lento") == 0 && !fin) std::this_thread::yield();
        control.Cancel();
    });
    // The cancel ends the request as aborted, before the 3000 ms time-out.
    EXPECT_EQ(FallaCon([&] { control.OpenURL(Url("/lento")); }), inet::ErrAborted);
    fin = true;
    cancela.join();
    // After a cancel the next request succeeds.
    EXPECT_EQ(control.OpenURL(Url("/")), "ok");

    QTimer quita;
    QObject::connect(&quita, &QTimer::timeout, [&] {
        // Once the second slow request is logged, the quit is asked for while the request waits.
        if (servidor.Count("/lento") == 2) QCoreApplication::exit(0);
    });
    quita.start(20);
    EXPECT_EQ(FallaCon([&] { control.OpenURL(Url("/lento")); }), inet::ErrAborted);
    quita.stop();
    // The application's loop runs once, which is what a quit ends, and leaves it ready.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    // After the quit the next request still succeeds.
    EXPECT_EQ(control.OpenURL(Url("/")), "ok");
    EXPECT_FALSE(control.StillExecuting());
}
