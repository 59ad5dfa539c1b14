#include "tests/support/testserver.h"

#include <QTemporaryDir>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace {

using Reloj = std::chrono::steady_clock;

// The one certificate of this process, made at its first use.
struct Certificado {
    // The key and certificate stay allocated for the whole process, since every HTTPS server built
    // later presents them.
    EVP_PKEY* clave = nullptr;
    X509* cert = nullptr;
    // The folder lives inside the function's static object, so it and the PEM file in it are
    // removed at process exit.
    QTemporaryDir carpeta;
    QString fichero;
};

// Issuer and subject are both the certificate itself, as it is self-signed; the extension is
// copied into the certificate by X509_add_ext, so the local one is freed.
void Extension(X509* cert, int nid, const char* valor) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    if (!ext) throw std::runtime_error("test certificate: extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// If any step throws, std::call_once leaves the flag unset and the next call generates everything
// again.
Certificado& ElCertificado() {
    static Certificado c;
    static std::once_flag hecho;
    std::call_once(hecho, [] {
        c.clave = EVP_EC_gen("P-256");
        c.cert = X509_new();
        if (!c.clave || !c.cert) throw std::runtime_error("test certificate: key");
        // Version value 2 is X.509 v3, needed for the extensions below.
        X509_set_version(c.cert, 2);
        // The process id as serial; the other-host certificate uses the id plus one, so the two
        // serials issued under this authority differ.
        ASN1_INTEGER_set(X509_get_serialNumber(c.cert), long(::getpid()));
        // Valid from an hour before now until seven days after.
        X509_gmtime_adj(X509_getm_notBefore(c.cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(c.cert), 7 * 24 * 3600);
        // The public key is set before the extensions, since the "hash" subject key identifier is
        // computed from it.
        X509_set_pubkey(c.cert, c.clave);
        X509_NAME* nombre = X509_get_subject_name(c.cert);
        X509_NAME_add_entry_by_txt(nombre, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("Bralto test server"), -1, -1, 0);
        X509_set_issuer_name(c.cert, nombre);
        // CA:TRUE with keyCertSign lets this same certificate sign the other-host certificate
        // below and be trusted as its authority.
        Extension(c.cert, NID_basic_constraints, "critical,CA:TRUE");
        Extension(c.cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
        Extension(c.cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        Extension(c.cert, NID_subject_key_identifier, "hash");
        if (!X509_sign(c.cert, c.clave, EVP_sha256())) throw std::runtime_error("test certificate: signature");

        c.fichero = c.carpeta.filePath("test-ca.pem");
        BIO* bio = BIO_new_file(c.fichero.toLocal8Bit().constData(), "w");
        if (!bio) throw std::runtime_error("test certificate: file");
        PEM_write_bio_X509(bio, c.cert);
        BIO_free(bio);
    });
    return c;
}

// A certificate the test authority issued for another host only: trusted, yet not this
// server's name.
struct OtroNombre {
    EVP_PKEY* clave = nullptr;
    X509* cert = nullptr;
};

// Builds the authority first through ElCertificado, then a leaf certificate for another name,
// signed by the authority's key.
OtroNombre& ElCertificadoDeOtroNombre() {
    static OtroNombre o;
    static std::once_flag hecho;
    std::call_once(hecho, [] {
        Certificado& ca = ElCertificado();
        o.clave = EVP_EC_gen("P-256");
        o.cert = X509_new();
        if (!o.clave || !o.cert) throw std::runtime_error("test certificate: key");
        X509_set_version(o.cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(o.cert), long(::getpid()) + 1);
        X509_gmtime_adj(X509_getm_notBefore(o.cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(o.cert), 7 * 24 * 3600);
        X509_set_pubkey(o.cert, o.clave);
        X509_NAME* nombre = X509_get_subject_name(o.cert);
        X509_NAME_add_entry_by_txt(nombre, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("another.example.net"), -1, -1, 0);
        // Issuer name copied from the authority, and the context below uses the authority as
        // issuer, so the chain verifies against CaFile().
        X509_set_issuer_name(o.cert, X509_get_subject_name(ca.cert));
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, ca.cert, o.cert, nullptr, nullptr, 0);
        for (const auto& [nid, valor] : {std::pair{NID_basic_constraints, "critical,CA:FALSE"},
                                         std::pair{NID_key_usage, "critical,digitalSignature"},
                                         std::pair{NID_ext_key_usage, "serverAuth"},
                                         std::pair{NID_subject_alt_name, "DNS:another.example.net"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
            if (!ext) throw std::runtime_error("test certificate: extension");
            X509_add_ext(o.cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
        if (!X509_sign(o.cert, ca.clave, EVP_sha256())) throw std::runtime_error("test certificate: signature");
    });
    return o;
}

// "/a/b?x=1" gives "/a/b"; without '?' the whole text is returned.
std::string Antes(const std::string& t, char c) {
    const size_t p = t.find(c);
    return p == std::string::npos ? t : t.substr(0, p);
}

// "/a/b?x=1" gives "x=1"; without '?' the result is empty; only the first '?' splits.
std::string Despues(const std::string& t, char c) {
    const size_t p = t.find(c);
    return p == std::string::npos ? std::string() : t.substr(p + 1);
}

// Per thread, since the pre-routing handler and the logger for one request run on the same worker
// thread and several requests may be in flight at once.
thread_local Reloj::time_point gInicioPeticion;

}  // namespace

// Everything below m is guarded by it; kind, server, hilo and port are set in the constructor
// before the listening thread starts.
struct TestServer::State {
    Kind kind;
    std::unique_ptr<httplib::Server> server;
    std::thread hilo;
    int port = 0;

    mutable std::mutex m;
    std::condition_variable parada;
    bool parando = false;
    std::map<std::string, Handler> handlers;
    Handler fallback;
    std::vector<LoggedRequest> log;
    long long ocupadoNs = 0;
};

TestServer::TestServer(Kind kind) : s_(std::make_unique<State>()) {
    s_->kind = kind;
    if (kind == Https) {
        Certificado& c = ElCertificado();
        s_->server = std::make_unique<httplib::SSLServer>(c.cert, c.clave);
    } else if (kind == HttpsForAnotherHost) {
        OtroNombre& o = ElCertificadoDeOtroNombre();
        s_->server = std::make_unique<httplib::SSLServer>(o.cert, o.clave);
    } else {
        s_->server = std::make_unique<httplib::Server>();
    }
    httplib::Server& srv = *s_->server;
    // Lets one connection carry a very large number of requests before the server closes it.
    srv.set_keep_alive_max_count(100000);
    // Headers and body go out in separate writes: without this the body waits for the
    // client's delayed acknowledgement (40 ms a request).
    srv.set_tcp_nodelay(true);
    // A connection a client keeps open holds the server's stop this long.
    srv.set_keep_alive_timeout(1);
    State* s = s_.get();

    // Returning Handled below answers every request here, so no routes are registered on the
    // server.
    srv.set_pre_routing_handler([s](const httplib::Request& req, httplib::Response& res) {
        gInicioPeticion = Reloj::now();
        LoggedRequest r;
        r.method = req.method;
        r.target = req.target;
        r.remotePort = req.remote_port;
        r.path = Antes(req.target, '?');
        r.query = Despues(req.target, '?');
        for (const auto& [nombre, valor] : req.headers) {
            std::string n = nombre;
            // Header names are lowered byte by byte; with duplicate names, the last one in the
            // request's order wins.
            for (char& ch : n) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            r.headers[n] = valor;
        }
        // The handler is copied under the lock and called outside it, so a handler may call
        // Requests or Count, and Handle may replace it meanwhile.
        Handler h;
        {
            std::lock_guard<std::mutex> l(s->m);
            s->log.push_back(r);
            const auto it = s->handlers.find(r.path);
            h = it != s->handlers.end() ? it->second : s->fallback;
        }
        Reply reply;
        if (h) {
            reply = h(r);
        } else {
            reply.status = 404;
            reply.body = "not found";
            reply.contentType = "text/plain";
        }
        // The wait releases m while sleeping and ends early when the destructor sets parando and
        // notifies.
        if (reply.delayMs > 0) {
            std::unique_lock<std::mutex> l(s->m);
            s->parada.wait_for(l, std::chrono::milliseconds(reply.delayMs), [s] { return s->parando; });
        }
        res.status = reply.status;
        for (const auto& [nombre, valor] : reply.headers) res.set_header(nombre.c_str(), valor);
        if (reply.chunked) {
            auto cuerpo = std::make_shared<std::string>(reply.body);
            // The provider writes at most 4096 bytes from offset desde per call: a 10000-byte body
            // goes out as 4096, 4096 and 1808 bytes, then done.
            res.set_chunked_content_provider(reply.contentType, [cuerpo](size_t desde, httplib::DataSink& sink) {
                if (desde < cuerpo->size()) {
                    sink.write(cuerpo->data() + desde, std::min<size_t>(4096, cuerpo->size() - desde));
                } else {
                    sink.done();
                }
                return true;
            });
        } else {
            res.set_content(reply.body, reply.contentType.c_str());
        }
        return httplib::Server::HandlerResponse::Handled;
    });
    // Called once the answer is written.
    srv.set_logger([s](const httplib::Request&, const httplib::Response&) {
        // Runs after the answer is written, so the writing time is counted along with the
        // handler's.
        const long long ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Reloj::now() - gInicioPeticion).count();
        std::lock_guard<std::mutex> l(s->m);
        s->ocupadoNs += ns;
    });

    // Port 0 on failure is treated like a negative result and throws before any thread starts.
    s_->port = srv.bind_to_any_port("127.0.0.1");
    if (s_->port <= 0) throw std::runtime_error("test server: no port");
    s_->hilo = std::thread([s] { s->server->listen_after_bind(); });
}

// The stopping flag is set under the lock and delayed replies woken first, so their handlers
// finish instead of holding stop() and the join for their whole delay.
TestServer::~TestServer() {
    {
        std::lock_guard<std::mutex> l(s_->m);
        s_->parando = true;
    }
    s_->parada.notify_all();
    s_->server->stop();
    if (s_->hilo.joinable()) s_->hilo.join();
}

int TestServer::Port() const { return s_->port; }

QString TestServer::BaseUrl() const {
    // Every kind except Http, HttpsForAnotherHost included, gives an https address.
    return QStringLiteral("%1://127.0.0.1:%2").arg(s_->kind == Http ? "http" : "https").arg(s_->port);
}

void TestServer::Handle(const std::string& path, Handler handler) {
    std::lock_guard<std::mutex> l(s_->m);
    s_->handlers[path] = std::move(handler);
}

void TestServer::Fallback(Handler handler) {
    std::lock_guard<std::mutex> l(s_->m);
    s_->fallback = std::move(handler);
}

// Returns a copy taken under the lock, so the caller can read it while requests keep arriving.
std::vector<LoggedRequest> TestServer::Requests() const {
    std::lock_guard<std::mutex> l(s_->m);
    return s_->log;
}

int TestServer::Count(const std::string& path) const {
    std::lock_guard<std::mutex> l(s_->m);
    int n = 0;
    // Compares the path without its query, still percent-encoded.
    for (const LoggedRequest& r : s_->log) n += r.path == path;
    return n;
}

void TestServer::ClearRequests() {
    std::lock_guard<std::mutex> l(s_->m);
    s_->log.clear();
}

long long TestServer::BusyNanoseconds() const {
    std::lock_guard<std::mutex> l(s_->m);
    return s_->ocupadoNs;
}

QString TestServer::CaFile() { return ElCertificado().fichero; }

// Generates the certificate on first use if no server has yet.
void TestServer::TrustCa() { qputenv("DORUNA_CA_FILE", CaFile().toLocal8Bit()); }

// Binds a socket to port 0 so the kernel picks a free loopback port, reads it back, and closes the
// socket without listening; 0 when bind or getsockname fails.
int ClosedPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t largo = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &largo) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

}  // namespace testsupport
