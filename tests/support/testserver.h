// A real web server for the tests: cpp-httplib on 127.0.0.1, on a free port, HTTPS with
// a certificate made for this test run (or plain HTTP). Every request is logged with
// its raw target, still percent-encoded as the client sent it. Handlers run on the
// server's threads; set them before the requests that need them.
#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

struct LoggedRequest {
    std::string method;
    std::string target;  // as sent: path and query, percent-encoding untouched
    std::string path;    // target up to "?", still encoded
    std::string query;   // target after "?", still encoded; empty when none
    std::map<std::string, std::string> headers;  // names in lower case
    int remotePort = 0;  // the client's side of the connection it came on
};

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "text/xml; charset=utf-8";
    int delayMs = 0;  // held back this long before the answer (cut short when the server stops)
    bool chunked = false;  // sent in chunks, without a length
    std::vector<std::pair<std::string, std::string>> headers;
};

using Handler = std::function<Reply(const LoggedRequest&)>;

class TestServer {
public:
    // HttpsForAnotherHost presents a certificate of CaFile()'s authority issued for
    // another.example.net alone.
    enum Kind { Https, Http, HttpsForAnotherHost };
    explicit TestServer(Kind kind = Https);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int Port() const;
    QString BaseUrl() const;  // "https://127.0.0.1:<port>" (or http)

    // Answers requests whose path (still encoded) is exactly `path`; a path with no
    // handler gets the fallback, or 404.
    void Handle(const std::string& path, Handler handler);
    void Fallback(Handler handler);

    std::vector<LoggedRequest> Requests() const;
    // Requests whose path is `path`.
    int Count(const std::string& path) const;
    void ClearRequests();
    // Time spent inside this server's handlers so far (answer written included), in ns.
    long long BusyNanoseconds() const;

    // The certificate the HTTPS servers present: self-signed for 127.0.0.1 and localhost,
    // made at the first use in this process, in a folder removed at exit.
    static QString CaFile();
    // Makes this process's web requests trust CaFile() (through DORUNA_CA_FILE).
    static void TrustCa();

private:
    struct State;
    std::unique_ptr<State> s_;
};

// A port on 127.0.0.1 where nothing listens (connections are refused).
int ClosedPort();

}  // namespace testsupport
