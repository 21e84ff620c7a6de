#pragma once

#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Net/HttpHeaders.h"

#include <httplib.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A request as a loopback server received it.
struct RecordedRequest {
    std::string method;
    std::string path; // without the query
    std::multimap<std::string, std::string> query;
    HttpHeaders headers;
    std::string body;
};

// An in-process HTTP server on 127.0.0.1 that plays a remote service in
// tests. It can stand in for real host names: with tls and the names given,
// the client's connections to those names come here over TLS with a
// certificate the client trusts, so code under test keeps its real URLs.
// While any server exists, the HTTP client connects to loopback addresses
// only (an unrouted real host fails to connect), so tests cannot reach the
// internet. Like a real file server, it answers a Range request for a
// successful body with 206 and the rest, honouring If-Range.
class LoopbackServer {
public:
    enum class Security {
        plain,
        tls
    };
    struct Options {
        Security security = Security::plain;
        // Host names this server stands in for, on port 443 with tls and 80
        // without, for the server's life.
        std::vector<std::string> hostNames;
    };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    LoopbackServer();
    explicit LoopbackServer(Options options);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Answers requests of `method` ("GET" also answers HEAD) whose path, as
    // a whole, matches the regular expression `pathPattern`. A later route
    // wins over an earlier one; routes may be added while the server runs.
    // The handler finds the pattern's groups in `request.matches`. Requests
    // no route matches get 404.
    void on(std::string method, const std::string& pathPattern, Handler handler);
    void get(const std::string& pathPattern, Handler handler) { on("GET", pathPattern, std::move(handler)); }
    void post(const std::string& pathPattern, Handler handler) { on("POST", pathPattern, std::move(handler)); }

    int port() const;
    // "http://127.0.0.1:<port>", or https with tls.
    std::string baseUrl() const;
    std::string url(std::string_view path) const { return baseUrl() + std::string(path); }

    // Sends the client's connections to host:port here as well (port 0: 443
    // with tls, 80 without). With tls the host must be one of the options'
    // names, which the certificate carries.
    void routeHost(const std::string& host, int port = 0);

    // The requests recorded, from the `first` one on.
    std::vector<RecordedRequest> requests(size_t first = 0) const;
    size_t requestCount() const;
    // The most requests that were being answered at the same time.
    int mostConcurrentRequests() const;

    // Cancelled when the server starts to stop. A handler that holds its
    // answer back waits on this (or with a bounded wait), so that tearing
    // the server down never hangs.
    CancellationToken stopping() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

} // namespace platform
