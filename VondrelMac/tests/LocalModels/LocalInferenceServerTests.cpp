#include "VondrelMac/tests/LocalModels/LocalModelTestSupport.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Files/Folders.h"
#include "Platform/Net/RequestHook.h"
#include "Platform/Process/ChildProcess.h"
#include "Platform/Testing/AdoptingOrphans.h"
#include "VondrelMac/LocalModels/LocalInferenceServer.h"
#include "VondrelMac/LocalModels/ServerError.h"

#include <arpa/inet.h>
#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace vondrel;
using namespace vondrel::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using platform::testsupport::ScopedEnvironment;

namespace {

// What the fake server wrote about itself.
struct FakeRecord {
    int pid = 0;
    std::vector<std::string> arguments;
    // Chat requests: the Authorization header and the body.
    std::vector<std::pair<std::string, std::string>> chats;
};

bool isGone(int pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

std::string firstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The pid file beside a key file.
fs::path pidFile(fs::path keyFile) { return keyFile.replace_extension(".pid"); }

// When /proc says the process started, in clock ticks after boot (field 22).
uint64_t startTicks(int pid)
{
    const std::string line = firstLine("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    std::string field;
    for (int number = 3; number <= 22; ++number)
        fields >> field;
    return std::stoull(field);
}

// Whether something accepts connections on the loopback port.
bool isListening(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Counts the requests of the program while it lives.
class CountingHook : public platform::RequestHook {
public:
    platform::RequestDecision willSend(const platform::HttpRequest&) override
    {
        ++count;
        return platform::RequestDecision::allow();
    }
    void didFinish(const platform::HttpRequest&, const platform::RequestOutcome&) override { }
    std::atomic<int> count{0};
};

class InferenceServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        vondrel::testsupport::application<QApplication>();
        platform::writeFileAtomically(model, ggufFile(64));
    }

    LocalInferenceServer::Options options()
    {
        LocalInferenceServer::Options options;
        options.clock = clock;
        options.fallbackExecutables = {fakeLlamaServer()};
        options.stopGracePeriod = 300ms;
        return options;
    }

    // Runs the start on a task and moves the clock past each poll's pause
    // once the wait sleeps in it and the process listens on its port (or
    // has ended); rethrows what the start threw.
    // A step longer than the pause lets whole seconds pass between polls.
    void start(LocalInferenceServer& server, const std::string& modelID = "phi-4-mini-q4",
        platform::Clock::Duration step = 500ms)
    {
        fs::remove(recordFile);
        platform::Task task([&] { server.start(modelID, model, 8192, -1); });
        pump(server, task, step);
        task.wait();
    }

    void pump(LocalInferenceServer& server, platform::Task& task, platform::Clock::Duration step = 500ms)
    {
        while (!task.isFinished()) {
            if (!clock->waitForSleepers(1, 20ms))
                continue;
            if (isListening(server.port()) || (fs::exists(recordFile) && isGone(record().pid)))
                clock->advance(step);
            else
                std::this_thread::sleep_for(1ms);
        }
    }

    // The failure of a start, as the user reads it.
    std::string startFailure(LocalInferenceServer& server, platform::Clock::Duration step = 500ms)
    {
        try {
            start(server, "phi-4-mini-q4", step);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "(started)";
    }

    FakeRecord record() const
    {
        FakeRecord result;
        const platform::Json json = platform::parseJson(platform::readFile(recordFile));
        result.pid = json.at("pid").get<int>();
        result.arguments = json.at("arguments").get<std::vector<std::string>>();
        std::ifstream chats(recordFile.string() + ".chat");
        for (std::string line; std::getline(chats, line);) {
            const platform::Json chat = platform::parseJson(line);
            result.chats.emplace_back(chat.at("authorization").get<std::string>(), chat.at("body").get<std::string>());
        }
        return result;
    }

    FreshDataFolder data;
    fs::path model = data.folder / "model.gguf";
    fs::path recordFile = data.folder / "record.json";
    ScopedEnvironment recording{"FAKE_LLAMA_RECORD", recordFile.string()};
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
};

} // namespace

TEST_F(InferenceServerTest, StartsWithSixteenArgumentsAndAnswersChatsWithItsKey)
{
    ScopedEnvironment loading("FAKE_LLAMA_LOADING_POLLS", "3");
    ScopedEnvironment reply("FAKE_LLAMA_REPLY", "  Notes: ship Friday.\n");
    LocalInferenceServer server(options());
    start(server);
    EXPECT_EQ(server.state(), ServerState::running("phi-4-mini-q4"));
    EXPECT_EQ(server.currentModelID(), "phi-4-mini-q4");
    EXPECT_EQ(server.modelFilePath(), model);

    const FakeRecord started = record();
    ASSERT_EQ(started.arguments.size(), 16u);
    const fs::path keyFile = started.arguments[15];
    const std::string key = firstLine(keyFile);
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(started.arguments,
        (std::vector<std::string>{"--model", model.string(), "--port", std::to_string(server.port()), "--host", "127.0.0.1",
            "--ctx-size", "8192", "--n-gpu-layers", "-1", "--threads",
            std::to_string(LocalInferenceServer::threadCount(LocalInferenceServer::availableProcessors())), "--cont-batching",
            "--log-disable", "--api-key-file", keyFile.string()}));
    // The key is not on the command line, which every local user can read;
    // its file only this user can read.
    EXPECT_EQ(std::find(started.arguments.begin(), started.arguments.end(), key), started.arguments.end());
    EXPECT_EQ(fs::status(keyFile).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(keyFile.parent_path()).permissions(), fs::perms::owner_all);
    EXPECT_EQ(firstLine(pidFile(keyFile)), std::to_string(started.pid) + " " + std::to_string(startTicks(started.pid)))
        << "found by the next start should this program crash";
    EXPECT_GT(server.port(), 0);

    EXPECT_EQ(server.generate("You write notes.", "Transcript", 512), "  Notes: ship Friday.\n") << "returned as received";
    const auto chats = record().chats;
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_EQ(chats[0].first, "Bearer " + key);
    EXPECT_EQ(platform::parseJson(chats[0].second), platform::parseJson(R"({"messages":[{"role":"system","content":"You write notes."},)"
                                                                        R"({"role":"user","content":"Transcript"}],)"
                                                                        R"("max_tokens":512,"temperature":0.3,"stream":false})"));

    // Without the key the server answers nothing but its health.
    const auto url = "http://127.0.0.1:" + std::to_string(server.port());
    EXPECT_EQ(platform::HttpClient::shared()->send(platform::HttpRequest::postJson(url + "/v1/chat/completions", {})).status, 401);
    EXPECT_EQ(platform::HttpClient::shared()->send(platform::HttpRequest::get(url + "/health")).status, 200);

    // A second start takes another key.
    start(server, "phi-4-q4");
    EXPECT_NE(firstLine(record().arguments[15]), key);
    EXPECT_TRUE(isGone(started.pid)) << "the first server was stopped";
    EXPECT_EQ(server.state(), ServerState::running("phi-4-q4"));

    // The stop takes the key and the pid file with it.
    server.stopServer();
    EXPECT_FALSE(fs::exists(keyFile));
    EXPECT_FALSE(fs::exists(pidFile(keyFile)));
}

TEST_F(InferenceServerTest, AServerLeftByARunThatIsGoneIsEndedAtTheNextStart)
{
    const int gone = [] {
        const auto ended = platform::ChildProcess::launch({"/bin/true", {}, {}});
        ended->wait();
        return ended->pid();
    }();
    struct Case {
        const char* name;
        int owner;
        uint64_t tickShift;
        bool ended;
    };
    const Case cases[] = {
        {"its program is gone", gone, 0, true},
        {"its program still runs", int(::getppid()), 0, false},
        {"the pid belongs to another process now", gone, 1, false},
    };
    const fs::path run = platform::vondrelSupportDirectory() / "run";
    fs::create_directories(run);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment mode("FAKE_LLAMA_MODE", "ignore-term");
        const auto left = platform::ChildProcess::launch({fakeLlamaServer(),
            {"--model", model.string(), "--host", "127.0.0.1", "--port", std::to_string(LocalInferenceServer::freeLoopbackPort())},
            {}});
        const fs::path leftPid = run / ("llama-server-" + std::to_string(c.owner) + "-7.pid");
        std::ofstream(leftPid) << left->pid() << " " << startTicks(left->pid()) + c.tickShift << "\n";
        std::ofstream(pidFile(leftPid).replace_extension(".key")) << "old key\n";

        ScopedEnvironment normal("FAKE_LLAMA_MODE", "");
        LocalInferenceServer server(options());
        start(server);
        EXPECT_EQ(server.state(), ServerState::running("phi-4-mini-q4"));
        EXPECT_EQ(left->waitFor(c.ended ? 10s : 0s).has_value(), c.ended) << "killed after the grace period";
        // Only a running program's files stay.
        EXPECT_EQ(fs::exists(leftPid), c.owner != gone);
        EXPECT_EQ(fs::exists(fs::path(leftPid).replace_extension(".key")), c.owner != gone);
        server.stopServer();
        left->stop(0s);
        fs::remove(leftPid);
        fs::remove(fs::path(leftPid).replace_extension(".key"));
    }
}

// Left running, the server of a killed program would hold its model in
// memory for nobody until the next start found it.
TEST_F(InferenceServerTest, AServerEndsWhenTheProgramThatStartedItIsKilled)
{
    platform::testsupport::AdoptingOrphans orphans;
    ASSERT_TRUE(orphans.adopting);
    const fs::path portFile = data.folder / "port";
    const auto program = platform::ChildProcess::launch(
        {SERVING_PARENT, {portFile.string(), fakeLlamaServer().string(), model.string()}, {}});
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!fs::exists(portFile) && !program->termination() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(fs::exists(portFile)) << "the server started";
    const int server = record().pid;
    EXPECT_TRUE(isListening(std::stoi(firstLine(portFile))));

    program->kill();
    using Reason = platform::ProcessTermination::Reason;
    EXPECT_EQ(program->wait(), (platform::ProcessTermination{Reason::uncaughtSignal, SIGKILL}));
    EXPECT_EQ(orphans.awaitAdopted(server), (platform::ProcessTermination{Reason::uncaughtSignal, SIGKILL}));
}

TEST_F(InferenceServerTest, ThreadsAreTheProcessorsLessTwoButAtLeastFour)
{
    const std::pair<int, int> cases[] = {{1, 4}, {4, 4}, {6, 4}, {7, 5}, {8, 6}, {10, 8}, {64, 62}};
    for (const auto& [processors, threads] : cases)
        EXPECT_EQ(LocalInferenceServer::threadCount(processors), threads) << processors;
    EXPECT_GE(LocalInferenceServer::availableProcessors(), 1);
}

TEST_F(InferenceServerTest, AnyOtherReadyAnswerCountsAsReady)
{
    for (const char* body : {"ready", R"({"status":"error"})", R"(["ok"])", R"({"status":7})"}) {
        SCOPED_TRACE(body);
        ScopedEnvironment health("FAKE_LLAMA_HEALTH_BODY", body);
        LocalInferenceServer server(options());
        start(server);
        EXPECT_EQ(server.state(), ServerState::running("phi-4-mini-q4"));
        server.stopServer();
    }
}

TEST_F(InferenceServerTest, AnotherServerOnThePortAfterOursEndedIsAConflict)
{
    platform::LoopbackServer other;
    other.get("/health", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"status":"ok"})", "application/json");
    });
    ScopedEnvironment mode("FAKE_LLAMA_MODE", "exit-now");
    ScopedEnvironment code("FAKE_LLAMA_EXIT_CODE", "1");
    auto settings = options();
    settings.choosePort = [&] { return other.port(); };
    LocalInferenceServer server(settings);

    platform::Task task([&] { server.start("phi-4-mini-q4", model, 8192, -1); });
    // Our process has ended before the first poll.
    while (server.state() != ServerState::error("Server exited with code 1"))
        std::this_thread::sleep_for(1ms);
    pump(server, task);
    const std::string conflict = "Inference error: Health endpoint responded but our server process is not running — a different "
                                 "process may be on port "
        + std::to_string(other.port()) + ".";
    try {
        task.wait();
        FAIL() << "started";
    } catch (const ServerError& error) {
        EXPECT_EQ(error.kind(), ServerError::Kind::inferenceError);
        EXPECT_EQ(error.what(), conflict);
    }
    EXPECT_EQ(server.state(), ServerState::error(conflict));
    EXPECT_EQ(server.currentModelID(), "phi-4-mini-q4") << "kept after a failed start";
}

TEST_F(InferenceServerTest, AServerThatNeverGetsReadyTimesOutAndIsEnded)
{
    ScopedEnvironment mode("FAKE_LLAMA_MODE", "never-ready");
    LocalInferenceServer server(options());
    const auto before = clock->now();
    EXPECT_EQ(startFailure(server, 10s), "Server failed to start within timeout. The model may be too large for your RAM.");
    EXPECT_GE(clock->now() - before, std::chrono::seconds(120));
    EXPECT_EQ(server.state(), ServerState::error("Server failed to start within timeout. The model may be too large for your RAM."));
    EXPECT_TRUE(isGone(record().pid));
}

TEST_F(InferenceServerTest, AServerThatEndsByItselfShowsItsExitInTheState)
{
    const std::pair<const char*, std::string> cases[] = {
        {"", "Server exited with code 9"},
        {"exit-later", "Server exited with code 3"},
    };
    for (const auto& [mode, text] : cases) {
        SCOPED_TRACE(text);
        ScopedEnvironment variable("FAKE_LLAMA_MODE", std::string(mode));
        ScopedEnvironment code("FAKE_LLAMA_EXIT_CODE", "3");
        LocalInferenceServer server(options());
        start(server);
        if (std::string(mode).empty())
            ::kill(record().pid, SIGKILL);
        ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return server.state() == ServerState::error(text); })) << server.state().text;
        EXPECT_THROW(server.generate("s", "p", 10), ServerError);
    }
}

TEST_F(InferenceServerTest, AModelFileWithoutTheMagicEndsTheStartAtOnce)
{
    platform::writeFileAtomically(model, std::string_view("not a model"));
    LocalInferenceServer server(options());
    const auto before = clock->now();
    EXPECT_EQ(startFailure(server), "Inference error: Server exited with code 1");
    EXPECT_LT(clock->now() - before, std::chrono::seconds(120)) << "no need to wait for a process that ended";
}

TEST_F(InferenceServerTest, ChatFailuresAndNoRequestWhileNotRunning)
{
    const fs::path script = data.folder / "chat.json";
    ScopedEnvironment chat("FAKE_LLAMA_CHAT_SCRIPT", script.string());
    LocalInferenceServer server(options());

    auto hook = std::make_shared<CountingHook>();
    const auto previous = platform::HttpClient::setRequestHook(hook);
    for (const auto& state : {ServerState::stopped(), ServerState::starting(), ServerState::error("earlier")}) {
        server.setState(state);
        try {
            server.generate("s", "p", 10);
            ADD_FAILURE() << "generated";
        } catch (const ServerError& error) {
            EXPECT_EQ(error.kind(), ServerError::Kind::notRunning);
            EXPECT_STREQ(error.what(), "Local inference server is not running.");
        }
        EXPECT_EQ(server.state(), state);
    }
    EXPECT_EQ(hook->count, 0) << "no request was sent";
    platform::HttpClient::setRequestHook(previous);

    // Running in name only: no process of ours behind it.
    server.setState(ServerState::running("phi"));
    EXPECT_THROW(server.generate("s", "p", 10), ServerError);
    EXPECT_EQ(server.state(), ServerState::error("Server process is no longer running — a different process may be on port 0."));

    start(server);
    const std::string long1000(1000, 'x');
    const std::pair<platform::Json, std::string> cases[] = {
        {{{"status", 500}, {"body", long1000}}, "Inference error: HTTP 500: " + long1000.substr(0, 200)},
        {{{"status", 503}, {"body", "not text"}, {"invalidUtf8", true}}, "Inference error: HTTP 503: "},
        {{{"status", 200}, {"body", R"({"choices":[]})"}}, "Inference error: Invalid response format"},
        {{{"status", 200}, {"body", R"({"choices":[{"message":{"role":"assistant"}}]})"}}, "Inference error: Invalid response format"},
        {{{"status", 200}, {"body", "plain text"}}, "Inference error: Invalid response format"},
        {{{"status", 201}, {"body", R"({"choices":[{"message":{"content":"Done"}}]})"}}, "Done"},
    };
    for (const auto& [reply, expected] : cases) {
        SCOPED_TRACE(expected);
        platform::writeFileAtomically(script, platform::writeJson(reply));
        std::string result;
        try {
            result = server.generate("s", "p", 10);
        } catch (const ServerError& error) {
            result = error.what();
        }
        EXPECT_EQ(result, expected);
        EXPECT_EQ(server.state().kind, ServerState::Kind::running) << "a failed chat changes no state";
    }
}

TEST_F(InferenceServerTest, StopEndsEvenAServerThatIgnoresTerminate)
{
    ScopedEnvironment mode("FAKE_LLAMA_MODE", "ignore-term");
    LocalInferenceServer server(options());
    start(server);
    const int pid = record().pid;
    server.stopServer();
    EXPECT_TRUE(isGone(pid));
    EXPECT_EQ(server.state(), ServerState::stopped()) << "an ending we asked for is no error";
    EXPECT_EQ(server.currentModelID(), std::nullopt);
    EXPECT_EQ(server.modelFilePath(), std::nullopt);
    server.stopServer();
    EXPECT_EQ(server.state(), ServerState::stopped());
}

TEST_F(InferenceServerTest, ACancelledStartEndsItsProcessAndStops)
{
    ScopedEnvironment mode("FAKE_LLAMA_MODE", "never-ready");
    LocalInferenceServer server(options());
    platform::Task task([&] { server.start("phi-4-mini-q4", model, 8192, -1); });
    ASSERT_TRUE(clock->waitForSleepers(1));
    while (!isListening(server.port()))
        std::this_thread::sleep_for(1ms);
    clock->advance(500ms);
    ASSERT_TRUE(clock->waitForSleepers(1)) << "one poll done";
    task.cancel();
    EXPECT_THROW(task.wait(), platform::CancellationError);
    EXPECT_EQ(server.state(), ServerState::stopped());
    EXPECT_TRUE(isGone(record().pid));
}

TEST_F(InferenceServerTest, WithoutAnExecutableNothingStarts)
{
    auto settings = options();
    settings.fallbackExecutables = {data.folder / "missing", model};
    LocalInferenceServer server(settings);
    EXPECT_FALSE(server.serverBinaryAvailable());
    EXPECT_EQ(server.serverBinaryURL(), std::nullopt) << "a file that is not executable is passed over";
    try {
        server.start("phi", model, 8192, -1);
        FAIL() << "started";
    } catch (const ServerError& error) {
        EXPECT_EQ(error.kind(), ServerError::Kind::noBinary);
    }
    EXPECT_EQ(server.state(), ServerState::stopped());
    EXPECT_FALSE(fs::exists(recordFile)) << "nothing was launched";

    // A downloaded file counts as available, but only an executable one runs.
    platform::writeFileAtomically(LocalInferenceServer::binDirectory() / "llama-server", std::string_view("#!/bin/sh\n"));
    settings.fallbackExecutables = {fakeLlamaServer()};
    LocalInferenceServer withFile(settings);
    EXPECT_TRUE(withFile.serverBinaryAvailable());
    EXPECT_EQ(withFile.serverBinaryURL(), fakeLlamaServer());
    fs::permissions(LocalInferenceServer::binDirectory() / "llama-server", fs::perms(0755));
    EXPECT_EQ(withFile.serverBinaryURL(), LocalInferenceServer::binDirectory() / "llama-server");
}
