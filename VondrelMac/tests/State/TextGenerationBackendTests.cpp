/*
 * Runs the text generation backend over the fixture's fake server and model manager and checks
 * which provider it hands out, when it drops cached clients, and how activations report back.
 * Tests set the fixture's plain fields and call makeBackend, whose callbacks read those fields at
 * the moment they are asked. Activations run as background work, so a test waits for the
 * background to go idle before it looks at their results.
 */
#include "VondrelMac/tests/State/AppStateFixture.h"

#include "VondrelCore/AI/ClaudeClient.h"
#include "VondrelCore/AI/EmailDraftService.h"
#include "VondrelCore/AI/EnhanceService.h"
#include "VondrelCore/AI/OpenAIClient.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelMac/AI/BackendError.h"
#include "VondrelMac/AI/TextGenerationBackend.h"

#include <atomic>
#include <variant>

using namespace vondrel;
using namespace vondrel::test;

namespace {

// The longest a test waits for background work. The waits are asserted, so running over it ends
// the test as a failure.
constexpr auto kTaskWait = std::chrono::seconds(10);

// A backend over the fixture's fakes, with summary-model and offline choices
// of the test's own; the summary-model changes it asks for are written down.
class TextGenerationBackendTest : public AppStateTest {
protected:
    // Builds a new key store and backend, leaving nothing cached from an earlier one. The
    // callbacks capture the fixture and not copies, so summaryModel, offline and variables may
    // still change afterwards.
    void makeBackend()
    {
        ApiKeyStore::Options options;
        // Key variables are looked up in the test's own map, so keys set on the machine running
        // the tests do not come through here.
        options.environment = [this](const char* name) -> std::optional<std::string> {
            auto it = variables.find(name);
            return it == variables.end() ? std::nullopt : std::optional(it->second);
        };
        options.supportFolder = folder / "support";
        apiKeys = std::make_unique<ApiKeyStore>(keys, options);
        TextGenerationBackend::Choices choices;
        choices.summaryModel = [this] { return summaryModel; };
        // Writing the choice back lets the backend's next question see the model it asked for,
        // while the list keeps every request in order.
        choices.selectSummaryModel = [this](AISummaryModel model) {
            selected.push_back(model);
            summaryModel = model;
        };
        choices.isOfflineMode = [this] { return offline; };
        backend = std::make_unique<TextGenerationBackend>(manager, server, *apiKeys, settings, background, choices);
        // No receiver object is given, so these lambdas run directly in whichever thread emits the
        // signal.
        QObject::connect(backend.get(), &TextGenerationBackend::keyMissing, [this] { ++keysMissing; });
        // The user's failed asks are alerts; the program's own are told quietly.
        QObject::connect(backend.get(), &TextGenerationBackend::activationFailed,
            [this](const std::string&, const std::string& text, bool asked) { (asked ? alerts : quiet).push_back(text); });
    }

    void TearDown() override
    {
        // Work is cancelled before the backend it may be using goes, and the backend goes before
        // the base class tears down, since it was built over the fixture's fakes.
        background.cancelAll();
        backend.reset();
        AppStateTest::TearDown();
    }

    AISummaryModel summaryModel = AISummaryModel::localBest;
    bool offline = false;
    std::vector<AISummaryModel> selected;
    int keysMissing = 0;
    // Failures of activations the user asked for; those asked for by the program go to quiet.
    std::vector<std::string> alerts;
    std::vector<std::string> quiet;
    // Members are destroyed in reverse order, so the backend goes before the key store and the
    // background tasks it was built over.
    std::unique_ptr<ApiKeyStore> apiKeys;
    BackgroundTasks background;
    std::unique_ptr<TextGenerationBackend> backend;
};

} // namespace

// Tries one combination per row. Both the provider and the number of keyMissing signals are
// checked, because a refusal for another reason must not send the user to enter a key.
TEST_F(TextGenerationBackendTest, TheProviderFollowsTheModelTheServerTheOfflineSwitchAndTheKeys)
{
    enum class Provider {
        server,
        claude,
        openAI
    };
    struct Case {
        AISummaryModel model;
        bool offline;
        bool serverRunning;
        bool keys;
        std::variant<Provider, int> expected; // a provider or a BackendError code
        int keysMissing;
    };
    // The codes read off the rows: -1 is a cloud model without its key, -2 a local model with the
    // server stopped, -3 a cloud model while offline. The gpt4o row without keys gives -3 and no
    // keyMissing, so offline is decided before keys. The sonnet row gives -3 although the server
    // runs, so a cloud model does not fall back to the local one.
    const Case cases[] = {
        {AISummaryModel::localBest, true, true, false, Provider::server, 0},
        {AISummaryModel::localFast, false, false, true, -2, 0},
        {AISummaryModel::sonnet, true, true, true, -3, 0},
        {AISummaryModel::gpt4o, true, false, false, -3, 0},
        {AISummaryModel::haiku, false, false, false, -1, 1},
        {AISummaryModel::gpt4oMini, false, false, false, -1, 1},
        {AISummaryModel::opus, false, false, true, Provider::claude, 0},
        {AISummaryModel::gpt4o, false, true, true, Provider::openAI, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.model)) + (c.offline ? " offline" : "") + (c.keys ? " keys" : ""));
        // The fixture lives through all rows, so keys, server state and the signal count are set
        // anew for each.
        variables.clear();
        if (c.keys)
            variables = {{"ANTHROPIC_API_KEY", "sk-a"}, {"OPENAI_API_KEY", "sk-o"}};
        summaryModel = c.model;
        offline = c.offline;
        server->setState(c.serverRunning ? ServerState::running("phi") : ServerState::stopped());
        keysMissing = 0;
        makeBackend();

        std::shared_ptr<TextGenerationProvider> provider;
        std::optional<int> code;
        try {
            provider = backend->activeClient();
        } catch (const BackendError& error) {
            code = error.code();
        }
        if (const int* expectedCode = std::get_if<int>(&c.expected)) {
            // If nothing was thrown, code is empty and differs from any number, so a provider
            // handed out by mistake fails here too.
            EXPECT_EQ(code, *expectedCode);
        } else {
            switch (std::get<Provider>(c.expected)) {
            case Provider::server: EXPECT_EQ(provider, server); break;
            case Provider::claude: EXPECT_EQ(provider, backend->claudeClient()); break;
            case Provider::openAI: EXPECT_EQ(provider, backend->openAIClient()); break;
            }
            // Two null pointers would compare equal above, so a provider must also be there.
            EXPECT_TRUE(provider);
        }
        EXPECT_EQ(keysMissing, c.keysMissing);
    }
}

TEST_F(TextGenerationBackendTest, EachProvidersCachedObjectsAreDroppedOnTheirOwn)
{
    variables = {{"ANTHROPIC_API_KEY", "sk-a"}, {"OPENAI_API_KEY", "sk-o"}};
    makeBackend();
    // Clients come into being when activeClient needs them, so asking once for each provider's
    // model fills both caches. The lambda returns nothing because ASSERT_TRUE needs a void
    // function.
    const auto fill = [&] {
        summaryModel = AISummaryModel::sonnet;
        backend->activeClient();
        summaryModel = AISummaryModel::gpt4o;
        backend->activeClient();
        ASSERT_TRUE(backend->claudeClient() && backend->enhanceService() && backend->emailDraftService());
        ASSERT_TRUE(backend->openAIClient());
    };
    fill();
    EXPECT_EQ(backend->enhanceService()->model(), ClaudeModel::sonnet46);
    // The draft service holds the Claude client itself, which is why dropping the Anthropic side
    // has to take the services along.
    EXPECT_EQ(backend->emailDraftService()->client(), backend->claudeClient());
    backend->dropOpenAIClient();
    EXPECT_FALSE(backend->openAIClient());
    EXPECT_TRUE(backend->claudeClient());

    // Filled again before each drop, so an object counted as gone was there just before.
    fill();
    backend->dropAnthropicClients();
    EXPECT_FALSE(backend->claudeClient());
    EXPECT_FALSE(backend->enhanceService());
    EXPECT_FALSE(backend->emailDraftService());
    EXPECT_TRUE(backend->openAIClient());

    fill();
    backend->dropCloudClients();
    EXPECT_FALSE(backend->claudeClient());
    EXPECT_FALSE(backend->openAIClient());
}

TEST_F(TextGenerationBackendTest, ActivationsAskForAnotherSummaryModelOnlyWhenTheChosenOneIsOfTheOtherKind)
{
    const auto model = downloadedModel("phi");
    makeBackend();
    summaryModel = AISummaryModel::localFast;
    backend->activateLocalModel(model, TextGenerationBackend::Asker::user);
    ASSERT_TRUE(background.waitUntilIdle(kTaskWait));
    EXPECT_TRUE(selected.empty()) << "a local model was already chosen";
    EXPECT_TRUE(backend->useLocalModel());

    // A cloud model is chosen now, so the local activation asks for localBest. The callback writes
    // that back, which makes the cloud activation below find a local model chosen and ask for
    // sonnet in turn.
    summaryModel = AISummaryModel::gpt4o;
    backend->activateLocalModel(model, TextGenerationBackend::Asker::user);
    ASSERT_TRUE(background.waitUntilIdle(kTaskWait));
    EXPECT_EQ(selected, std::vector<AISummaryModel>{AISummaryModel::localBest});

    manager->setActiveModelID(model);
    backend->activateCloudModel();
    ASSERT_TRUE(background.waitUntilIdle(kTaskWait));
    EXPECT_EQ(server->stops, 1);
    EXPECT_EQ(selected, (std::vector<AISummaryModel>{AISummaryModel::localBest, AISummaryModel::sonnet}));
    EXPECT_FALSE(backend->useLocalModel());

    // The choice is already a cloud model, so it stays haiku and is not replaced by sonnet.
    summaryModel = AISummaryModel::haiku;
    backend->activateCloudModel();
    EXPECT_EQ(selected.size(), 2u) << "an Anthropic model was already chosen";
    EXPECT_TRUE(alerts.empty());
}

// The awaiting caller is handed the failure to tell it where it shows it;
// no alert comes besides.
TEST_F(TextGenerationBackendTest, AwaitingAnActivationReturnsOnceItHasFinishedWithWhyItFailed)
{
    const auto model = downloadedModel("phi");
    makeBackend();
    // Success has to come first: startFailure is never cleared, and the checks after the loop
    // count on the start still failing.
    for (const bool startFails : {false, true}) {
        SCOPED_TRACE(startFails ? "start fails" : "start succeeds");
        if (startFails)
            server->startFailure = "port in use";
        std::atomic<bool> returned{false};
        std::atomic<bool> runningWhenReturned{false};
        std::optional<std::string> failure;
        // The wait blocks its caller until the activation is over, so it runs as a task of its own
        // while the test waits for the background.
        background.start("Waiting for the model", [&] {
            failure = backend->awaitActivation(model);
            // Read in the same task straight after the wait returns. A wait that came back too
            // early would find the server not yet running.
            runningWhenReturned = server->state().kind == ServerState::Kind::running;
            returned = true;
        });
        ASSERT_TRUE(background.waitUntilIdle(kTaskWait));
        EXPECT_TRUE(returned);
        EXPECT_EQ(runningWhenReturned, !startFails);
        EXPECT_EQ(failure, startFails ? std::optional<std::string>("Failed to start local model: port in use") : std::nullopt);
        // Stopped again so that the second round needs a start of its own; the count of two starts
        // after the loop confirms it.
        server->setState(ServerState::stopped());
    }
    EXPECT_EQ(server->startsSoFar().size(), 2u);
    EXPECT_EQ(alerts, std::vector<std::string>{});

    // One asked for otherwise (the model hub) alerts; one announced as awaited does not.
    backend->activateLocalModel(model, TextGenerationBackend::Asker::user);
    ASSERT_TRUE(background.waitUntilIdle(kTaskWait));
    EXPECT_EQ(alerts, std::vector<std::string>{"Failed to start local model: port in use"});
    // Announced before the activation begins, so its failure goes to neither list. It covers one
    // activation only: the same request made again below, without the announcement, lands in
    // quiet.
    backend->willAwaitActivation(model);
    backend->activateLocalModel(model, TextGenerationBackend::Asker::program);
    ASSERT_TRUE(background.waitUntilIdle(kTaskWait));
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(quiet.empty());
    // The program's own ask that nobody awaits (the launch restore) is no alert.
    backend->activateLocalModel(model, TextGenerationBackend::Asker::program);
    ASSERT_TRUE(background.waitUntilIdle(kTaskWait));
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(quiet, std::vector<std::string>{"Failed to start local model: port in use"});
    // Even a quiet failure is kept with the model in the manager.
    EXPECT_EQ(manager->downloadFailure(model), "Failed to start local model: port in use") << "on its row";
}

TEST_F(TextGenerationBackendTest, EachCloudModelAsksItsClientForTheModelItStandsFor)
{
    variables = {{"ANTHROPIC_API_KEY", "sk-a"}, {"OPENAI_API_KEY", "sk-o"}};
    const std::pair<AISummaryModel, std::string_view> cases[] = {
        {AISummaryModel::haiku, "claude-haiku-4-5-20251001"},
        {AISummaryModel::sonnet, "claude-sonnet-4-6"},
        {AISummaryModel::opus, "claude-opus-4-7"},
        {AISummaryModel::gpt4oMini, "gpt-4o-mini"},
        {AISummaryModel::gpt4o, "gpt-4o"},
    };
    for (const auto& [model, identifier] : cases) {
        SCOPED_TRACE(rawValue(model));
        summaryModel = model;
        // A new backend for each model, so a client cached with the previous default cannot answer
        // for this one.
        makeBackend();
        const auto provider = backend->activeClient();
        if (auto claude = std::dynamic_pointer_cast<ClaudeClient>(provider)) {
            EXPECT_EQ(rawValue(claude->defaultModel()), identifier);
            // The enhance service carries its own model, which has to follow the same choice as
            // the client's.
            EXPECT_EQ(rawValue(backend->enhanceService()->model()), identifier);
        } else {
            auto openAI = std::dynamic_pointer_cast<OpenAIClient>(provider);
            // A provider that is neither client type ends up here as null and fails.
            ASSERT_TRUE(openAI);
            EXPECT_EQ(rawValue(openAI->defaultModel()), identifier);
        }
    }
}
