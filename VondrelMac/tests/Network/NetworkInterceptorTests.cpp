#include "VondrelMac/tests/State/AppStateFixture.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Crypto/Sha256.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Net/HttpError.h"
#include "Platform/Net/Testing/LoopbackServer.h"
#include "VondrelCore/AI/EnhanceService.h"
#include "VondrelCore/Network/NetworkLogChain.h"
#include "VondrelCore/Network/NetworkLogExport.h"
#include "VondrelCore/tests/AI/CloudStandIn.h"
#include "VondrelCore/tests/Network/NetworkLogTesting.h"
#include "VondrelMac/Network/NetworkInterceptor.h"
#include "VondrelMac/AI/BackendError.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vondrel;
using namespace vondrel::test;
using namespace std::chrono_literals;

TEST(NetworkInterceptor, OfflineModeRefusesRequestsThatLeaveTheMachineOnly)
{
    platform::LoopbackServer server;
    server.get("/ping", [](const httplib::Request&, httplib::Response& response) { response.set_content("pong", "text/plain"); });
    server.routeHost("updates.vondrel.invalid", server.port());
    NetworkInterceptor::registerInterceptor();
    NetworkInterceptor::registerInterceptor();
    ASSERT_TRUE(NetworkInterceptor::isRegistered());
    auto client = platform::HttpClient::shared();
    const std::string remote = "http://updates.vondrel.invalid:" + std::to_string(server.port()) + "/ping";

    NetworkInterceptor::setOfflineMode(false);
    EXPECT_EQ(client->send(platform::HttpRequest::get(remote)).body, "pong");

    NetworkInterceptor::setOfflineMode(true);
    try {
        client->send(platform::HttpRequest::get(remote));
        ADD_FAILURE() << "a remote request went out while offline";
    } catch (const platform::HttpError& error) {
        EXPECT_EQ(error.kind(), platform::HttpError::Kind::refused);
        EXPECT_STREQ(error.what(), "Vondrel is in offline mode. All network requests are blocked.");
    }
    EXPECT_EQ(client->send(platform::HttpRequest::get(server.url("/ping"))).body, "pong")
        << "the loopback interface (the local model server) stays reachable";
    EXPECT_EQ(server.requestCount(), 2u);
    NetworkInterceptor::setOfflineMode(false);

    EXPECT_FALSE(NetworkInterceptor::shouldIntercept("http://localhost:8847/health"));
    EXPECT_FALSE(NetworkInterceptor::shouldIntercept("http://LOCALHOST:8847/health"));
    EXPECT_FALSE(NetworkInterceptor::shouldIntercept("http://[::1]:8847/health"));
    EXPECT_FALSE(NetworkInterceptor::shouldIntercept("not a url"));
    EXPECT_TRUE(NetworkInterceptor::shouldIntercept("https://api.anthropic.com/v1/messages"));
}

namespace {

// The interceptor logging into a store of the test's own, on the GUI thread.
class InterceptorLogging : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log fixture has made the application already.
        vondrel::testsupport::application();
        NetworkInterceptor::registerInterceptor();
        NetworkInterceptor::setOfflineMode(false);
        NetworkEndpoints endpoints = NetworkEndpoints::standard();
        endpoints.updateFeedHost = "updates.vondrel.invalid";
        store = log.makeStore(endpoints);
        NetworkInterceptor::setActivityStore(store);
    }
    void TearDown() override
    {
        NetworkInterceptor::setOfflineMode(false);
        NetworkInterceptor::setActivityStore(nullptr);
    }

    // Lets the posted records arrive.
    std::vector<NetworkLogEntry> entriesAfter(size_t count)
    {
        for (int i = 0; i < 2000 && store->totalCount() < int64_t(count); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
        // Anything more would have been posted by now as well.
        QCoreApplication::processEvents();
        return store->allEntries();
    }

    NetworkLogFixture log;
    std::shared_ptr<NetworkActivityStore> store;
    std::shared_ptr<platform::HttpClient> client = platform::HttpClient::shared();
};

platform::LoopbackServer plainServer(std::vector<std::string> hosts)
{
    return platform::LoopbackServer({.security = platform::LoopbackServer::Security::plain, .hostNames = std::move(hosts)});
}

} // namespace

TEST_F(InterceptorLogging, AnAIRequestIsLoggedWithItsBodyHashAndStatus)
{
    platform::LoopbackServer api({.security = platform::LoopbackServer::Security::tls, .hostNames = {"api.openai.com"}});
    api.post("/v1/chat/completions", [](const httplib::Request&, httplib::Response& response) {
        response.status = 201;
        response.set_content("{}", "application/json");
    });
    const std::string body(1000, 'x');
    for (const std::string host : {"api.openai.com", "API.OpenAI.COM"}) {
        platform::HttpRequest request;
        request.method = "POST";
        request.url = "https://" + host + "/v1/chat/completions";
        request.body = body;
        EXPECT_EQ(client->send(request).status, 201);
    }
    const auto entries = entriesAfter(2);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].host, "API.OpenAI.COM") << "the host is kept as the URL spells it";
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.categoryRaw, "ai-inference");
        EXPECT_EQ(entry.path, "/v1/chat/completions");
        EXPECT_EQ(entry.method, "POST");
        EXPECT_EQ(entry.bytesSent, 1000);
        EXPECT_EQ(entry.bodyHash, platform::sha256Hex(body));
        EXPECT_EQ(entry.responseStatus, 201);
        EXPECT_EQ(entry.notSent, "Transcript excerpt sent for AI processing. No raw audio transmitted.");
        EXPECT_FALSE(entry.isAnomaly);
    }
}

TEST_F(InterceptorLogging, StatusesOfAnsweredAndFailedRequests)
{
    auto server = plainServer({"huggingface.co"});
    // 404 for everything: no route.
    EXPECT_EQ(client->send(platform::HttpRequest::get("http://huggingface.co/missing%20file")).status, 404);
    // Nothing listens for this host: the connection is refused.
    std::string reason;
    try {
        client->send(platform::HttpRequest::get("http://hf.co/api/models"));
        ADD_FAILURE() << "answered";
    } catch (const platform::HttpError& error) {
        reason = error.what();
    }

    const auto entries = entriesAfter(2);
    ASSERT_EQ(entries.size(), 2u);
    const auto& answered = entries[0].host == "huggingface.co" ? entries[0] : entries[1];
    const auto& failed = entries[0].host == "huggingface.co" ? entries[1] : entries[0];
    EXPECT_EQ(answered.responseStatus, 404);
    EXPECT_EQ(answered.path, "/missing file");
    EXPECT_EQ(answered.categoryRaw, "model-download");
    EXPECT_EQ(answered.notSent, "Downloading model weights or binary. No user data transmitted.");
    EXPECT_EQ(answered.failure, "") << "an answer, even a 404, is no failure";
    EXPECT_EQ(failed.host, "hf.co");
    EXPECT_EQ(failed.responseStatus, 0);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(failed.failure, reason) << "the log says why, in the words the caller got";
    EXPECT_FALSE(store->verifyChain()) << "the failure is part of a record that verifies";
}

TEST_F(InterceptorLogging, ACancelledRequestLeavesNoRecord)
{
    auto server = plainServer({"huggingface.co"});
    std::atomic<bool> arrived = false;
    server.get("/slow", [&](const httplib::Request&, httplib::Response& response) {
        arrived = true;
        server.stopping().waitFor(10s);
        response.set_content("late", "text/plain");
    });
    platform::Task task([&] { client->send(platform::HttpRequest::get("http://huggingface.co/slow")); });
    for (int i = 0; i < 1000 && !arrived; ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(arrived);
    task.cancel();
    EXPECT_THROW(task.wait(), platform::CancellationError);

    client->send(platform::HttpRequest::get("http://huggingface.co/after"));
    const auto entries = entriesAfter(1);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, "/after");
}

TEST_F(InterceptorLogging, OfflineRequestsAreRefusedAndLoggedOnceAsBlocked)
{
    auto server = plainServer({"api.anthropic.com"});
    server.post("/v1/messages", [](const httplib::Request&, httplib::Response& response) { response.set_content("{}", "application/json"); });
    NetworkInterceptor::setOfflineMode(true);
    try {
        client->send(platform::HttpRequest::postJson("http://api.anthropic.com/v1/messages", platform::Json::object()));
        ADD_FAILURE() << "sent while offline";
    } catch (const platform::HttpError& error) {
        EXPECT_EQ(error.kind(), platform::HttpError::Kind::refused);
        EXPECT_STREQ(error.what(), "Vondrel is in offline mode. All network requests are blocked.");
    }
    EXPECT_EQ(server.requestCount(), 0u);
    const auto entries = entriesAfter(1);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].categoryRaw, "blocked");
    EXPECT_EQ(entries[0].bytesSent, 0);
    EXPECT_EQ(entries[0].bodyHash, platform::sha256Hex(""));
    EXPECT_EQ(entries[0].responseStatus, 0);
    EXPECT_EQ(entries[0].notSent, "Request blocked by offline mode.");
    EXPECT_FALSE(entries[0].isAnomaly);
}

TEST_F(InterceptorLogging, LoopbackIsNeverLogged)
{
    auto server = plainServer({"huggingface.co"});
    server.get("/.*", [](const httplib::Request&, httplib::Response& response) { response.set_content("ok", "text/plain"); });
    for (const bool offline : {false, true}) {
        NetworkInterceptor::setOfflineMode(offline);
        EXPECT_EQ(client->send(platform::HttpRequest::get(server.url("/health"))).body, "ok");
        EXPECT_EQ(client->send(platform::HttpRequest::get("http://localhost:" + std::to_string(server.port()) + "/health")).body, "ok");
    }
    NetworkInterceptor::setOfflineMode(false);
    // Records arrive in the order they were posted: once this one is in, any
    // loopback record would be too.
    client->send(platform::HttpRequest::get("http://huggingface.co/marker"));
    const auto entries = entriesAfter(1);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, "/marker");
}

TEST_F(InterceptorLogging, CategoriesAndAnomaliesByHost)
{
    struct Case {
        std::string host;
        std::string category;
        bool isAnomaly;
    };
    const std::vector<Case> cases{
        {"api.github.com", "anomaly", false}, // known to the store, no category rule
        {"evilhf.co", "anomaly", true},       // ends with the Hub's letters, no dot
        {"objects.githubusercontent.com", "model-download", false},
        {"updates.vondrel.invalid", "update-check", false},
        {"tracker.example", "anomaly", true},
    };
    std::vector<std::string> hosts;
    for (const auto& c : cases)
        hosts.push_back(c.host);
    auto server = plainServer(hosts);
    server.get("/.*", [](const httplib::Request&, httplib::Response& response) { response.set_content("ok", "text/plain"); });
    for (const auto& c : cases)
        client->send(platform::HttpRequest::get("http://" + c.host + "/x"));

    const auto entries = entriesAfter(cases.size());
    ASSERT_EQ(entries.size(), cases.size());
    for (const auto& c : cases) {
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.host == c.host; });
        ASSERT_NE(it, entries.end()) << c.host;
        EXPECT_EQ(it->categoryRaw, c.category) << c.host;
        EXPECT_EQ(it->isAnomaly, c.isAnomaly) << c.host;
    }
    EXPECT_TRUE(store->hasAnomalies());
}

TEST_F(InterceptorLogging, ARedirectToAnUnknownHostIsAnAnomaly)
{
    auto server = plainServer({"huggingface.co", "tracker.example"});
    server.get("/start", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("http://tracker.example/landing");
    });
    server.get("/landing", [](const httplib::Request&, httplib::Response& response) { response.set_content("ok", "text/plain"); });
    EXPECT_EQ(client->send(platform::HttpRequest::get("http://huggingface.co/start")).status, 200);

    const auto entries = entriesAfter(1);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].host, "huggingface.co");
    EXPECT_EQ(entries[0].path, "/start");
    EXPECT_EQ(entries[0].categoryRaw, "anomaly");
    EXPECT_TRUE(entries[0].isAnomaly);
    EXPECT_EQ(store->lastAnomalyMessage(), "Unexpected network request to tracker.example");
}

TEST_F(InterceptorLogging, RequestsFromManyThreadsAreAllLoggedInOneChain)
{
    auto server = plainServer({"huggingface.co"});
    server.get("/.*", [](const httplib::Request&, httplib::Response& response) { response.set_content("ok", "text/plain"); });
    constexpr int threads = 8;
    constexpr int each = 10;
    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; i < each; ++i)
                client->send(platform::HttpRequest::get("http://huggingface.co/" + std::to_string(t) + "/" + std::to_string(i)));
        });
    for (auto& sender : senders)
        sender.join();
    const auto entries = entriesAfter(threads * each);
    EXPECT_EQ(entries.size(), size_t(threads * each));
    EXPECT_FALSE(store->verifyChain());
}

namespace {

class AppStateNetworkLog : public AppStateTest {
protected:
    void TearDown() override
    {
        NetworkInterceptor::setOfflineMode(false);
        NetworkInterceptor::setActivityStore(nullptr);
    }

    // The program's launch wiring, for a state the test made.
    void wire(AppState& state)
    {
        NetworkInterceptor::setActivityStore(state.networkActivityStore());
        NetworkInterceptor::registerInterceptor();
    }
};

} // namespace

TEST_F(AppStateNetworkLog, CloudRequestsOfflineBlocksAnomaliesAndARestart)
{
    AnthropicStandIn api;
    api.reply({200, AnthropicStandIn::textReply("## Notes")});
    platform::LoopbackServer local;
    local.get("/health", [](const httplib::Request&, httplib::Response& response) { response.set_content("ok", "text/plain"); });
    auto elsewhere = plainServer({"tracker.example"});
    variables["ANTHROPIC_API_KEY"] = "sk-ant-api03-from-env";
    settings->setString("vondrel.updateFeedURL", "https://Updates.Vondrel.invalid/feed.xml");
    auto state = makeState();
    state->settings().setAISummaryModel(AISummaryModel::sonnet);
    wire(*state);
    auto& store = *state->networkActivityStore();
    EXPECT_EQ(store.endpoints().category("updates.vondrel.invalid"), NetworkCategory::updateCheck);
    EXPECT_TRUE(store.isKnownHost("updates.vondrel.invalid"));

    const auto provider = state->ai().activeLLMClient();
    EXPECT_EQ(EnhanceService::enhance(*provider, "", "[00:00] Ana: We ship the budget report on Friday.\n[00:09] Bo: I will send it to finance.", "Standup", "", {}).markdown, "## Notes");
    ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return store.totalCount() == 1; }));
    ASSERT_EQ(api.requestCount(), 1u);
    const std::string sent = api.requests().front().body;
    const auto logged = store.allEntries().front();
    EXPECT_EQ(logged.host, "api.anthropic.com");
    EXPECT_EQ(logged.path, "/v1/messages");
    EXPECT_EQ(logged.method, "POST");
    EXPECT_EQ(logged.categoryRaw, "ai-inference");
    EXPECT_EQ(logged.bytesSent, int64_t(sent.size()));
    EXPECT_EQ(logged.bodyHash, platform::sha256Hex(sent));
    EXPECT_EQ(logged.responseStatus, 200);

    state->settings().toggleOfflineMode();
    try {
        provider->generate("system", "prompt", 100);
        ADD_FAILURE() << "the cloud client reached out while offline";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Vondrel is in offline mode. All network requests are blocked.");
    }
    EXPECT_THROW(state->ai().activeLLMClient(), BackendError) << "the state refuses before any request";
    EXPECT_EQ(platform::HttpClient::shared()->send(platform::HttpRequest::get(local.url("/health"))).body, "ok");
    ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return store.totalCount() == 2; }));
    EXPECT_EQ(store.allEntries().front().categoryRaw, "blocked");
    EXPECT_EQ(api.requestCount(), 1u);

    state->settings().toggleOfflineMode();
    EXPECT_FALSE(store.hasAnomalies());
    platform::HttpClient::shared()->send(platform::HttpRequest::get("http://tracker.example/pixel"));
    ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return store.totalCount() == 3; }));
    EXPECT_TRUE(store.hasAnomalies());
    EXPECT_EQ(store.lastAnomalyMessage(), "Unexpected network request to tracker.example");
    EXPECT_FALSE(store.verifyChain());

    const auto exported = store.exportJSON();
    ASSERT_TRUE(exported);
    const auto file = NetworkLogExport::decode(*exported);
    ASSERT_EQ(file.entryCount, 3);
    std::vector<NetworkLogEntry> oldestFirst;
    for (auto it = file.entries.rbegin(); it != file.entries.rend(); ++it)
        oldestFirst.push_back(it->entry());
    EXPECT_FALSE(firstBrokenExportedLink(oldestFirst));

    state.reset();
    state = makeState();
    EXPECT_EQ(state->networkActivityStore()->totalCount(), 3);
    EXPECT_FALSE(state->networkActivityStore()->verifyChain());
}
