/*
 * Sends requests to loopback servers and checks what arrives there, what the response reports and
 * how failures surface. Any status the server answers with comes back as a response, while a
 * request that gets none throws an HttpError of a certain kind, or a CancellationError when its
 * task is cancelled. Handlers echo parts of the request or hold their answer, and the servers' own
 * records show what was really sent. The request hook is set statically on the client, so tests
 * install it through a scope guard that restores the one before.
 */
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Net/ConnectionOverrides.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Net/HttpError.h"
#include "Platform/Net/Testing/LoopbackServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Records what the hook is asked and told; refuses when told to.
class RecordingHook : public RequestHook {
public:
    // While set, each request is refused with this text; when empty, requests are allowed. Tests
    // change it between requests.
    std::optional<std::string> refusal;
    std::vector<std::string> seenUrls;
    // No lock guards these lists, so the tests read them only once the request in question has
    // ended.
    std::vector<RequestOutcome> outcomes;

    RequestDecision willSend(const HttpRequest& request) override
    {
        // Recorded before the decision, so refused requests are listed too.
        seenUrls.push_back(request.url);
        return refusal ? RequestDecision::refuse(*refusal) : RequestDecision::allow();
    }
    void didFinish(const HttpRequest&, const RequestOutcome& outcome) override { outcomes.push_back(outcome); }
};

// Installs a hook for the length of a scope. The destructor restores the previous one even when a
// failed ASSERT or FAIL leaves the test early.
class HookInstalled {
public:
    explicit HookInstalled(std::shared_ptr<RequestHook> hook)
        : previous_(HttpClient::setRequestHook(std::move(hook)))
    {
    }
    ~HookInstalled() { HttpClient::setRequestHook(previous_); }

private:
    std::shared_ptr<RequestHook> previous_;
};

// A handler that holds its answer until the server stops.
LoopbackServer::Handler stallingHandler(const LoopbackServer& server)
{
    // The token is taken when the handler is made and captured by value, so the handler needs no
    // reference to the server. Stopping the server ends the wait before the 30 s are up.
    return [token = server.stopping()](const httplib::Request&, httplib::Response& response) {
        token.waitFor(30s);
        response.set_content("late", "text/plain");
    };
}

// Gives a port that was just in use: the server is destroyed as the function returns, so nothing
// of this test listens there any more.
int closedPort()
{
    LoopbackServer gone;
    return gone.port();
}

} // namespace

TEST(HttpClient, GetSendsHeadersAndReadsStatusHeadersAndBody)
{
    LoopbackServer server;
    server.get("/items/[0-9]+", [](const httplib::Request& request, httplib::Response& response) {
        response.set_header("X-Echo", request.get_header_value("X-Token"));
        // Echoing the path and the query parameter separately shows that the server received both
        // parts of the URL.
        response.set_content("item " + request.path + " page " + request.get_param_value("page"), "text/plain");
    });

    HttpRequest request = HttpRequest::get(server.url("/items/42?page=3"));
    request.headers.set("X-Token", "abc");
    const HttpResponse response = HttpClient::shared()->send(request);

    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.isSuccess());
    EXPECT_EQ(response.body, "item /items/42 page 3");
    // Looked up in another case than it was sent in: header names match regardless of case.
    EXPECT_EQ(response.headers.value("x-echo"), "abc");
    EXPECT_EQ(response.headers.value("Content-Type"), "text/plain");
    EXPECT_EQ(response.url, server.url("/items/42?page=3"));
    EXPECT_EQ(response.redirectCount, 0);
    // An ASSERT, because the next line indexes the first request.
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].headers.value("User-Agent"), "Vondrel");
}

TEST(HttpClient, PostsJsonAndOtherMethodsWithTheirBodies)
{
    LoopbackServer server;
    // A missing content type leaves two spaces in a row, which the PUT and DELETE checks rely on.
    const auto echo = [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(request.method + " " + request.get_header_value("Content-Type") + " " + request.body, "text/plain");
    };
    server.post("/echo", echo);
    server.on("PUT", "/echo", echo);
    server.on("DELETE", "/echo", echo);

    Json body = {{"model", "m"}, {"path", "a/b"}};
    EXPECT_EQ(HttpClient::shared()->send(HttpRequest::postJson(server.url("/echo"), body)).body,
        R"(POST application/json {"model":"m","path":"a/b"})");

    HttpRequest put{.method = "PUT", .url = server.url("/echo"), .body = "raw bytes"};
    EXPECT_EQ(HttpClient::shared()->send(put).body, "PUT  raw bytes"); // no content type invented

    HttpRequest remove{.method = "DELETE", .url = server.url("/echo")};
    EXPECT_EQ(HttpClient::shared()->send(remove).body, "DELETE  ");
}

TEST(HttpClient, ErrorStatusesAreResponsesNotFailures)
{
    LoopbackServer server;
    server.get("/status/([0-9]+)", [](const httplib::Request& request, httplib::Response& response) {
        // The path chooses the status: /status/429 captures "429" and answers with that code.
        response.status = std::stoi(request.matches[1]);
        response.set_header("Retry-After", "3");
        response.set_content("slow down", "text/plain");
    });

    for (int status : {429, 503, 404, 500, 529}) {
        SCOPED_TRACE(status);
        const HttpResponse response = HttpClient::shared()->send(HttpRequest::get(server.url("/status/" + std::to_string(status))));
        EXPECT_EQ(response.status, status);
        EXPECT_FALSE(response.isSuccess());
        EXPECT_EQ(response.body, "slow down");
        EXPECT_EQ(response.headers.value("retry-after"), "3");
    }
}

TEST(HttpClient, FollowsRedirectsAndReportsWhereItEnded)
{
    LoopbackServer server;
    server.get("/old", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/new", 301); });
    server.get("/new", [](const httplib::Request&, httplib::Response& response) { response.set_content("moved here", "text/plain"); });

    const HttpResponse followed = HttpClient::shared()->send(HttpRequest::get(server.url("/old")));
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "moved here");
    EXPECT_EQ(followed.url, server.url("/new"));
    EXPECT_EQ(followed.redirectCount, 1);

    // With following turned off, the 301 is itself the result, and Location stays relative as the
    // server sent it.
    HttpRequest manual = HttpRequest::get(server.url("/old"));
    manual.followRedirects = false;
    const HttpResponse held = HttpClient::shared()->send(manual);
    EXPECT_EQ(held.status, 301);
    EXPECT_EQ(held.headers.value("Location"), "/new");
}

TEST(HttpClient, RedirectToAnotherHostDropsTheAuthorizationHeader)
{
    // Both servers listen on the loopback address and differ only in port, and that alone must
    // count as another host.
    LoopbackServer target;
    target.get("/file", [](const httplib::Request&, httplib::Response& response) { response.set_content("data", "text/plain"); });
    LoopbackServer origin;
    origin.get("/file", [&](const httplib::Request&, httplib::Response& response) { response.set_redirect(target.url("/file"), 302); });

    HttpRequest request = HttpRequest::get(origin.url("/file"));
    request.headers.set("Authorization", "Bearer secret");
    EXPECT_EQ(HttpClient::shared()->send(request).body, "data");

    EXPECT_EQ(origin.requests().at(0).headers.value("Authorization"), "Bearer secret");
    // The at() call throws if the target got no request, so a redirect that was not followed
    // cannot pass as a dropped header.
    EXPECT_FALSE(target.requests().at(0).headers.contains("Authorization"));
}

TEST(HttpClient, RefusesHeaderFieldsThatCouldSmuggleLinesBeforeSendingAnything)
{
    LoopbackServer server;
    // The first four cases spoil the value, the last three the name. The NUL case states its
    // length of 8 because construction from a plain literal would stop at the NUL.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"X-Note", "a\r\nX-Injected: 1"},
        {"X-Note", "line\nbreak"},
        {"X-Note", "carriage\rreturn"},
        {"X-Note", std::string("nul\0byte", 8)},
        {"Bad Name", "v"},
        {"Bad:Name", "v"},
        {"", "v"},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name + "=" + value);
        HttpRequest request = HttpRequest::get(server.url("/"));
        // Adding the field is outside the try block: the header list must take it, and the refusal
        // has to come from send.
        request.headers.add(name, value);
        try {
            HttpClient::shared()->send(request);
            FAIL() << "the header was accepted";
        } catch (const HttpError& error) {
            EXPECT_EQ(error.kind(), HttpError::Kind::invalidRequest);
        }
    }
    // One count after the loop covers all the cases: none of them reached the server.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(HttpClient, RefusesUrlsItCannotOpen)
{
    // Two of these name schemes the client does not open; the other three have no scheme at all.
    for (const std::string url : {"", "not a url", "ftp://example.com/file", "file:///etc/passwd", "/relative/path"}) {
        SCOPED_TRACE(url);
        try {
            HttpClient::shared()->send(HttpRequest::get(url));
            FAIL() << "the URL was accepted";
        } catch (const HttpError& error) {
            EXPECT_EQ(error.kind(), HttpError::Kind::invalidRequest);
        }
    }
}

TEST(HttpClient, RefusedRequestNeverReachesTheServerAndTheHookHearsEveryOutcome)
{
    LoopbackServer server;
    // A 303 turns the POST into a GET, which is why the target is registered for GET only.
    server.post("/upload", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/done", 303); });
    server.get("/done", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
    auto hook = std::make_shared<RecordingHook>();
    HookInstalled installed(hook);

    hook->refusal = "Offline mode blocks every request.";
    try {
        HttpClient::shared()->send(HttpRequest::get(server.url("/upload")));
        FAIL() << "the hook's refusal was ignored";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.kind(), HttpError::Kind::refused);
        EXPECT_STREQ(error.what(), "Offline mode blocks every request.");
    }
    EXPECT_EQ(server.requestCount(), 0u);
    // A refused request still gets its one outcome, with nothing sent.
    ASSERT_EQ(hook->outcomes.size(), 1u);
    EXPECT_EQ(hook->outcomes[0].result, RequestOutcome::Result::refused);
    EXPECT_EQ(hook->outcomes[0].bytesSent, 0);

    // The same installed hook now allows requests, so the next one goes through to the server.
    hook->refusal.reset();
    HttpRequest post{.method = "POST", .url = server.url("/upload"), .body = std::string(1000, 'x')};
    EXPECT_EQ(HttpClient::shared()->send(post).status, 404);
    // One more outcome although the request took two hops: a redirect chain is reported once, at
    // its end.
    ASSERT_EQ(hook->outcomes.size(), 2u);
    // The last URL the hook was asked about is the original one, not the redirect's target.
    EXPECT_EQ(hook->seenUrls.back(), server.url("/upload"));
    const RequestOutcome& outcome = hook->outcomes[1];
    EXPECT_EQ(outcome.result, RequestOutcome::Result::completed);
    EXPECT_EQ(outcome.status, 404);
    // Counts the 1,000 bytes of the body, without the headers.
    EXPECT_EQ(outcome.bytesSent, 1000);
    EXPECT_EQ(outcome.finalUrl, server.url("/done"));

    // Null takes the hook out altogether, so the following request must leave its lists unchanged.
    // The guard still restores the earlier hook at the end.
    HttpClient::setRequestHook(nullptr);
    EXPECT_EQ(HttpClient::shared()->send(HttpRequest::get(server.url("/done"))).status, 404);
    EXPECT_EQ(hook->outcomes.size(), 2u);
}

TEST(HttpClient, CancellingTheTaskEndsAWaitingRequestPromptly)
{
    LoopbackServer server;
    server.get("/slow", stallingHandler(server));
    auto hook = std::make_shared<RecordingHook>();
    HookInstalled installed(hook);

    Task task([&] { HttpClient::shared()->send(HttpRequest::get(server.url("/slow"))); });
    // Waits until the server has counted the request, so the cancellation meets one that is
    // waiting for its answer and not one still to be sent.
    while (server.requestCount() == 0)
        std::this_thread::sleep_for(1ms);
    const auto before = std::chrono::steady_clock::now();
    task.cancel();
    EXPECT_THROW(task.wait(), CancellationError);
    // Well under the handler's 30 s, so waiting for the late answer would fail.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    ASSERT_EQ(hook->outcomes.size(), 1u);
    EXPECT_EQ(hook->outcomes[0].result, RequestOutcome::Result::cancelled);
}

TEST(HttpClient, FailuresWithoutAResponseAreHttpErrorsOfTheirKind)
{
    LoopbackServer server;
    server.get("/slow", stallingHandler(server));
    auto hook = std::make_shared<RecordingHook>();
    HookInstalled installed(hook);

    HttpRequest quiet = HttpRequest::get(server.url("/slow"));
    // The handler holds back for up to 30 s, so the timeout comes first; the 10 s bound below lies
    // between the two.
    quiet.timeout = 300ms;
    const auto before = std::chrono::steady_clock::now();
    try {
        HttpClient::shared()->send(quiet);
        FAIL() << "a silent server did not time out";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.kind(), HttpError::Kind::timedOut);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);

    try {
        HttpClient::shared()->send(HttpRequest::get("http://127.0.0.1:" + std::to_string(closedPort()) + "/"));
        FAIL() << "a closed port accepted the request";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.kind(), HttpError::Kind::cannotConnect);
    }

    ASSERT_EQ(hook->outcomes.size(), 2u);
    EXPECT_EQ(hook->outcomes[0].result, RequestOutcome::Result::failed);
    EXPECT_EQ(hook->outcomes[1].result, RequestOutcome::Result::failed);
    // Status is 0 where no response was received.
    EXPECT_EQ(hook->outcomes[1].status, 0);
}

TEST(HttpClient, RealHostNamesReachTheLoopbackServerStandingInForThem)
{
    // The server takes the place of the named host: the URL below gives no port, yet the request
    // arrives here over TLS.
    LoopbackServer api({.security = LoopbackServer::Security::tls, .hostNames = {"api.anthropic.com"}});
    api.post("/v1/messages", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content("{\"host\":\"" + request.get_header_value("Host") + "\"}", "application/json");
    });

    const HttpResponse response = HttpClient::shared()->send(HttpRequest::postJson("https://api.anthropic.com/v1/messages", Json::object()));
    EXPECT_EQ(response.status, 200);
    // Only the connection is redirected; the Host header and the reported URL keep the real name.
    EXPECT_EQ(response.json()["host"], "api.anthropic.com");
    EXPECT_EQ(response.url, "https://api.anthropic.com/v1/messages");

    // A host nobody stands in for is not looked up, let alone reached.
    try {
        HttpClient::shared()->send(HttpRequest::get("https://api.openai.com/v1/models"));
        FAIL() << "an unrouted host was reached";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.kind(), HttpError::Kind::cannotConnect);
    }
}

TEST(HttpClient, ServerWhoseCertificateDoesNotNameTheHostIsRefused)
{
    LoopbackServer server({.security = LoopbackServer::Security::tls, .hostNames = {"huggingface.co"}});
    server.get("/.*", [](const httplib::Request&, httplib::Response& response) { response.set_content("secret", "text/plain"); });
    // The route brings the connection to a live server whose certificate names another host, so
    // the certificate check is what has to stop it.
    ConnectionOverrides::routeHost("impostor.example", 443, "127.0.0.1", server.port());

    try {
        HttpClient::shared()->send(HttpRequest::get("https://impostor.example/"));
        FAIL() << "the certificate was accepted for a name it does not carry";
    } catch (const HttpError& error) {
        // A different kind from cannotConnect, which tells a rejected certificate from an
        // unreachable server.
        EXPECT_EQ(error.kind(), HttpError::Kind::secureConnectionFailed);
    }
    ConnectionOverrides::removeRoute("impostor.example", 443);
}

TEST(HttpClient, UsesTheCallersProxyAndIgnoresTheProxyEnvironment)
{
    LoopbackServer direct;
    direct.get("/", [](const httplib::Request&, httplib::Response& response) { response.set_content("direct", "text/plain"); });
    LoopbackServer proxy;
    // A client sends a proxy the absolute URL as its request target, so the pattern accepts
    // anything; the Host header tells which server was wanted.
    proxy.get(".*", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content("via proxy for " + request.get_header_value("Host"), "text/plain");
    });

    // The environment points at a closed port: were it read, requests would fail.
    const std::string dead = "http://127.0.0.1:" + std::to_string(closedPort());
    ::setenv("http_proxy", dead.c_str(), 1);
    ::setenv("HTTP_PROXY", dead.c_str(), 1);
    ::setenv("ALL_PROXY", dead.c_str(), 1);
    // A client built after the variables are set, so it would see them if it read the environment.
    EXPECT_EQ(HttpClient().send(HttpRequest::get(direct.url("/"))).body, "direct");

    HttpClient proxied({.httpProxy = ProxyServer{"127.0.0.1", proxy.port()}});
    EXPECT_EQ(proxied.send(HttpRequest::get(direct.url("/"))).body, "via proxy for 127.0.0.1:" + std::to_string(direct.port()));
    // Still one request from the earlier call: the proxied one was answered by the proxy and never
    // reached this server.
    EXPECT_EQ(direct.requestCount(), 1u);
    ::unsetenv("http_proxy");
    ::unsetenv("HTTP_PROXY");
    ::unsetenv("ALL_PROXY");
}

TEST(HttpClient, KeepsToTheConnectionLimits)
{
    // Two hosts, each answered slowly enough that requests pile up.
    std::atomic<int> running{0};
    // The highest number of handlers running at once over both servers, whereas each server's own
    // figure covers one host.
    std::atomic<int> mostRunning{0};
    const auto slow = [&](const httplib::Request&, httplib::Response& response) {
        const int now = ++running;
        int seen = mostRunning;
        // Raises the maximum without a lock. A failed exchange reloads seen: with now = 5 and seen
        // = 3, if another thread has just stored 6, the loop reads 6 and stops, keeping the higher
        // value.
        while (now > seen && !mostRunning.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(150ms);
        // Lowered before the answer goes out, so a request that starts on the freed connection is
        // not counted together with this one.
        --running;
        response.set_content("ok", "text/plain");
    };
    LoopbackServer first;
    LoopbackServer second;
    first.get("/", slow);
    second.get("/", slow);

    // Each blocking send gets a thread of its own, so the client's limits are what holds requests
    // back. Capturing the client and URL by reference works because the get() calls finish before
    // the function returns.
    auto sendMany = [](const HttpClient& client, const std::string& url, int count) {
        std::vector<std::future<int>> results;
        for (int i = 0; i < count; ++i)
            results.push_back(std::async(std::launch::async, [&client, url] { return client.send(HttpRequest::get(url)).status; }));
        for (auto& result : results)
            EXPECT_EQ(result.get(), 200);
    };

    // Both hosts share one client, so its total limit applies: 6 for each host alone would allow
    // 12 at once, but at most 8 may run.
    HttpClient client;
    auto toFirst = std::async(std::launch::async, [&] { sendMany(client, first.url("/"), 10); });
    auto toSecond = std::async(std::launch::async, [&] { sendMany(client, second.url("/"), 10); });
    toFirst.get();
    toSecond.get();
    EXPECT_LE(first.mostConcurrentRequests(), 6);
    EXPECT_LE(second.mostConcurrentRequests(), 6);
    EXPECT_LE(mostRunning.load(), 8);

    LoopbackServer third;
    third.get("/", slow);
    // Six requests with two at a time take at least three rounds of 150 ms, enough overlap for a
    // third connection to show.
    HttpClient careful({.maxConnectionsPerHost = 2});
    sendMany(careful, third.url("/"), 6);
    EXPECT_LE(third.mostConcurrentRequests(), 2);
}
