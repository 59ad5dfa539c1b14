#include "platform/inet_pruebas.h"

#include "platform/codepage.h"
#include "platform/espera.h"

#include <curl/curl.h>

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace inet {

namespace {

// libcurl's global set-up is not thread-safe; it runs once, before the first handle.
void IniciaCurl() {
    static std::once_flag hecho;
    std::call_once(hecho, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Recepcion {
    QByteArray cuerpo;
    qint64 maximo = MaxBodyBytes;
    bool excedido = false;
    const std::atomic<bool>* abortar = nullptr;
};

size_t Escribe(char* datos, size_t tamano, size_t n, void* usuario) {
    auto* r = static_cast<Recepcion*>(usuario);
    const size_t bytes = tamano * n;
    if (qint64(r->cuerpo.size()) + qint64(bytes) > r->maximo) {
        r->excedido = true;
        return 0;  // libcurl stops with a write error
    }
    r->cuerpo.append(datos, qsizetype(bytes));
    return bytes;
}

int Progreso(void* usuario, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* r = static_cast<const Recepcion*>(usuario);
    return r->abortar && r->abortar->load() ? 1 : 0;
}

// libcurl's words, with the address taken out wherever they quote it.
QString Descripcion(CURLcode codigo, const char* buffer, const QString& url) {
    QString texto = QString::fromUtf8(buffer && *buffer ? buffer : curl_easy_strerror(codigo)).trimmed();
    if (!url.isEmpty()) texto.replace(url, QStringLiteral("(address)"));
    return texto;
}

Result Fallo(int numero, const QString& descripcion) {
    Result r;
    r.Number = numero;
    r.Description = descripcion;
    return r;
}

Result Abortado() { return Fallo(ErrAborted, QStringLiteral("The transfer was aborted")); }

}  // namespace

InetError::InetError(int number, const QString& description)
    : std::runtime_error(("Error " + QString::number(number) + ". " + description).toStdString()),
      Number(number),
      Description(description) {}

Connection::Connection() {
    IniciaCurl();
    curl_ = curl_easy_init();
}

Connection::~Connection() {
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

void* Connection::Handle() { return curl_; }

QString CaFileFromEnvironment() { return qEnvironmentVariable("DORUNA_CA_FILE"); }

namespace {

// One request's options and what the handle writes into while it runs: every option is
// set afresh on a handle that keeps only its connections and TLS sessions.
struct Preparada {
    explicit Preparada(const Request& request)
        : url(request.Url.toUtf8()), proxy(request.Proxy.toUtf8()), ca(request.CaFile.toUtf8()) {
        recepcion.maximo = request.MaxBytes;
        recepcion.abortar = request.Abort;
    }
    Recepcion recepcion;
    char error[CURL_ERROR_SIZE] = {0};
    QByteArray url, proxy, ca;
};

void Prepara(CURL* c, const Request& request, Preparada& p) {
    curl_easy_reset(c);
    curl_easy_setopt(c, CURLOPT_URL, p.url.constData());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // What was asked for encrypted is never handed on in the clear.
    const bool cifrada = request.Url.trimmed().startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, cifrada ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // The bundle file is replaced, the system's folder of authorities stays.
    if (!p.ca.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, p.ca.constData());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(request.ConnectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(request.TimeoutMs));
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.MaxBytes));
    // Time-outs without signals: the only safe way in a threaded program.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    switch (request.Access) {
    case icNamedProxy:
        curl_easy_setopt(c, CURLOPT_PROXY, p.proxy.constData());
        curl_easy_setopt(c, CURLOPT_NOPROXY, "");  // every host through it
        break;
    case icUseDefault:
        break;  // the environment's variables, as libcurl reads them
    default:
        curl_easy_setopt(c, CURLOPT_PROXY, "");  // "" turns the environment's off too
        break;
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Escribe);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &p.recepcion);
    if (request.Abort) {
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progreso);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &p.recepcion);
    }
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, p.error);
}

// What the request gave, once libcurl has ended it with `codigo`.
Result Resultado(CURL* c, CURLcode codigo, const Request& request, Preparada& p) {
    long estado = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &estado);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);

    Result resultado;
    if (codigo == CURLE_OK && estado >= 400)
        resultado = Fallo(ErrRequestFailed, QStringLiteral("The server answered with HTTP status %1").arg(estado));
    else if (codigo == CURLE_OK)
        resultado.Body = std::move(p.recepcion.cuerpo);
    else if (codigo == CURLE_OPERATION_TIMEDOUT)
        resultado = Fallo(ErrTimeout, Descripcion(codigo, p.error, request.Url));
    else if (codigo == CURLE_ABORTED_BY_CALLBACK)
        resultado = Abortado();
    else if (p.recepcion.excedido || codigo == CURLE_FILESIZE_EXCEEDED)
        resultado = Fallo(ErrRequestFailed, QStringLiteral("The answer is larger than %1 bytes").arg(request.MaxBytes));
    else
        resultado = Fallo(ErrRequestFailed, Descripcion(codigo, p.error, request.Url));
    resultado.HttpStatus = estado;
    return resultado;
}

Result SinCliente() { return Fallo(ErrRequestFailed, QStringLiteral("The web client could not start")); }

}  // namespace

Result Transfer(const Request& request, Connection* connection) {
    std::unique_ptr<Connection> propia;
    if (!connection) {
        propia = std::make_unique<Connection>();
        connection = propia.get();
    }
    CURL* c = static_cast<CURL*>(connection->Handle());
    if (!c) return SinCliente();
    Preparada p(request);
    Prepara(c, request, p);
    return Resultado(c, curl_easy_perform(c), request, p);
}

// ---- A transfer on the window thread ---------------------------------------------------

// libcurl's multi interface driven by the window thread's own event loop: libcurl says
// which sockets to watch and when it wants a call on time, socket notifiers and a timer
// call it back from the wait's loop, and the transfer's end ends the wait. No thread, and
// nothing crosses one. The multi handle keeps the connections and TLS sessions from one
// request to the next.
class EnBucle : public QObject {
public:
    EnBucle() : multi_(curl_multi_init()), facil_(curl_easy_init()) {
        if (!multi_) return;
        curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &EnBucle::Socket);
        curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &EnBucle::Temporizador);
        curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
        reloj_.setSingleShot(true);
        connect(&reloj_, &QTimer::timeout, this, [this] { Actua(CURL_SOCKET_TIMEOUT, 0); });
        // A cancel comes from another thread, which must not touch these handles.
        vigiaCancelar_.setInterval(50);
        connect(&vigiaCancelar_, &QTimer::timeout, this, [this] {
            if (enCurso_ && enCurso_->request.Abort->load()) Fin(Abortado());
        });
    }
    ~EnBucle() override {
        if (enCurso_) curl_multi_remove_handle(multi_, facil_);
        if (facil_) curl_easy_cleanup(facil_);
        if (multi_) curl_multi_cleanup(multi_);
    }

    // `alTerminar` runs as soon as the transfer has ended and its handle is free for the
    // next request, which an event served while the wait is left may already make.
    Result Pide(const Request& request, const std::function<void()>& alTerminar) {
        retirados_.clear();  // not inside one of their own signals here
        if (!multi_ || !facil_) return SinCliente();
        Preparada p(request);
        Prepara(facil_, request, p);
        espera::Espera espera;
        Result resultado;
        EnCurso estado{request, p, espera, resultado, alTerminar};
        enCurso_ = &estado;
        curl_multi_add_handle(multi_, facil_);
        if (request.Abort) vigiaCancelar_.start();
        Actua(CURL_SOCKET_TIMEOUT, 0);  // under way before the loop's first turn
        try {
            if (!espera.Ejecuta()) Fin(Abortado());  // the program quit meanwhile
        } catch (...) {
            // It ended meanwhile: the transfer is given up with the wait.
            Fin(Abortado());
            throw;
        }
        return resultado;
    }

private:
    // The request under way, all of it on the stack of its Pide.
    struct EnCurso {
        const Request& request;
        Preparada& preparada;
        espera::Espera& espera;
        Result& resultado;
        const std::function<void()>& alTerminar;
    };

    static int Socket(CURL*, curl_socket_t s, int que, void* yo, void*) {
        auto* self = static_cast<EnBucle*>(yo);
        auto it = self->sockets_.find(s);
        if (que == CURL_POLL_REMOVE) {
            if (it == self->sockets_.end()) return 0;
            // Disabled now and deleted later: this may run inside one of their signals.
            for (auto& n : it->second) {
                n->setEnabled(false);
                self->retirados_.push_back(std::move(n));
            }
            self->sockets_.erase(it);
            return 0;
        }
        if (it == self->sockets_.end()) {
            std::array<std::unique_ptr<QSocketNotifier>, 2> v{
                std::make_unique<QSocketNotifier>(qintptr(s), QSocketNotifier::Read),
                std::make_unique<QSocketNotifier>(qintptr(s), QSocketNotifier::Write)};
            connect(v[0].get(), &QSocketNotifier::activated, self, [self, s] { self->Actua(s, CURL_CSELECT_IN); });
            connect(v[1].get(), &QSocketNotifier::activated, self, [self, s] { self->Actua(s, CURL_CSELECT_OUT); });
            it = self->sockets_.emplace(s, std::move(v)).first;
        }
        it->second[0]->setEnabled(que == CURL_POLL_IN || que == CURL_POLL_INOUT);
        it->second[1]->setEnabled(que == CURL_POLL_OUT || que == CURL_POLL_INOUT);
        return 0;
    }

    static int Temporizador(CURLM*, long ms, void* yo) {
        auto* self = static_cast<EnBucle*>(yo);
        if (ms < 0)
            self->reloj_.stop();
        else
            self->reloj_.start(int(std::min<long>(ms, 24L * 3600 * 1000)));
        return 0;
    }

    void Actua(curl_socket_t s, int sucesos) {
        int activas = 0;
        curl_multi_socket_action(multi_, s, sucesos, &activas);
        int quedan = 0;
        while (CURLMsg* m = curl_multi_info_read(multi_, &quedan))
            if (m->msg == CURLMSG_DONE && m->easy_handle == facil_ && enCurso_)
                Fin(Resultado(facil_, m->data.result, enCurso_->request, enCurso_->preparada));
    }

    void Fin(Result resultado) {
        if (!enCurso_) return;
        EnCurso& e = *enCurso_;
        enCurso_ = nullptr;
        curl_multi_remove_handle(multi_, facil_);
        vigiaCancelar_.stop();
        e.resultado = std::move(resultado);
        e.espera.Termina();
        if (e.alTerminar) e.alTerminar();
    }

    CURLM* multi_;
    CURL* facil_;
    QTimer reloj_, vigiaCancelar_;
    std::map<curl_socket_t, std::array<std::unique_ptr<QSocketNotifier>, 2>> sockets_;
    std::vector<std::unique_ptr<QSocketNotifier>> retirados_;
    EnCurso* enCurso_ = nullptr;
};

// ---- The control ----------------------------------------------------------------------

Inet::Inet() = default;
Inet::~Inet() = default;

Request Inet::RequestFor(const QString& url) const {
    Request r;
    r.Url = url;
    r.Access = AccessType;
    r.Proxy = Proxy;
    r.ConnectTimeoutMs = ConnectTimeoutMs;
    r.TimeoutMs = TimeoutMs;
    r.CaFile = CaFileFromEnvironment();
    return r;
}

namespace {

// The calls still to be refused as busy (platform/inet_pruebas.h).
int& OcupadasDePrueba() {
    static int n = 0;
    return n;
}

}  // namespace

void BusyForTest(int calls) { OcupadasDePrueba() = calls; }

QByteArray Inet::Fetch(const QString& url) {
    if (OcupadasDePrueba() > 0) {
        --OcupadasDePrueba();
        throw InetError(ErrStillExecuting, QStringLiteral("Still executing last request"));
    }
    if (busy_.exchange(true)) throw InetError(ErrStillExecuting, QStringLiteral("Still executing last request"));
    struct Libera {
        std::atomic<bool>& b;
        ~Libera() { b.store(false); }
    } libera{busy_};

    cancel_.store(false);
    Request r = RequestFor(url);
    r.Abort = &cancel_;
    Result resultado;
    if (espera::EnHiloVentana()) {
        if (!enBucle_) enBucle_ = std::make_unique<EnBucle>();
        // Done with the handle: a request made while the wait is still being left (from
        // an event handled meanwhile) need not be refused as busy.
        resultado = enBucle_->Pide(r, [this] { busy_.store(false); });
    } else {
        if (!connection_) connection_ = std::make_unique<Connection>();
        resultado = Transfer(r, connection_.get());
    }
    if (!resultado.Ok()) throw InetError(resultado.Number, resultado.Description);
    return std::move(resultado.Body);
}

QString Inet::OpenURL(const QString& url) { return codepage::FromAnsi(Fetch(url)); }

QByteArray Inet::OpenURLBytes(const QString& url) { return Fetch(url); }

}  // namespace inet
