// The command link's layer: frames, the user's folder, the peer check, serving several
// conversations one frame at a time, pauses, live and stale sockets. The client runs on
// a thread of its own while the test's event loop serves.
#include "platform/dde.h"
#include "platform/fin_pruebas.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using testsupport::EnvVar;
using R = dde::Cliente::Resultado;

int Modo(const QString& ruta) {
    struct stat st {};
    return ::lstat(QFile::encodeName(ruta).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Runs f on a thread of its own while this thread's event loop serves; f's result.
template <typename F>
auto EnOtroHilo(F f) {
    std::optional<decltype(f())> r;
    std::atomic<bool> hecho = false;
    std::thread hilo([&] {
        r = f();
        hecho = true;
    });
    while (!hecho) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    hilo.join();
    return *r;
}

void Procesa(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(DdeTramas, AFrameCarriesAnyTextWholeAndTheLengthIsBounded) {
    for (const QString& texto : {QString(), QStringLiteral("EA4XYZ"), QStringLiteral("C/ Olmo 14\r\n28012 Madrid"),
                                 QStringLiteral("José María Ñ € 日本 \U0001F4E1"), QString(dde::TramaMaxima - 1, 'x')}) {
        QByteArray buffer = dde::trama::Codifica(dde::trama::Datos, texto) + "rest";
        char tipo = 0;
        QByteArray cuerpo;
        ASSERT_EQ(dde::trama::Extrae(buffer, tipo, cuerpo), dde::trama::Lectura::Lista);
        QString leido;
        EXPECT_TRUE(dde::trama::Texto(cuerpo, leido));
        EXPECT_EQ(tipo, dde::trama::Datos);
        EXPECT_EQ(leido, texto);
        EXPECT_EQ(buffer, "rest");
    }

    struct Caso {
        QByteArray bytes;
        dde::trama::Lectura lectura;
    };
    const Caso casos[] = {
        {QByteArray("\0\0", 2), dde::trama::Lectura::Incompleta},
        {QByteArray("\0\0\0\4Dab", 7), dde::trama::Lectura::Incompleta},
        {QByteArray("\0\0\0\0", 4), dde::trama::Lectura::Invalida},
        {QByteArray("\0\1\0\1", 4), dde::trama::Lectura::Invalida},   // 64 KiB + 1
        {QByteArray("\xff\xff\xff\xff", 4), dde::trama::Lectura::Invalida},
        {QByteArray("\0\1\0\0", 4), dde::trama::Lectura::Incompleta},  // 64 KiB: waits for its bytes
    };
    for (const Caso& c : casos) {
        QByteArray b = c.bytes;
        char tipo = 0;
        QByteArray cuerpo;
        EXPECT_EQ(dde::trama::Extrae(b, tipo, cuerpo), c.lectura) << c.bytes.toHex().toStdString();
    }

    QString texto;
    EXPECT_FALSE(dde::trama::Texto("\xc3\x28", texto));
}

// A helper or a client gone early must not end the test program that still writes to it:
// the write fails, and the program goes on.
TEST(SinSigpipe, AWriteToAPipeOrSocketWhoseReaderHasGoneFailsAndTheProgramGoesOn) {
    int tubo[2];
    ASSERT_EQ(::pipe(tubo), 0);
    int par[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, par), 0);
    ::close(tubo[0]);
    ::close(par[1]);
    for (int fd : {tubo[1], par[0]}) {
        errno = 0;
        EXPECT_EQ(::write(fd, "x", 1), -1);
        EXPECT_EQ(errno, EPIPE);
        ::close(fd);
    }
}

class DdeCarpeta : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    QString run = dir.path() + "/run";
    void SetUp() override { ASSERT_EQ(::mkdir(QFile::encodeName(run).constData(), 0700), 0); }
};

TEST_F(DdeCarpeta, TheLinksFolderIsMadeForTheUserAloneInTheRuntimeFolder) {
    EnvVar xdg("XDG_RUNTIME_DIR", run.toUtf8());
    EXPECT_EQ(dde::CarpetaEnlaces(false), QString()) << "not made when not asked to";
    EXPECT_EQ(dde::CarpetaEnlaces(true), run + "/dde");
    EXPECT_EQ(Modo(run + "/dde"), 0700);
    EXPECT_EQ(dde::CarpetaEnlaces(false), run + "/dde");
}

TEST_F(DdeCarpeta, WithoutARuntimeFolderOfItsOwnTheLinksGoToTheUsersOwnTemporaryFolder) {
    EnvVar cache("XDG_CACHE_HOME", dir.path().toUtf8());
    const QString esperada = dir.path() + "/doruna/dde";
    {
        EnvVar xdg("XDG_RUNTIME_DIR", std::nullopt);
        EXPECT_EQ(dde::CarpetaEnlaces(true), esperada);
        EXPECT_EQ(Modo(esperada), 0700);
    }
    // A runtime folder that others may write into could have the link swapped.
    ::chmod(QFile::encodeName(run).constData(), 0777);
    EnvVar xdg("XDG_RUNTIME_DIR", run.toUtf8());
    EXPECT_EQ(dde::CarpetaEnlaces(true), esperada);
    EXPECT_FALSE(QFileInfo::exists(run + "/dde"));
}

TEST_F(DdeCarpeta, ALinksFolderOthersCanEnterOrThatIsALinkIsRefused) {
    EnvVar xdg("XDG_RUNTIME_DIR", run.toUtf8());
    const QByteArray dde = QFile::encodeName(run + "/dde");
    QString error;

    ASSERT_EQ(::mkdir(dde.constData(), 0755), 0);
    ::chmod(dde.constData(), 0755);
    EXPECT_EQ(dde::CarpetaEnlaces(true, &error), QString());
    EXPECT_TRUE(error.contains("0700")) << error.toStdString();
    ::rmdir(dde.constData());

    // A link, even to a folder of the user's alone: it could be turned elsewhere.
    const QByteArray otra = QFile::encodeName(dir.path() + "/otra");
    ASSERT_EQ(::mkdir(otra.constData(), 0700), 0);
    ASSERT_EQ(::symlink(otra.constData(), dde.constData()), 0);
    EXPECT_EQ(dde::CarpetaEnlaces(true, &error), QString());
    EXPECT_TRUE(error.contains("0700")) << error.toStdString();
}

// A server of test handlers on a runtime folder of the test's own.
class DdeServidor : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::unique_ptr<EnvVar> xdg;
    std::vector<QString> registro;  // what the handlers saw, in order
    QStringList avisos;
    std::map<QString, QString> items{{"TBNombre", "José María"}, {"TBDireccion", "C/ Olmo 14\r\n28012 Madrid"},
                                     {"Vacio", ""}, {"Enorme", QString(dde::TramaMaxima, 'x')}};
    std::function<void()> alBuscar;  // what "(BUSCAR)" does meanwhile

    void SetUp() override {
        const QString run = dir.path() + "/run";
        ASSERT_EQ(::mkdir(QFile::encodeName(run).constData(), 0700), 0);
        xdg = std::make_unique<EnvVar>("XDG_RUNTIME_DIR", run.toUtf8());
    }
    void TearDown() override { fin::Olvida(); }

    std::unique_ptr<dde::Servidor> Servidor(const QString& servicio = "Prueba") {
        dde::Servidor::Manejadores m;
        m.Poke = [this](const QString& item, const QString& valor) {
            registro.push_back("poke " + item + "=" + valor);
            return item == "TBIndicativo";
        };
        m.Request = [this](const QString& item) -> std::optional<QString> {
            registro.push_back("request " + item);
            auto it = items.find(item);
            if (it == items.end()) return std::nullopt;
            return it->second;
        };
        m.Execute = [this](const QString& comando) {
            registro.push_back("execute " + comando);
            if (comando == "(BUSCAR)" && alBuscar) alBuscar();
            if (comando == "(EXIT)") return dde::Servidor::Respuesta::Ninguna;
            return comando.startsWith("(") ? dde::Servidor::Respuesta::Acepta : dde::Servidor::Respuesta::Rechaza;
        };
        m.Aviso = [this](const QString& aviso) { avisos << aviso; };
        auto s = std::make_unique<dde::Servidor>(servicio, "TPrueba", m);
        QString motivo;
        EXPECT_EQ(s->Inicia(&motivo), dde::Servidor::Inicio::Sirviendo) << motivo.toStdString();
        return s;
    }

    // One conversation on a thread of its own: the answers as "A text", "N", "T", "S", "R".
    static QStringList Conversacion(const std::function<void(dde::Cliente&, QStringList&)>& pasos,
                                    const QString& servicio = "Prueba", const QString& topico = "TPrueba",
                                    int esperaMs = 3000) {
        return EnOtroHilo([&] {
            dde::Cliente c;
            QStringList r;
            const dde::Cliente::Respuesta inicio = c.Conecta(servicio, topico, esperaMs);
            if (inicio.resultado != R::Aceptado) return QStringList{Letra(inicio)};
            pasos(c, r);
            return r;
        });
    }
    static QString Letra(const dde::Cliente::Respuesta& r) {
        switch (r.resultado) {
        case R::Aceptado: return "A " + r.texto;
        case R::Rechazado: return "N " + r.texto;
        case R::Terminado: return "T";
        case R::SinRespuesta: return "S";
        case R::Roto: return "R " + r.texto;
        }
        return {};
    }
};

TEST_F(DdeServidor, PokesRequestsAndCommandsReachTheirHandlersAndAreAnswered) {
    auto s = Servidor();
    const QStringList r = Conversacion([](dde::Cliente& c, QStringList& r) {
        r << Letra(c.Poke("TBIndicativo", "EA4XYZ", 2000)) << Letra(c.Poke("TBNombre", "X", 2000))
          << Letra(c.Request("TBNombre", 2000)) << Letra(c.Request("TBDireccion", 2000))
          << Letra(c.Request("Vacio", 2000)) << Letra(c.Request("Nada", 2000))
          << Letra(c.Request("Enorme", 2000)) << Letra(c.Execute("(TEST)", 2000))
          << Letra(c.Execute("otro", 2000)) << Letra(c.Execute("(EXIT)", 2000));
    });
    ASSERT_EQ(r.size(), 10) << r.join(" | ").toStdString();
    EXPECT_EQ(r[0], "A ");
    EXPECT_TRUE(r[1].startsWith("N ")) << r[1].toStdString();
    EXPECT_EQ(r[2], "A José María");
    EXPECT_EQ(r[3], "A C/ Olmo 14\r\n28012 Madrid");
    EXPECT_EQ(r[4], "A ");
    EXPECT_EQ(r[5], "N refused: no item \"Nada\"");
    EXPECT_TRUE(r[6].startsWith("N ") && r[6].contains("64 KiB")) << r[6].toStdString();
    EXPECT_EQ(r[7], "A ");
    EXPECT_TRUE(r[8].startsWith("N ")) << r[8].toStdString();
    EXPECT_EQ(r[9], "T") << "the conversation ends unanswered";
    EXPECT_EQ(registro.front(), "poke TBIndicativo=EA4XYZ");
    EXPECT_EQ(registro.back(), "execute (EXIT)");
}

TEST_F(DdeServidor, AnotherTopicOrAnotherUserGetsNoConversation) {
    auto s = Servidor();
    EXPECT_EQ(Conversacion([](dde::Cliente&, QStringList&) {}, "Prueba", "TOtro"),
              QStringList{"N refused: no topic \"TOtro\""});
    EXPECT_EQ(Conversacion([](dde::Cliente&, QStringList&) {}, "Otro", "TPrueba", 100).value(0).left(2), "R ");
    if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as a second user";

    // The peer's user id as the kernel tells it is this process's, or the server refuses:
    // a second user that the folder would let through (root's file access) is refused.
    const QString salida = EnOtroHilo([&] {
        QProcess p;
        p.start(testsupport::BinDir() + "/otrousuario", {"conecta", s->Ruta(), "TPrueba", "credencial"});
        p.waitForFinished(15000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    });
    EXPECT_EQ(salida, "N refused: this link serves its own user only");
    EXPECT_TRUE(registro.empty());
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_EQ(avisos[0], "DDE: refused a connection of user id 65534");
}

// Someone else serving at the user's link name, as another user could once they had the
// socket bound there: the client holds no conversation with them.
TEST_F(DdeServidor, AClientRefusesALinkServedByAnotherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to serve as a second user";
    const QString ruta = dde::CarpetaEnlaces(true) + "/prueba";
    QProcess otro;
    otro.start(testsupport::BinDir() + "/otrousuario", {"sirve", ruta});
    ASSERT_TRUE(otro.waitForReadyRead(15000));
    ASSERT_EQ(otro.readLine().trimmed(), "listening");
    const QStringList r = Conversacion([](dde::Cliente& c, QStringList& r) { r << Letra(c.Execute("(TEST)", 2000)); });
    EXPECT_EQ(r, QStringList{"R the link Prueba belongs to another user"});
    otro.kill();
    otro.waitForFinished();
}

// The socket address of a link's path.
sockaddr_un DireccionDe(const QString& ruta) {
    sockaddr_un dir {};
    dir.sun_family = AF_UNIX;
    const QByteArray r = QFile::encodeName(ruta);
    std::memcpy(dir.sun_path, r.constData(), size_t(r.size()));
    return dir;
}

// A plain socket connected to the link, or one that failed to connect (-1 after close).
int ConectaCrudo(const QString& ruta) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un dir = DireccionDe(ruta);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&dir), sizeof dir) == 0) return fd;
    ::close(fd);
    return -1;
}

// Raw bytes on the socket, then what comes back until the server closes or `hasta` bytes
// have come.
QByteArray Crudo(const QString& ruta, const QByteArray& bytes, int hasta = 1 << 30) {
    return EnOtroHilo([&] {
        QByteArray leido;
        if (const int fd = ConectaCrudo(ruta); fd >= 0) {
            ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
            timeval espera{3, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
            char b[4096];
            for (ssize_t n; leido.size() < hasta && (n = ::recv(fd, b, sizeof b, 0)) > 0;) leido.append(b, int(n));
            ::close(fd);
        }
        return leido;
    });
}

TEST_F(DdeServidor, AFrameOver64KiBOrNotUtf8IsRefused) {
    auto s = Servidor();
    const QByteArray inicio = dde::trama::Codifica(dde::trama::Inicio, "TPrueba");
    const QByteArray acepta = dde::trama::Codifica(dde::trama::Acepta, {});

    // The largest frame is served.
    const QString valor(dde::TramaMaxima - 1 - int(strlen("TBIndicativo")) - 1, 'x');
    const QByteArray mayor = dde::trama::CodificaPoke("TBIndicativo", valor);
    ASSERT_EQ(mayor.size(), dde::TramaMaxima + 4);
    EXPECT_EQ(Crudo(s->Ruta(), inicio + mayor, 2 * acepta.size()), acepta + acepta);
    EXPECT_EQ(registro.back(), "poke TBIndicativo=" + valor);

    // One byte more: refused, and nothing after it is read.
    registro.clear();
    QByteArray excesiva = QByteArray("\0\1\0\1P", 5) + QByteArray(dde::TramaMaxima, 'x');
    const QByteArray r = Crudo(s->Ruta(), inicio + excesiva + dde::trama::Codifica(dde::trama::Execute, "(TEST)"));
    EXPECT_EQ(r, acepta + dde::trama::Codifica(dde::trama::Rechaza, "refused: a frame of no length or over 64 KiB"));
    EXPECT_TRUE(registro.empty());

    const QByteArray malo = QByteArray("\0\0\0\3E\xc3\x28", 7);
    const QByteArray noUtf8 = dde::trama::Codifica(dde::trama::Rechaza, "refused: the text is not UTF-8");
    EXPECT_EQ(Crudo(s->Ruta(), inicio + malo + dde::trama::Codifica(dde::trama::Execute, "(TEST)"),
                    2 * acepta.size() + noUtf8.size()),
              acepta + noUtf8 + acepta);
    EXPECT_EQ(registro, std::vector<QString>{"execute (TEST)"}) << "the conversation goes on";
}

// A command whose handler ends the program, as the program's "(EXIT)" does: neither it
// nor anything after it, on that conversation or a new one, is answered or served.
TEST_F(DdeServidor, OnceAHandlerEndsTheProgramNothingMoreIsServed) {
    auto s = Servidor();
    alBuscar = [] { fin::Guarda([] { fin::Termina(0, "Prueba"); }); };
    const QByteArray inicio = dde::trama::Codifica(dde::trama::Inicio, "TPrueba");
    EXPECT_EQ(Crudo(s->Ruta(), inicio + dde::trama::Codifica(dde::trama::Execute, "(BUSCAR)") +
                                   dde::trama::CodificaPoke("TBIndicativo", "EA4XYZ") +
                                   dde::trama::Codifica(dde::trama::Execute, "(TEST)")),
              dde::trama::Codifica(dde::trama::Acepta, {}));
    // A client that comes later finds its conversation closed, as the ending process
    // closes it, and is not left waiting.
    EXPECT_EQ(Conversacion([](dde::Cliente& c, QStringList& r) { r << Letra(c.Execute("(TEST)", 2000)); }),
              QStringList{"T"});
    EXPECT_EQ(registro, std::vector<QString>{"execute (BUSCAR)"});
}

// Each 5-byte frame is answered by a refusal eight times its size; a client that never
// reads must not make the server hold them all.
TEST_F(DdeServidor, AConversationThatLeavesItsAnswersUnreadIsClosed) {
    auto s = Servidor();
    const QByteArray inicio = dde::trama::Codifica(dde::trama::Inicio, "TPrueba");
    QByteArray invalidas;
    for (int i = 0; i < 1000; ++i) invalidas += QByteArray("\0\0\0\1X", 5);
    std::atomic<bool> fin = false;
    std::atomic<long long> enviado = 0;
    std::thread cliente([&] {
        if (const int fd = ConectaCrudo(s->Ruta()); fd >= 0) {
            ::send(fd, inicio.constData(), size_t(inicio.size()), MSG_NOSIGNAL);
            // 8 MiB of answers at most: far past any bound, and the test still ends.
            while (!fin && enviado < (1 << 20) &&
                   ::send(fd, invalidas.constData(), size_t(invalidas.size()), MSG_NOSIGNAL) > 0)
                enviado += invalidas.size();
            ::close(fd);
        }
        fin = true;
    });
    const bool cerrada = testsupport::WaitUntil(
        [&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            return avisos.size() > 0;
        },
        20000);
    fin = true;
    cliente.join();
    ASSERT_TRUE(cerrada) << "sent " << enviado << " bytes";
    EXPECT_EQ(avisos, QStringList{"DDE: over 1 MiB of answers left unread, conversation closed"});
    EXPECT_LT(enviado, 1 << 20) << "the client was cut off before the end";

    // The next conversation is served.
    EXPECT_EQ(Conversacion([](dde::Cliente& c, QStringList& r) { r << Letra(c.Execute("(TEST)", 2000)); }),
              QStringList{"A "});
}

TEST_F(DdeServidor, WhilePausedRequestsAreAnsweredAtOnceAndPokesAndCommandsWaitTheirTurnInOrder) {
    auto s = Servidor();
    s->Pausa();
    // a: a command, then a request behind it in its own conversation; b: a poke that
    // comes after a's command; c: requests only.
    std::atomic<int> hechos = 0;
    std::atomic<bool> aAbierta = false;
    QStringList ra, rb, rc;
    std::thread a([&] {
        dde::Cliente c;
        ra << Letra(c.Conecta("Prueba", "TPrueba", 5000));
        aAbierta = true;
        ra << Letra(c.Execute("(TEST)", 5000)) << Letra(c.Request("TBNombre", 5000));
        ++hechos;
    });
    EXPECT_TRUE(testsupport::WaitUntil([&] { return bool(aAbierta); }, 5000)) << "the topic is answered at once";
    Procesa(100);
    std::thread b([&] {
        dde::Cliente c;
        rb << Letra(c.Conecta("Prueba", "TPrueba", 5000)) << Letra(c.Poke("TBIndicativo", "EA4XYZ", 5000));
        ++hechos;
    });
    Procesa(100);
    rc = Conversacion([](dde::Cliente& c, QStringList& r) {
        r << Letra(c.Request("TBNombre", 2000)) << Letra(c.Request("Nada", 2000));
    });
    EXPECT_EQ(rc, (QStringList{"A José María", "N refused: no item \"Nada\""})) << "answered while paused";
    EXPECT_EQ(hechos, 0);
    EXPECT_EQ(registro, (std::vector<QString>{"request TBNombre", "request Nada"}));

    // d pokes as the pause ends, before the waiting ones have run: it comes after them.
    std::atomic<bool> dAbierta = false, dEnvia = false;
    QStringList rd;
    std::thread d([&] {
        dde::Cliente c;
        rd << Letra(c.Conecta("Prueba", "TPrueba", 5000));
        dAbierta = true;
        while (!dEnvia) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        rd << Letra(c.Poke("TBIndicativo", "W3RTL", 5000));
        ++hechos;
    });
    EXPECT_TRUE(testsupport::WaitUntil([&] { return bool(dAbierta); }, 5000));
    s->Reanuda();
    dEnvia = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return hechos == 3; }, 10000));
    a.join();
    b.join();
    d.join();
    EXPECT_EQ(ra, (QStringList{"A ", "A ", "A José María"}));
    EXPECT_EQ(rb, (QStringList{"A ", "A "}));
    EXPECT_EQ(rd, (QStringList{"A ", "A "}));
    // a's request, sent once its command was answered, may come before or after d's poke.
    QStringList ordenes;
    for (const QString& r : registro)
        if (!r.startsWith("request")) ordenes << r;
    EXPECT_EQ(ordenes, (QStringList{"execute (TEST)", "poke TBIndicativo=EA4XYZ", "poke TBIndicativo=W3RTL"}));
    EXPECT_EQ(registro.size(), 6u);
}

// A client that sends its frames without waiting for the answers: its second poke is read
// only once its command has run, and so comes after the poke another client sent meanwhile.
TEST_F(DdeServidor, APokeReadWhenTheServerHasJustBecomeFreeWaitsBehindThoseThatWaited) {
    auto s = Servidor();
    s->Pausa();
    std::atomic<int> hechos = 0;
    const QByteArray frames = dde::trama::Codifica(dde::trama::Inicio, "TPrueba") +
                              dde::trama::Codifica(dde::trama::Execute, "(TEST)") +
                              dde::trama::CodificaPoke("TBIndicativo", "A2");
    QByteArray respuestas;
    std::thread a([&] {
        if (const int fd = ConectaCrudo(s->Ruta()); fd >= 0) {
            ::send(fd, frames.constData(), size_t(frames.size()), MSG_NOSIGNAL);
            timeval espera{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
            char b[64];
            for (ssize_t n; respuestas.size() < 15 && (n = ::recv(fd, b, sizeof b, 0)) > 0;) respuestas.append(b, int(n));
            ::close(fd);
        }
        ++hechos;
    });
    Procesa(200);
    QStringList rb;
    std::thread b([&] {
        dde::Cliente c;
        rb << Letra(c.Conecta("Prueba", "TPrueba", 5000)) << Letra(c.Poke("TBIndicativo", "B1", 5000));
        ++hechos;
    });
    Procesa(200);
    s->Reanuda();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return hechos == 2; }, 10000));
    a.join();
    b.join();
    EXPECT_EQ(respuestas, dde::trama::Codifica(dde::trama::Acepta, {}).repeated(3));
    EXPECT_EQ(rb, (QStringList{"A ", "A "}));
    EXPECT_EQ(registro, (std::vector<QString>{"execute (TEST)", "poke TBIndicativo=B1", "poke TBIndicativo=A2"}));
}

// A handler that runs a nested event loop, as a lookup's message box does: the link goes
// on reading in it, answers requests and keeps pokes and commands for afterwards.
TEST_F(DdeServidor, InsideAHandlerRequestsAreAnsweredAndPokesAndCommandsRunAfterwardsInOrder) {
    auto s = Servidor();
    QStringList ra, rb, rc, rd;
    std::atomic<bool> bHecho = false, cAbierta = false;
    std::atomic<int> hechos = 0;
    std::thread b, c, d;
    alBuscar = [&] {
        c = std::thread([&] {
            dde::Cliente k;
            rc << Letra(k.Conecta("Prueba", "TPrueba", 5000));
            cAbierta = true;
            rc << Letra(k.Poke("TBIndicativo", "W3RTL", 5000));
            ++hechos;
        });
        EXPECT_TRUE(testsupport::WaitUntil([&] { return bool(cAbierta); }, 5000));
        Procesa(100);
        d = std::thread([&] {
            dde::Cliente k;
            rd << Letra(k.Conecta("Prueba", "TPrueba", 5000)) << Letra(k.Execute("(TEST)", 5000));
            ++hechos;
        });
        b = std::thread([&] {
            dde::Cliente k;
            rb << Letra(k.Conecta("Prueba", "TPrueba", 5000)) << Letra(k.Request("TBNombre", 5000));
            bHecho = true;
        });
        testsupport::WaitUntil([&] { return bool(bHecho); }, 5000);
        Procesa(100);
        registro.push_back("end (BUSCAR)");
    };
    ra = Conversacion([](dde::Cliente& k, QStringList& r) { r << Letra(k.Execute("(BUSCAR)", 10000)); });
    EXPECT_TRUE(testsupport::WaitUntil([&] { return hechos == 2; }, 10000));
    b.join();
    c.join();
    d.join();
    EXPECT_EQ(ra, QStringList{"A "});
    EXPECT_EQ(rb, (QStringList{"A ", "A José María"}));
    EXPECT_EQ(rc, (QStringList{"A ", "A "}));
    EXPECT_EQ(rd, (QStringList{"A ", "A "}));
    EXPECT_EQ(registro, (std::vector<QString>{"execute (BUSCAR)", "request TBNombre", "end (BUSCAR)",
                                              "poke TBIndicativo=W3RTL", "execute (TEST)"}));
}

TEST_F(DdeServidor, ServiceAndTopicMatchWhateverTheirCase) {
    auto s = Servidor();
    for (const auto& [servicio, topico] : {std::pair{"prueba", "tprueba"}, std::pair{"PRUEBA", "TPRUEBA"},
                                           std::pair{"pRuEbA", "TPrueba"}}) {
        EXPECT_EQ(Conversacion([](dde::Cliente& c, QStringList& r) { r << Letra(c.Request("TBNombre", 2000)); },
                               servicio, topico),
                  QStringList{"A José María"})
            << servicio << " " << topico;
    }
    // One service whatever its case: a second server of another case finds the name in use.
    dde::Servidor otro("PRUEBA", "TPrueba", {});
    EXPECT_EQ(otro.Inicia(), dde::Servidor::Inicio::EnUso);
}

TEST_F(DdeServidor, SeveralClientsAreEachServedInTheirOwnOrder) {
    auto s = Servidor();
    constexpr int kClientes = 4, kOrdenes = 25;
    std::vector<QStringList> respuestas(kClientes);
    std::atomic<int> hechos = 0;
    std::vector<std::thread> hilos;
    for (int i = 0; i < kClientes; ++i)
        hilos.emplace_back([&, i] {
            dde::Cliente c;
            respuestas[i] << Letra(c.Conecta("Prueba", "TPrueba", 3000));
            for (int n = 0; n < kOrdenes; ++n) respuestas[i] << Letra(c.Execute(QStringLiteral("(%1-%2)").arg(i).arg(n), 3000));
            ++hechos;
        });
    while (hechos < kClientes) Procesa(5);
    for (auto& h : hilos) h.join();
    for (int i = 0; i < kClientes; ++i) {
        EXPECT_EQ(respuestas[i], QStringList(kOrdenes + 1, "A ")) << i;
        int siguiente = 0;
        for (const QString& r : registro) {
            if (r.startsWith(QStringLiteral("execute (%1-").arg(i))) {
                EXPECT_EQ(r, QStringLiteral("execute (%1-%2)").arg(i).arg(siguiente++));
            }
        }
        EXPECT_EQ(siguiente, kOrdenes);
    }
}

TEST_F(DdeServidor, ALiveNameIsLeftToItsServerAndAStaleSocketIsReplaced) {
    auto primero = Servidor();
    const QString ruta = primero->Ruta();
    dde::Servidor segundo("Prueba", "TPrueba", {});
    QString motivo;
    EXPECT_EQ(segundo.Inicia(&motivo), dde::Servidor::Inicio::EnUso);
    EXPECT_TRUE(motivo.contains(ruta)) << motivo.toStdString();
    EXPECT_EQ(Conversacion([](dde::Cliente& c, QStringList& r) { r << Letra(c.Request("TBNombre", 2000)); }),
              QStringList{"A José María"});

    primero.reset();
    EXPECT_FALSE(QFileInfo::exists(ruta)) << "a server removes its socket when it closes";

    // The socket of a program that ended without removing it: nobody listens on it.
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un dir = DireccionDe(ruta);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&dir), sizeof dir), 0);
        ::close(fd);
    }
    auto tercero = Servidor();
    EXPECT_TRUE(tercero->Sirviendo());
    EXPECT_EQ(Conversacion([](dde::Cliente& c, QStringList& r) { r << Letra(c.Execute("(TEST)", 2000)); }),
              QStringList{"A "});
    tercero.reset();

    // Whatever else stands at the name is not ours to remove.
    testsupport::WriteFile(ruta, "datos");
    dde::Servidor cuarto("Prueba", "TPrueba", {});
    EXPECT_EQ(cuarto.Inicia(&motivo), dde::Servidor::Inicio::Fallo);
    EXPECT_EQ(testsupport::ReadFile(ruta), "datos");
}

TEST_F(DdeServidor, AClientWaitsBoundedlyForAServerThatIsNotThere) {
    QElapsedTimer reloj;
    reloj.start();
    const QStringList r = Conversacion([](dde::Cliente&, QStringList&) {}, "Prueba", "TPrueba", 300);
    ASSERT_EQ(r.size(), 1);
    EXPECT_TRUE(r[0].startsWith("R ")) << r[0].toStdString();
    EXPECT_GE(reloj.elapsed(), 290);
    EXPECT_LT(reloj.elapsed(), 5000);
}

}  // namespace
