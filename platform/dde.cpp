/*
 * Links programs of one user through a Unix socket named after a service inside a private folder.
 * Servidor listens there and Cliente connects; both exchange length-prefixed frames built and
 * parsed by trama. A conversation must first name its topic in an Inicio frame. After that, Poke
 * and Execute frames run their handlers one at a time in arrival order, while Request frames are
 * answered at once, even from a handler's nested event loop. Servidor keeps its conversations, a
 * read queue cola_ and a turn queue espera_, and deletes finished conversations only when Atiende
 * is not nested. Both ends refuse a peer of another user, and live socket files are also removed
 * by an atexit handler.
 */
#include "platform/dde.h"

#include "platform/fin.h"
#include "platform/paths.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace dde {

namespace {

using Reloj = std::chrono::steady_clock;

QString Errno(int numero) { return QString::fromLocal8Bit(std::strerror(numero)); }

// Where the folder of the links is, whether it exists or not; empty with a reason when
// the user has no folder of their own.
QString RutaCarpeta(QString* error) {
    const QString propia = paths::TempPath();
    if (propia.isEmpty()) {
        if (error) *error = "there is no folder of the user's own for the link";
        return {};
    }
    return propia + "dde";
}

enum class EstadoCarpeta { Propia, Falta, Ajena };

// lstat tells a missing folder (ENOENT) apart from one that exists but is not the user's alone.
// The client keeps retrying on the first case and gives up on the second.
EstadoCarpeta CompruebaCarpeta(const QString& ruta, QString* error) {
    if (paths::SoloDelUsuario(ruta)) return EstadoCarpeta::Propia;
    struct stat st {};
    const bool falta = ::lstat(QFile::encodeName(ruta).constData(), &st) != 0 && errno == ENOENT;
    if (error)
        *error = falta ? "there is no link folder " + ruta
                       : "the link folder " + ruta + " is not a folder of the user's alone (mode 0700)";
    return falta ? EstadoCarpeta::Falta : EstadoCarpeta::Ajena;
}

// Names match whatever their case, as the old link's did: one socket for a service.
QString NombreSocket(const QString& servicio) { return servicio.toLower(); }

// Direccion copies the path into a zeroed sockaddr_un, so the path must be strictly shorter than
// sun_path to leave a terminating zero.
bool CabeEnSockaddr(const QByteArray& ruta) { return ruta.size() < int(sizeof(sockaddr_un::sun_path)); }

sockaddr_un Direccion(const QByteArray& ruta) {
    sockaddr_un dir {};
    dir.sun_family = AF_UNIX;
    std::memcpy(dir.sun_path, ruta.constData(), size_t(ruta.size()));
    return dir;
}

// Connects a new socket to ruta; the socket, or -1 with errno set.
int ConectaA(const QByteArray& ruta, bool bloqueante) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (bloqueante ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0) return -1;
    const sockaddr_un dir = Direccion(ruta);
    // On a non-blocking socket, EINPROGRESS and EAGAIN count as a connection under way. errno is
    // restored after close so that the caller sees the error from connect.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&dir), sizeof dir) != 0 && errno != EINPROGRESS &&
        errno != EAGAIN) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

// SO_PEERCRED gives the credentials of the peer process. The function returns false when the
// kernel does not provide them.
bool UsuarioDelOtroLado(int fd, uid_t& uid) {
    ucred cred {};
    socklen_t largo = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &largo) != 0) return false;
    uid = cred.uid;
    return true;
}

// Sockets of live servers, removed when the process exits as well: a program may end by
// exit(), which runs no destructor of the window that owns the server.
struct SocketVivo {
    std::string ruta;
    // The device and inode identify the socket file this process made. A later socket at the same
    // path, made by another process, is then left alone.
    dev_t dev;
    ino_t ino;
};

std::mutex& MutexVivos() {
    static std::mutex m;
    return m;
}
std::vector<SocketVivo>& Vivos() {
    static std::vector<SocketVivo> v;
    return v;
}

// Removes the socket only while it is still the one this process made.
void QuitaSocket(const SocketVivo& s) {
    struct stat st {};
    if (::lstat(s.ruta.c_str(), &st) == 0 && st.st_dev == s.dev && st.st_ino == s.ino) ::unlink(s.ruta.c_str());
}

void QuitaVivosAlSalir() {
    std::lock_guard<std::mutex> l(MutexVivos());
    for (const SocketVivo& s : Vivos()) QuitaSocket(s);
    Vivos().clear();
}

void RegistraVivo(const QByteArray& ruta) {
    struct stat st {};
    // A socket that cannot be stat-ed is not registered, so neither QuitaVivo nor the exit handler
    // will remove it.
    if (::lstat(ruta.constData(), &st) != 0) return;
    std::lock_guard<std::mutex> l(MutexVivos());
    // The list is made before the handler is registered, so it outlives the handler's run.
    std::vector<SocketVivo>& vivos = Vivos();
    // If atexit fails, the result is ignored, and sockets are then removed only through QuitaVivo.
    static const bool registrado = [] { return std::atexit(QuitaVivosAlSalir) == 0; }();
    (void)registrado;
    vivos.push_back({ruta.toStdString(), st.st_dev, st.st_ino});
}

// Removes only the first entry with that path, and its unlink still checks the device and inode.
void QuitaVivo(const QByteArray& ruta) {
    std::lock_guard<std::mutex> l(MutexVivos());
    auto& v = Vivos();
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (it->ruta == ruta.toStdString()) {
            QuitaSocket(*it);
            v.erase(it);
            return;
        }
    }
}

}  // namespace

QString CarpetaEnlaces(bool crear, QString* error) {
    const QString ruta = RutaCarpeta(error);
    if (ruta.isEmpty()) return {};
    // EEXIST is accepted because CompruebaCarpeta then checks that the existing folder belongs to
    // the user alone. A umask can only narrow 0700.
    if (crear && ::mkdir(QFile::encodeName(ruta).constData(), 0700) != 0 && errno != EEXIST) {
        if (error) *error = "the link folder " + ruta + " cannot be made: " + Errno(errno);
        return {};
    }
    return CompruebaCarpeta(ruta, error) == EstadoCarpeta::Propia ? ruta : QString();
}

bool MismoNombre(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Keeps the name one path component and never "." or "..". For example, "Editor_1.x" passes, while
// ".x", "a/b" and a 65-character name fail.
bool NombreServicioValido(const QString& servicio) {
    if (servicio.isEmpty() || servicio.size() > 64 || servicio.startsWith('.')) return false;
    return std::all_of(servicio.begin(), servicio.end(), [](QChar c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.';
    });
}

// ---- Frames --------------------------------------------------------------------------

namespace trama {

namespace {

// Layout: a four-byte big-endian length n that counts the type byte, then the type, then n-1 body
// bytes. For example, type t with body "ab" gives 00 00 00 03 t a b. Truncating the body keeps n
// at TramaMaxima at most.
QByteArray Empaqueta(char tipo, QByteArray cuerpo) {
    if (cuerpo.size() > TramaMaxima - 1) cuerpo.truncate(TramaMaxima - 1);
    const quint32 n = quint32(cuerpo.size() + 1);
    QByteArray t;
    t.reserve(int(n) + 4);
    t.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    t.append(tipo).append(cuerpo);
    return t;
}

}  // namespace

QByteArray Codifica(char tipo, const QString& texto) { return Empaqueta(tipo, texto.toUtf8()); }

QByteArray CodificaPoke(const QString& item, const QString& valor) {
    // The server splits the body at the first NUL, so an item cannot contain one but a value can.
    return Empaqueta(Poke, item.toUtf8() + '\0' + valor.toUtf8());
}

// Takes one whole frame off the front of buffer. Incompleta leaves buffer untouched until more
// bytes arrive. Invalida also leaves it untouched, so the caller must close the conversation.
// Example: 00 00 00 03 t a b followed by more bytes gives n 3, needs 7 bytes, yields tipo t and
// cuerpo "ab", and removes those 7 bytes.
Lectura Extrae(QByteArray& buffer, char& tipo, QByteArray& cuerpo) {
    if (buffer.size() < 4) return Lectura::Incompleta;
    const auto* b = reinterpret_cast<const unsigned char*>(buffer.constData());
    const quint32 n = quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
    if (n == 0 || n > quint32(TramaMaxima)) return Lectura::Invalida;
    if (quint32(buffer.size()) < n + 4) return Lectura::Incompleta;
    tipo = buffer.at(4);
    cuerpo = buffer.mid(5, int(n) - 1);
    buffer.remove(0, int(n) + 4);
    return Lectura::Lista;
}

bool Texto(const QByteArray& cuerpo, QString& texto) {
    // Stateless, so each body is decoded on its own. On an invalid sequence hasError is true, and
    // callers discard the text.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    texto = utf8(cuerpo);
    return !utf8.hasError();
}

}  // namespace trama

// ---- Server --------------------------------------------------------------------------

struct Servidor::Conversacion {
    // QPointer turns null once Qt deletes the socket; Busca, Responde and Sirve check for that.
    QPointer<QLocalSocket> socket;
    // Bytes read that do not yet make a whole frame.
    QByteArray buffer;
    bool abierta = false;  // its topic was accepted
    // No more frames are served, but the object stays until the outermost Atiende erases it.
    bool cerrada = false;
    bool enCurso = false;  // being served further up the stack
    // A poke or a command taken off the stream that waits for its turn; nothing more of
    // the conversation is read until it has run.
    std::optional<std::pair<char, QByteArray>> retenida;
};

Servidor::Servidor(QString servicio, QString topico, Manejadores manejadores, QObject* parent)
    : QObject(parent), servicio_(std::move(servicio)), topico_(std::move(topico)),
      manejadores_(std::move(manejadores)) {}

// CierraTodas runs first so that no handler runs during teardown. QuitaVivo then unlinks the
// socket and drops it from the exit list.
Servidor::~Servidor() {
    CierraTodas();
    if (servidor_) {
        servidor_->close();
        QuitaVivo(QFile::encodeName(ruta_));
    }
}

Servidor::Inicio Servidor::Inicia(QString* motivo) {
    auto falla = [motivo](Inicio r, const QString& texto) {
        if (motivo) *motivo = texto;
        return r;
    };
    // A second call returns Sirviendo without making another socket.
    if (servidor_) return Inicio::Sirviendo;
    if (!NombreServicioValido(servicio_)) return falla(Inicio::Fallo, "not a service name: \"" + servicio_ + "\"");
    QString error;
    const QString carpeta = CarpetaEnlaces(true, &error);
    if (carpeta.isEmpty()) return falla(Inicio::Fallo, error);
    ruta_ = carpeta + "/" + NombreSocket(servicio_);
    const QByteArray ruta = QFile::encodeName(ruta_);
    if (!CabeEnSockaddr(ruta)) return falla(Inicio::Fallo, "the link's name is too long for a socket: " + ruta_);

    struct stat st {};
    if (::lstat(ruta.constData(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return falla(Inicio::Fallo, ruta_ + " is there and is not a socket");
        // A connect that succeeds, or is under way, means a listener exists. ECONNREFUSED or
        // ENOENT means a socket left behind by a program that ended.
        const int fd = ConectaA(ruta, false);
        if (fd >= 0) {
            ::close(fd);
            return falla(Inicio::EnUso, "another program answers on " + ruta_);
        }
        if (errno != ECONNREFUSED && errno != ENOENT)
            return falla(Inicio::Fallo, "cannot tell whether " + ruta_ + " is in use: " + Errno(errno));
        // Nobody answers: the socket of a program that ended without removing it.
        ::unlink(ruta.constData());
    }

    auto servidor = std::make_unique<QLocalServer>();
    // Qt adds no access restriction of its own; access rests on the 0700 folder and the peer check
    // in NuevaConexion.
    servidor->setSocketOptions(QLocalServer::NoOptions);
    if (!servidor->listen(ruta_)) return falla(Inicio::Fallo, "cannot listen on " + ruta_ + ": " + servidor->errorString());
    servidor_ = std::move(servidor);
    // Registered after listen so that the socket file exists for lstat.
    RegistraVivo(ruta);
    connect(servidor_.get(), &QLocalServer::newConnection, this, &Servidor::NuevaConexion);
    return Inicio::Sirviendo;
}

bool Servidor::Sirviendo() const { return servidor_ && servidor_->isListening(); }

void Servidor::Pausa() { ++pausas_; }

// Pauses nest: each Pausa needs its own Reanuda, and only the last one, with turns waiting,
// schedules Atiende.
void Servidor::Reanuda() {
    if (pausas_ > 0 && --pausas_ == 0 && !espera_.empty())
        // Later, from the event loop: the code that paused goes on before any command runs.
        QTimer::singleShot(0, this, &Servidor::Atiende);
}

// Covers pauses and a running Poke or Execute handler. Requests are not held back by it.
bool Servidor::Ocupado() const { return pausas_ > 0 || ejecutando_ > 0; }

void Servidor::CierraTodas() {
    // Closing a conversation must not run a handler.
    cola_.clear();
    espera_.clear();
    for (auto& c : conversaciones_) {
        c->cerrada = true;
        if (!c->socket) continue;
        c->socket->disconnect(this);
        c->socket->abort();
    }
}

void Servidor::Avisa(const QString& aviso) {
    if (manejadores_.Aviso) manejadores_.Aviso(aviso);
}

void Servidor::NuevaConexion() {
    // The loop drains every pending connection, because one signal can stand for several of them.
    while (QLocalSocket* s = servidor_->nextPendingConnection()) {
        uid_t uid = 0;
        const bool conocido = UsuarioDelOtroLado(int(s->socketDescriptor()), uid);
        if (!conocido || uid != geteuid()) {
            s->write(trama::Codifica(trama::Rechaza, "refused: this link serves its own user only"));
            s->flush();
            s->disconnectFromServer();
            // A refused socket never gets a Conversacion. It is deleted once it disconnects, or at
            // once when it is already unconnected.
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            if (s->state() == QLocalSocket::UnconnectedState) s->deleteLater();
            Avisa(conocido ? QStringLiteral("DDE: refused a connection of user id %1").arg(uid)
                           : QStringLiteral("DDE: refused a connection whose user is unknown"));
            continue;
        }
        auto c = std::make_unique<Conversacion>();
        c->socket = s;
        // What a conversation sends while its command waits stays in the kernel's buffer.
        s->setReadBufferSize(2 * (TramaMaxima + 4));
        connect(s, &QLocalSocket::readyRead, this, [this, s] { Pendiente(s); });
        connect(s, &QLocalSocket::disconnected, this, [this, s] {
            for (auto& c : conversaciones_)
                if (c->socket == s) c->cerrada = true;
            Atiende();
        });
        conversaciones_.push_back(std::move(c));
        // Data may have arrived before readyRead was connected, so it is served right away.
        if (s->bytesAvailable() > 0) Pendiente(s);
    }
}

void Servidor::Pendiente(QLocalSocket* socket) {
    // A socket stands in cola_ once at most, however many readyRead signals come before it is
    // served.
    if (std::find(cola_.begin(), cola_.end(), socket) == cola_.end()) cola_.push_back(socket);
    Atiende();
}

// Null for a deleted socket or an erased conversation; callers skip it.
Servidor::Conversacion* Servidor::Busca(const QPointer<QLocalSocket>& s) {
    for (auto& c : conversaciones_)
        if (s && c->socket == s) return c.get();
    return nullptr;
}

// Re-entered from the nested event loops of handlers: what comes meanwhile is read and
// its requests answered; pokes and commands wait until no handler runs and the server is
// not paused, then run in the order they came.
void Servidor::Atiende() {
    // A handler may delete the Servidor, so after Sirve a null vivo returns without touching
    // members. profundidad_ counts nested calls.
    const QPointer<Servidor> vivo(this);
    ++profundidad_;
    for (;;) {
        if (fin::Terminado()) {
            CierraTodas();
            break;
        }
        Conversacion* c = nullptr;
        // When free, the oldest waiting turn goes first; otherwise readable sockets are served.
        // Example: while A's Execute handler runs a nested loop, B's Execute is held in espera_,
        // and C's Request is answered at once. B runs once A's handler returns.
        if (!Ocupado() && !espera_.empty()) {
            c = Busca(espera_.front());
            espera_.erase(espera_.begin());
        } else if (!cola_.empty()) {
            c = Busca(cola_.front());
            cola_.erase(cola_.begin());
            // One whose command waits is read on when its turn comes; one served further
            // up the stack reads on there.
            if (c && (c->retenida || c->enCurso)) continue;
        } else {
            break;
        }
        if (!c || c->cerrada) continue;
        Sirve(*c);
        if (!vivo) return;
    }
    // Only the outermost call erases conversations, because an inner call runs beneath a Sirve
    // that holds a reference into conversaciones_. deleteLater avoids deleting a socket that may
    // be emitting a signal.
    if (--profundidad_ > 0) return;
    // Conversations that ended go now that nothing refers to them.
    std::erase_if(conversaciones_, [](const auto& c) {
        if (!c->cerrada && c->socket) return false;
        if (c->socket) c->socket->deleteLater();
        return true;
    });
}

// Serves the conversation's frames until none is whole, one has to wait, or it closes.
void Servidor::Sirve(Conversacion& c) {
    const QPointer<Servidor> vivo(this);
    // Marks the conversation so that a nested Atiende skips it in cola_ instead of reading it
    // twice.
    c.enCurso = true;
    while (!c.cerrada && !fin::Terminado()) {
        char tipo = 0;
        QByteArray cuerpo;
        // A held frame runs as it was taken off the stream. Atiende hands it over only when the
        // server is free and the frame is first in espera_.
        if (c.retenida) {
            std::tie(tipo, cuerpo) = *c.retenida;
            c.retenida.reset();
        } else {
            if (c.socket) c.buffer += c.socket->readAll();
            const trama::Lectura l = trama::Extrae(c.buffer, tipo, cuerpo);
            if (l == trama::Lectura::Incompleta) break;
            if (l == trama::Lectura::Invalida) {
                Responde(c, trama::Rechaza, "refused: a frame of no length or over 64 KiB");
                Cierra(c, "DDE: a frame of no length or over 64 KiB, conversation closed");
                break;
            }
            // Behind those already waiting too, even when the server has just become free.
            const bool esperaTurno = c.abierta && (tipo == trama::Poke || tipo == trama::Execute);
            if (esperaTurno && (Ocupado() || !espera_.empty())) {
                c.retenida = std::make_pair(tipo, cuerpo);
                espera_.push_back(c.socket);
                break;
            }
        }
        AtiendeTrama(c, tipo, cuerpo);
        // If the Servidor was deleted, c belonged to it and must not be touched.
        if (!vivo) return;
    }
    c.enCurso = false;
}

// Serves one whole frame of the conversation.
void Servidor::AtiendeTrama(Conversacion& c, char tipo, const QByteArray& cuerpo) {
    QString texto;
    // The frame is refused but the conversation stays open, even before the topic is named.
    if (!trama::Texto(cuerpo, texto)) {
        Responde(c, trama::Rechaza, "refused: the text is not UTF-8");
        return;
    }
    if (!c.abierta) {
        // The topic must match regardless of case. Anything else before that is refused and the
        // conversation is closed without a notice.
        if (tipo == trama::Inicio && MismoNombre(texto, topico_)) {
            c.abierta = true;
            Responde(c, trama::Acepta);
            return;
        }
        Responde(c, trama::Rechaza,
                 tipo == trama::Inicio ? "refused: no topic \"" + texto + "\"" : "refused: name the topic first");
        Cierra(c, QString());
        return;
    }

    const QPointer<Servidor> vivo(this);
    // While a poke or a command runs, others wait their turn.
    struct Ejecutando {
        Servidor* s;
        QPointer<Servidor> vivo;
        explicit Ejecutando(Servidor* s) : s(s), vivo(s) { ++s->ejecutando_; }
        ~Ejecutando() { if (vivo) --s->ejecutando_; }
    };
    switch (tipo) {
    case trama::Poke: {
        // Splits at the first NUL, the separator CodificaPoke writes. Without one, or without a
        // Poke handler, the poke is refused.
        const int nul = texto.indexOf(QChar(0));
        if (nul < 0) {
            Responde(c, trama::Rechaza, "refused: a poke names an item and its value");
            return;
        }
        bool aceptado = false;
        {
            Ejecutando e(this);
            aceptado = manejadores_.Poke && manejadores_.Poke(texto.left(nul), texto.mid(nul + 1));
        }
        if (!vivo) return;
        Responde(c, aceptado ? trama::Acepta : trama::Rechaza, aceptado ? QString() : "refused: no poke of this item");
        return;
    }
    case trama::Request: {
        // Runs without Ejecutando, so it takes no turn and may run while a Poke or Execute handler
        // is in progress further up the stack.
        const std::optional<QString> valor = manejadores_.Request ? manejadores_.Request(texto) : std::nullopt;
        if (!vivo) return;
        if (!valor) Responde(c, trama::Rechaza, "refused: no item \"" + texto + "\"");
        else if (valor->toUtf8().size() > TramaMaxima - 1) Responde(c, trama::Rechaza, "refused: the text is over 64 KiB");
        else Responde(c, trama::Datos, *valor);
        return;
    }
    case trama::Execute: {
        Respuesta r = Respuesta::Rechaza;
        {
            Ejecutando e(this);
            if (manejadores_.Execute) r = manejadores_.Execute(texto);
        }
        if (!vivo) return;
        // Ninguna closes without an answer; the client then gets Terminado.
        if (r == Respuesta::Ninguna) {
            Cierra(c, QString());
            return;
        }
        Responde(c, r == Respuesta::Acepta ? trama::Acepta : trama::Rechaza,
                 r == Respuesta::Acepta ? QString() : "refused: the command was not accepted");
        return;
    }
    default:
        Responde(c, trama::Rechaza, "refused: not a frame a client sends");
        return;
    }
}

void Servidor::Responde(Conversacion& c, char tipo, const QString& texto) {
    // A handler that ended the program leaves its frame unanswered too.
    if (c.cerrada || fin::Terminado() || !c.socket || c.socket->state() != QLocalSocket::ConnectedState) return;
    c.socket->write(trama::Codifica(tipo, texto));
    c.socket->flush();
    // A client that sends and never reads would have its answers pile up here for ever.
    if (c.socket->bytesToWrite() > SalidaMaxima) {
        c.cerrada = true;
        c.socket->abort();
        Avisa("DDE: over 1 MiB of answers left unread, conversation closed");
    }
}

// Unlike abort, disconnectFromServer first sends the answers already written.
void Servidor::Cierra(Conversacion& c, const QString& aviso) {
    c.cerrada = true;
    if (c.socket) c.socket->disconnectFromServer();
    if (!aviso.isEmpty()) Avisa(aviso);
}

// ---- Client --------------------------------------------------------------------------

namespace {

// Milliseconds left before hasta, or 0 once it has passed. The cap of 2^30 keeps the value within
// int for poll.
int Restante(Reloj::time_point hasta) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(hasta - Reloj::now()).count();
    return ms > 0 ? int(std::min<long long>(ms, 1 << 30)) : 0;
}

}  // namespace

Cliente::~Cliente() { Desconecta(); }

void Cliente::Desconecta() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffer_.clear();
}

Cliente::Respuesta Cliente::Conecta(const QString& servicio, const QString& topico, int esperaMs) {
    Desconecta();
    if (!NombreServicioValido(servicio)) return {Resultado::Roto, "not a service name: \"" + servicio + "\""};
    const Reloj::time_point hasta = Reloj::now() + std::chrono::milliseconds(std::max(0, esperaMs));
    QString motivo;
    // Retries every 10 ms until esperaMs runs out while the folder is missing or nobody listens.
    // Other errors, and a folder that is not the user's alone, fail at once. With esperaMs 0 there
    // is one attempt.
    for (;;) {
        const QString carpeta = RutaCarpeta(&motivo);
        if (carpeta.isEmpty()) return {Resultado::Roto, motivo};
        const EstadoCarpeta estado = CompruebaCarpeta(carpeta, &motivo);
        if (estado == EstadoCarpeta::Ajena) return {Resultado::Roto, motivo};
        if (estado == EstadoCarpeta::Propia) {
            const QString ruta = carpeta + "/" + NombreSocket(servicio);
            const QByteArray r = QFile::encodeName(ruta);
            if (!CabeEnSockaddr(r)) return {Resultado::Roto, "the link's name is too long for a socket: " + ruta};
            fd_ = ConectaA(r, true);
            if (fd_ >= 0) break;
            if (errno != ENOENT && errno != ECONNREFUSED && errno != EAGAIN)
                return {Resultado::Roto, "cannot reach " + ruta + ": " + Errno(errno)};
            motivo = "no " + servicio + " answers on " + ruta;
        }
        if (Restante(hasta) == 0) return {Resultado::Roto, motivo};
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    uid_t uid = 0;
    if (!UsuarioDelOtroLado(fd_, uid) || uid != geteuid()) {
        Desconecta();
        return {Resultado::Roto, "the link " + servicio + " belongs to another user"};
    }
    // The topic gets only the time left of esperaMs.
    Respuesta r = Envia(trama::Codifica(trama::Inicio, topico), Restante(hasta));
    // Any result other than Aceptado drops the connection, so a refused topic leaves no
    // conversation.
    if (r.resultado != Resultado::Aceptado) Desconecta();
    if (r.resultado == Resultado::Terminado) r.texto = "the conversation was closed at its start";
    return r;
}

Cliente::Respuesta Cliente::Poke(const QString& item, const QString& valor, int esperaMs) {
    return Envia(trama::CodificaPoke(item, valor), esperaMs);
}

Cliente::Respuesta Cliente::Request(const QString& item, int esperaMs) {
    return Envia(trama::Codifica(trama::Request, item), esperaMs);
}

Cliente::Respuesta Cliente::Execute(const QString& comando, int esperaMs) {
    return Envia(trama::Codifica(trama::Execute, comando), esperaMs);
}

// Sends the whole frame, then reads until one whole answer arrives, so only one request is in
// flight at a time. MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE.
Cliente::Respuesta Cliente::Envia(const QByteArray& t, int esperaMs) {
    if (fd_ < 0) return {Resultado::Roto, "no conversation"};
    const Reloj::time_point hasta = Reloj::now() + std::chrono::milliseconds(std::max(0, esperaMs));
    for (qsizetype hecho = 0; hecho < t.size();) {
        const ssize_t n = ::send(fd_, t.constData() + hecho, size_t(t.size() - hecho), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        // A server that closed may have said why first: its answer is read below.
        if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) break;
        if (n < 0) {
            const int e = errno;
            Desconecta();
            return {Resultado::Roto, "cannot send: " + Errno(e)};
        }
        hecho += n;
    }
    for (;;) {
        char tipo = 0;
        QByteArray cuerpo;
        // Bytes left over in buffer_ may already hold the answer, so the buffer is parsed before
        // polling.
        const trama::Lectura l = trama::Extrae(buffer_, tipo, cuerpo);
        if (l == trama::Lectura::Invalida) {
            Desconecta();
            return {Resultado::Roto, "the answer is not a frame"};
        }
        if (l == trama::Lectura::Lista) {
            QString texto;
            if (!trama::Texto(cuerpo, texto)) {
                Desconecta();
                return {Resultado::Roto, "the answer is not UTF-8"};
            }
            switch (tipo) {
            case trama::Acepta:
            case trama::Datos:
                return {Resultado::Aceptado, texto};
            case trama::Rechaza:
                return {Resultado::Rechazado, texto};
            default:
                Desconecta();
                return {Resultado::Roto, "the answer is not a frame a server sends"};
            }
        }
        pollfd p {fd_, POLLIN, 0};
        const int listo = ::poll(&p, 1, Restante(hasta));
        if (listo < 0 && errno == EINTR) continue;
        if (listo == 0) {
            // A late answer would be taken for the next one.
            Desconecta();
            return {Resultado::SinRespuesta, {}};
        }
        char bloque[16384];
        const ssize_t n = ::recv(fd_, bloque, sizeof bloque, 0);
        if (n < 0 && errno == EINTR) continue;
        // A recv of 0 means the server closed, which is reported as Terminado.
        if (n <= 0) {
            Desconecta();
            return {Resultado::Terminado, {}};
        }
        buffer_.append(bloque, int(n));
    }
}

}  // namespace dde
