// The Internet transfer control: web GET requests on libcurl.
//
// Two layers:
// - Transfer(request) is the core: one GET, thread-safe (it touches no state but what
//   it is given), blocking, with an abort hook. Off the window thread it is the call to
//   use; a Connection kept between calls reuses the open connection to a host.
// - Inet is the control a window owns (Inet1): OpenURL returns when the request has
//   ended. Called on the window thread it waits as platform/espera.h says: the window
//   repaints, timers and sockets are served, the busy cursor shows and the user's input
//   waits; the transfer itself is served by that wait's event loop, beside the window's
//   other sockets (libcurl's multi interface), so no thread is started or woken for it.
//   Off the window thread it blocks in the transfer. It holds the proxy settings, the
//   time-outs, the busy flag of its own requests and the connections they keep open.
//
// Rules of every request, set explicitly rather than left to libcurl's defaults:
// - http and https only, for the address and for every redirect; at most 5 redirects;
//   an https request is never redirected to http.
// - Certificates and host names are verified against the system's store. The one
//   setting that adds to it is the environment variable DORUNA_CA_FILE: a PEM file of
//   certificate authorities trusted besides the system's (tests trust their own).
// - A connect time-out and a total time-out (30 s and 60 s unless set): a silent server
//   cannot hold the caller for ever.
// - An answer body above 16 MiB is a failure; the bytes read so far are dropped.
// - An HTTP status of 400 or above is a failure: an error page is not the answer.
// - Proxy by access type: icDirect no proxy at all (the environment's proxy variables
//   ignored), icNamedProxy the "host:port" given, icUseDefault the environment's.
// - Error texts are libcurl's, never holding the address asked for (its query may carry
//   a password).
//
// Error numbers (InetError::Number, Result::Number):
//   35761 ErrTimeout         no complete answer within a time-out
//   35764 ErrStillExecuting  the control is still executing a request (OpenURL only)
//   35798 ErrAborted         the abort hook was raised, or the program quit while
//                            OpenURL waited
//   35799 ErrRequestFailed   any other failure: refused, unknown host, TLS, proxy,
//                            HTTP status, a scheme other than http/https, too large
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace inet {

enum ErrorNumber : int {
    ErrTimeout = 35761,
    ErrStillExecuting = 35764,
    ErrAborted = 35798,
    ErrRequestFailed = 35799,
};

// The control's access types.
enum AccessType : int { icUseDefault = 0, icDirect = 1, icNamedProxy = 2 };

inline constexpr int DefaultConnectTimeoutMs = 30000;
inline constexpr int DefaultTimeoutMs = 60000;
inline constexpr qint64 MaxBodyBytes = 16 * 1024 * 1024;

class InetError : public std::runtime_error {
public:
    InetError(int number, const QString& description);
    int Number;
    QString Description;
};

struct Request {
    QString Url;
    int Access = icDirect;
    QString Proxy;  // "host:port", for icNamedProxy
    int ConnectTimeoutMs = DefaultConnectTimeoutMs;
    int TimeoutMs = DefaultTimeoutMs;
    qint64 MaxBytes = MaxBodyBytes;
    QString CaFile;  // extra trusted authorities (PEM); empty for the system's alone
    // When set and raised (from any thread), the transfer stops within a few ms.
    const std::atomic<bool>* Abort = nullptr;
};

struct Result {
    int Number = 0;  // 0 when the whole body arrived
    QString Description;
    QByteArray Body;
    long HttpStatus = 0;
    bool Ok() const { return Number == 0; }
};

// A libcurl handle kept from one transfer to the next, so that later requests to the
// same host reuse its connection and TLS session. One thread at a time.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    void* Handle();  // the CURL easy handle

private:
    void* curl_;
};

// One GET; never throws. Without a connection a fresh handle is used and closed.
Result Transfer(const Request& request, Connection* connection = nullptr);

// DORUNA_CA_FILE, read now.
QString CaFileFromEnvironment();

class EnBucle;

class Inet {
public:
    Inet();
    ~Inet();

    int AccessType = icDirect;
    QString Proxy;  // "host:port"; empty for direct access
    int ConnectTimeoutMs = DefaultConnectTimeoutMs;
    int TimeoutMs = DefaultTimeoutMs;

    // The body read as Windows-1252, one character a byte, as the old control gave it.
    // Throws InetError.
    QString OpenURL(const QString& url);
    // The body's bytes. Throws InetError.
    QByteArray OpenURLBytes(const QString& url);
    bool StillExecuting() const { return busy_.load(); }
    // Ends the request running now (from another thread) within 50 ms; no effect on a
    // later one.
    void Cancel() { cancel_.store(true); }
    // The request OpenURL would make for this address with the present settings.
    Request RequestFor(const QString& url) const;

private:
    QByteArray Fetch(const QString& url);
    std::atomic<bool> busy_{false};
    std::atomic<bool> cancel_{false};
    std::unique_ptr<Connection> connection_;  // off the window thread
    std::unique_ptr<EnBucle> enBucle_;         // on it
};

}  // namespace inet
