#include "Platform/Net/Testing/LoopbackServer.h"

#include "Platform/Net/ConnectionOverrides.h"
#include "Platform/Net/Testing/TestCertificate.h"

#include <algorithm>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <thread>

namespace platform {

namespace {

// The server library cuts successful answers to a requested range but
// ignores If-Range; a real server sends the whole changed file when the
// validator no longer matches, and resuming clients rely on that.
void honourIfRange(const httplib::Request& request, const httplib::Response& response)
{
    if (request.ranges.empty() || !request.has_header("If-Range"))
        return;
    const std::string validator = request.get_header_value("If-Range");
    // With If-Range "v1" and an answer whose ETag is "v1" the range stands; if the ETag has become
    // "v2", the ranges are cleared and the whole body goes out.
    if (response.get_header_value("ETag") == validator || response.get_header_value("Last-Modified") == validator)
        return;
    // The request object is the library's own, not a constant.
    const_cast<httplib::Request&>(request).ranges.clear();
}

} // namespace

struct LoopbackServer::Impl {
    struct Route {
        std::string method;
        std::regex pattern;
        Handler handler;
    };

    Options options;
    std::unique_ptr<TestCertificate> certificate;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    CancellationToken stopping;

    // Guards the fields below: worker threads match routes and record requests while the test's
    // threads add routes and read the results.
    mutable std::mutex mutex;
    std::vector<Route> routes;
    std::vector<RecordedRequest> recorded;
    std::vector<std::pair<std::string, int>> routedHosts;
    int inFlight = 0;
    int mostInFlight = 0;

    void dispatch(const httplib::Request& request, httplib::Response& response)
    {
        RecordedRequest record{request.method, request.path, {}, {}, request.body};
        for (const auto& [name, value] : request.params)
            record.query.emplace(name, value);
        for (const auto& [name, value] : request.headers)
            record.headers.add(name, value);

        // Copied out of its route so that it can run without the lock: handlers may overlap, and
        // one that calls on() or requests() does not deadlock.
        Handler handler;
        // The handler sees the groups of its own pattern in `matches`.
        httplib::Request matched = request;
        {
            std::lock_guard lock(mutex);
            // Recorded before the handler runs, so a request whose answer is held back already
            // counts, and so does one that ends in 404.
            recorded.push_back(std::move(record));
            mostInFlight = std::max(mostInFlight, ++inFlight);
            const std::string method = request.method == "HEAD" ? "GET" : request.method;
            for (auto route = routes.rbegin(); route != routes.rend(); ++route) {
                // The match runs on the copy's own path because the groups are iterators into that
                // string, which must outlive the handler call.
                if (route->method == method && std::regex_match(matched.path, matched.matches, route->pattern)) {
                    handler = route->handler;
                    break;
                }
            }
        }
        if (handler) {
            handler(matched, response);
            // Takes the library's request, not the copy, since the library cuts the body by its
            // own object's ranges. It has to follow the handler, which sets the validators.
            honourIfRange(request, response);
        } else {
            response.status = 404;
            response.set_content("No route for " + request.method + " " + request.path, "text/plain");
        }
        // The count drops once the handler has returned. A content provider runs later, while the
        // library sends the body, so its time is not part of the overlap measured.
        std::lock_guard lock(mutex);
        --inFlight;
    }
};

LoopbackServer::LoopbackServer()
    : LoopbackServer(Options{})
{
}

LoopbackServer::LoopbackServer(Options options)
    : impl_(std::make_shared<Impl>())
{
    impl_->options = std::move(options);
    ConnectionOverrides::setLoopbackOnly(true);
    if (impl_->options.security == Security::tls) {
        impl_->certificate = std::make_unique<TestCertificate>(impl_->options.hostNames);
        impl_->server = std::make_unique<httplib::SSLServer>(impl_->certificate->certificate(), impl_->certificate->key());
        ConnectionOverrides::trustCertificate(impl_->certificate->pem());
    } else {
        impl_->server = std::make_unique<httplib::Server>();
    }
    auto& server = *impl_->server;
    // One request per connection: an idle kept-alive connection would hold a
    // server thread, and stopping would wait for it.
    server.set_keep_alive_max_count(1);
    // A plain pointer, because Impl owns the server and a shared one held by the server's handlers
    // would keep both alive forever. The destructor's join ends its use before Impl goes.
    Impl* impl = impl_.get();
    const auto dispatch = [impl](const httplib::Request& request, httplib::Response& response) { impl->dispatch(request, response); };
    server.Get(".*", dispatch);
    server.Post(".*", dispatch);
    server.Put(".*", dispatch);
    server.Patch(".*", dispatch);
    server.Delete(".*", dispatch);
    server.Options(".*", dispatch);

    impl_->port = server.bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0)
        throw std::runtime_error("The loopback server could not listen.");
    impl_->thread = std::thread([&server] { server.listen_after_bind(); });
    // httplib ignores a stop that comes before the server runs, and the destructor's join would
    // then wait forever.
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    for (const auto& host : impl_->options.hostNames)
        routeHost(host);
}

LoopbackServer::~LoopbackServer()
{
    // Cancelled first, because the join below waits for running handlers, and those that hold back
    // an answer wait on this token.
    impl_->stopping.cancel();
    impl_->server->stop();
    impl_->thread.join();
    for (const auto& [host, port] : impl_->routedHosts)
        ConnectionOverrides::removeRoute(host, port);
    if (impl_->certificate)
        ConnectionOverrides::untrustCertificate(impl_->certificate->pem());
}

void LoopbackServer::on(std::string method, const std::string& pathPattern, Handler handler)
{
    std::lock_guard lock(impl_->mutex);
    // An invalid pattern throws std::regex_error before any route is added.
    impl_->routes.push_back({std::move(method), std::regex(pathPattern), std::move(handler)});
}

int LoopbackServer::port() const
{
    return impl_->port;
}

std::string LoopbackServer::baseUrl() const
{
    const bool tls = impl_->options.security == Security::tls;
    return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port);
}

void LoopbackServer::routeHost(const std::string& host, int port)
{
    const bool tls = impl_->options.security == Security::tls;
    // The comparison is exact, letter case included, and a refused host leaves no redirection
    // behind.
    if (tls && std::find(impl_->options.hostNames.begin(), impl_->options.hostNames.end(), host) == impl_->options.hostNames.end())
        throw std::logic_error("A TLS loopback server can stand in only for the host names it was made with.");
    if (port == 0)
        port = tls ? 443 : 80;
    ConnectionOverrides::routeHost(host, port, "127.0.0.1", impl_->port);
    std::lock_guard lock(impl_->mutex);
    impl_->routedHosts.emplace_back(host, port);
}

std::vector<RecordedRequest> LoopbackServer::requests(size_t first) const
{
    std::lock_guard lock(impl_->mutex);
    const auto& recorded = impl_->recorded;
    // Clamping lets a caller pass an earlier requestCount() or a larger number: with 3 recorded,
    // first = 5 gives an empty list.
    return {recorded.begin() + static_cast<std::ptrdiff_t>(std::min(first, recorded.size())), recorded.end()};
}

size_t LoopbackServer::requestCount() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->recorded.size();
}

int LoopbackServer::mostConcurrentRequests() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->mostInFlight;
}

CancellationToken LoopbackServer::stopping() const
{
    return impl_->stopping;
}

} // namespace platform
