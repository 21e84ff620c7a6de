/*
 * Brings requests into a series of waiting phases, cancels the task running them and checks how
 * they end. Raw listening sockets play the peers that never finish a connection or a handshake,
 * while a loopback server holds back headers or the rest of a body. Each case polls until its
 * phase is reached, then cancels and times the end. The server and the body flag are shared by the
 * cases, so progress is measured from values taken or reset just before each request.
 */
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Net/Testing/LoopbackServer.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace platform;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A loopback port that never answers. With `filled`, its one-place accept
// queue is taken first, so a client's connection stays unestablished; without,
// connections are established by the kernel and then nothing is ever said
// (a TLS handshake never completes).
class SilentListener {
public:
    explicit SilentListener(bool filled)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays zero, so the kernel picks a free one; getsockname then writes it back
        // into the same address, which the fillers connect to.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0
            || ::listen(listener_, filled ? 0 : 16) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no loopback listener");
        port_ = ntohs(address.sin_port);
        for (int i = 0; filled && i < 3; ++i) {
            // The fillers are non-blocking because those beyond the queue's one place get no
            // answer, and a blocking connect would hang the constructor.
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
            // They stay open as long as the listener, since nothing here accepts them and their
            // place in the queue must remain taken.
            fillers_.push_back(filler);
        }
    }
    ~SilentListener()
    {
        for (int filler : fillers_)
            ::close(filler);
        ::close(listener_);
    }
    // A copy would close the same descriptors a second time.
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

std::string piece(size_t size) { return std::string(size, 'b'); }

} // namespace

// Cancelling the task ends the request at once whatever it is waiting for,
// with CancellationError, the hook told "cancelled", and no file left behind.
TEST(HttpCancellation, EndsTheRequestPromptlyInEveryPhase)
{
    LoopbackServer server;
    // Set by the server's handler and polled by the test, hence atomic.
    std::atomic<bool> bodyStarted{false};
    // Headers and 64 KiB of a 1 MB body, then nothing until the server stops.
    server.get("/held-body", [&](const httplib::Request&, httplib::Response& response) {
        response.set_header("ETag", "\"fixed\"");
        response.set_content_provider(1'000'000, "application/octet-stream",
            [&, token = server.stopping()](size_t offset, size_t, httplib::DataSink& sink) {
                // The first call has offset 0 and sends 65,536 bytes. The next call, at offset
                // 65,536, raises the flag and holds, so the flag means that a first piece has
                // already been handed over.
                if (offset > 0) {
                    bodyStarted = true;
                    token.waitFor(60s);
                    return false;
                }
                // The temporary string lives until the end of this statement, so its data outlasts
                // the write.
                sink.write(piece(64 * 1024).data(), 64 * 1024);
                return true;
            });
    });
    server.get("/held-headers", [token = server.stopping()](const httplib::Request&, httplib::Response& response) {
        token.waitFor(60s);
        response.set_content("late", "text/plain");
    });
    SilentListener unestablished(true);
    SilentListener established(false);

    struct Case {
        std::string phase;
        std::string url;
        bool toFile;
        // Whether the request has got as far as the phase, given the
        // server's request count before it and when it started.
        std::function<bool(size_t, std::chrono::steady_clock::time_point)> reached;
    };
    // An unanswered connection shows nothing to wait for: give it time.
    const auto settled = [](size_t, std::chrono::steady_clock::time_point started) {
        return std::chrono::steady_clock::now() >= started + 300ms;
    };
    // The count runs on from case to case, so arrival means more requests than before this one,
    // not more than zero.
    const auto arrived = [&](size_t before, auto) { return server.requestCount() > before; };
    const Case cases[] = {
        {"connecting", "http://127.0.0.1:" + std::to_string(unestablished.port()) + "/", false, settled},
        {"TLS handshake", "https://127.0.0.1:" + std::to_string(established.port()) + "/", false, settled},
        {"waiting for headers", server.url("/held-headers"), false, arrived},
        {"waiting for headers, to a file", server.url("/held-headers"), true, arrived},
        {"receiving the body", server.url("/held-body"), false, [&](size_t, auto) { return bodyStarted.load(); }},
        {"receiving the body, to a file", server.url("/held-body"), true, [&](size_t, auto) { return bodyStarted.load(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        // Counts the reports instead of setting a flag, so a second cancelled outcome for one
        // request would show as 2.
        struct Hook : RequestHook {
            std::atomic<int> cancelled{0};
            RequestDecision willSend(const HttpRequest&) override { return RequestDecision::allow(); }
            void didFinish(const HttpRequest&, const RequestOutcome& outcome) override
            {
                cancelled += outcome.result == RequestOutcome::Result::cancelled;
            }
        };
        const auto hook = std::make_shared<Hook>();
        // Puts the earlier hook back when the case's scope ends, also when the ASSERT below
        // returns from the test early.
        const struct Installed {
            std::shared_ptr<RequestHook> previous;
            ~Installed() { HttpClient::setRequestHook(previous); }
        } installed{HttpClient::setRequestHook(hook)};
        testsupport::TemporaryFolder folder;
        const fs::path destination = folder.path() / "received.bin";
        // Without this reset the second body case would find the flag still true from the first
        // and cancel before its own body began.
        bodyStarted = false;
        const size_t requestsBefore = server.requestCount();

        const auto started = std::chrono::steady_clock::now();
        Task task([&] {
            HttpRequest request = HttpRequest::get(c.url);
            // Far longer than the 30 s wait and the 5 s limit below, so a timeout cannot be what
            // ends the request.
            request.timeout = 1800s;
            if (c.toFile)
                HttpClient::shared()->download(request, destination);
            else
                HttpClient::shared()->send(request);
        });
        // Bounds the polling, so a phase that is never reached cannot hang the test.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!c.reached(requestsBefore, started) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        // A request that has already ended would say nothing about cancellation.
        ASSERT_FALSE(task.isFinished());

        const auto cancelled = std::chrono::steady_clock::now();
        task.cancel();
        EXPECT_THROW(task.wait(), CancellationError);
        // The limit is well under the 60 s for which the handlers hold back, so a request that
        // merely waits out the server fails here.
        EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 5s);
        EXPECT_EQ(hook->cancelled, 1);
        EXPECT_TRUE(fs::is_empty(folder.path()));
    }
}
