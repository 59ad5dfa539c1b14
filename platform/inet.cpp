#include "platform/inet.h"

#include "platform/codepage.h"
#include "platform/espera.h"

#include <curl/curl.h>

#include <mutex>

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

Result Transfer(const Request& request, Connection* connection) {
    std::unique_ptr<Connection> propia;
    if (!connection) {
        propia = std::make_unique<Connection>();
        connection = propia.get();
    }
    Result resultado;
    CURL* c = static_cast<CURL*>(connection->Handle());
    if (!c) {
        resultado.Number = ErrRequestFailed;
        resultado.Description = QStringLiteral("The web client could not start");
        return resultado;
    }
    // The handle keeps its connections and TLS sessions; every option is set afresh.
    curl_easy_reset(c);

    Recepcion recepcion;
    recepcion.maximo = request.MaxBytes;
    recepcion.abortar = request.Abort;
    char error[CURL_ERROR_SIZE] = {0};
    const QByteArray url = request.Url.toUtf8();
    const QByteArray proxy = request.Proxy.toUtf8();
    const QByteArray ca = request.CaFile.toUtf8();

    curl_easy_setopt(c, CURLOPT_URL, url.constData());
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
    if (!ca.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(request.ConnectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(request.TimeoutMs));
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.MaxBytes));
    // Time-outs without signals: the only safe way in a threaded program.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    switch (request.Access) {
    case icNamedProxy:
        curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData());
        curl_easy_setopt(c, CURLOPT_NOPROXY, "");  // every host through it
        break;
    case icUseDefault:
        break;  // the environment's variables, as libcurl reads them
    default:
        curl_easy_setopt(c, CURLOPT_PROXY, "");  // "" turns the environment's off too
        break;
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Escribe);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &recepcion);
    if (request.Abort) {
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progreso);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &recepcion);
    }
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

    const CURLcode codigo = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &resultado.HttpStatus);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);

    if (codigo == CURLE_OK && resultado.HttpStatus >= 400) {
        resultado.Number = ErrRequestFailed;
        resultado.Description = QStringLiteral("The server answered with HTTP status %1").arg(resultado.HttpStatus);
    } else if (codigo == CURLE_OK) {
        resultado.Body = std::move(recepcion.cuerpo);
    } else if (codigo == CURLE_OPERATION_TIMEDOUT) {
        resultado.Number = ErrTimeout;
        resultado.Description = Descripcion(codigo, error, request.Url);
    } else if (codigo == CURLE_ABORTED_BY_CALLBACK) {
        resultado.Number = ErrAborted;
        resultado.Description = QStringLiteral("The transfer was aborted");
    } else if (recepcion.excedido || codigo == CURLE_FILESIZE_EXCEEDED) {
        resultado.Number = ErrRequestFailed;
        resultado.Description = QStringLiteral("The answer is larger than %1 bytes").arg(request.MaxBytes);
    } else {
        resultado.Number = ErrRequestFailed;
        resultado.Description = Descripcion(codigo, error, request.Url);
    }
    return resultado;
}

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

QByteArray Inet::Fetch(const QString& url) {
    if (busyForTest_ > 0) {
        --busyForTest_;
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
    if (!connection_) connection_ = std::make_unique<Connection>();
    Result resultado;
    espera::Trabajo(
        [&] {
            resultado = Transfer(r, connection_.get());
            // Done with the handle: a request made while this wait is still being left
            // (from an event handled meanwhile) need not be refused as busy.
            busy_.store(false);
        },
        [this] { cancel_.store(true); });
    if (!resultado.Ok()) throw InetError(resultado.Number, resultado.Description);
    return std::move(resultado.Body);
}

QString Inet::OpenURL(const QString& url) { return codepage::FromAnsi(Fetch(url)); }

QByteArray Inet::OpenURLBytes(const QString& url) { return Fetch(url); }

}  // namespace inet
