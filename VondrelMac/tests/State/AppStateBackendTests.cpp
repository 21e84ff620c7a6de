/*
 * Checks which text-generation client the application state hands out, and what it says when it
 * has none. The tests prepare the fixture's server, model manager, key store, settings and
 * environment variables, build a state with makeState(), and read back its areas. Where a client
 * is refused, backendError() turns the exception into a code and a text: -1 for a missing key, -2
 * for a local model that cannot answer, -3 for a cloud model in offline mode. The later tests
 * cover saving keys, start-up, the retrieval stores, pausing, and the name shown for the local
 * model.
 */
#include "VondrelMac/tests/State/AppStateFixture.h"
#include "VondrelMac/tests/State/AppStateBackendSupport.h"

#include "Platform/Files/AtomicFile.h"
#include "VondrelCore/AI/ClaudeClient.h"
#include "VondrelCore/AI/EmailDraftService.h"
#include "VondrelCore/AI/EnhanceService.h"
#include "VondrelCore/AI/OpenAIClient.h"
#include "VondrelCore/Onboarding/OnboardingFlow.h"
#include "VondrelCore/Retrieval/ChunkStore.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"
#include "VondrelCore/Retrieval/VectorStore.h"
#include "VondrelMac/AI/BackendError.h"

#include <atomic>

using namespace vondrel;
using namespace vondrel::test;
namespace fs = std::filesystem;

using namespace vondrel::test::backend;

using AppStateBackend = AppStateTest;

// Offline mode must not matter to the local path: both settings give the same -2 while the server
// is starting, and a running server is itself the client.
TEST_F(AppStateBackend, LocalModelsNeedARunningServerWhateverTheOfflineMode)
{
    // The body chooses no summary model, so it relies on the state starting out with one that
    // leads to the local server.
    auto state = makeState();
    for (bool offline : {false, true}) {
        state->settings().setOfflineMode(offline);
        server->setState(ServerState::starting());
        const auto error = backendError([&] { state->ai().activeLLMClient(); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->first, -2);
        EXPECT_EQ(error->second, "Local model is loading — please wait a moment and try again. If this persists, "
                                 "re-activate the model from the Model Hub.");
    }
    // Offline mode is still on here, left so by the last pass of the loop, so this also shows that
    // a running local model is handed out offline.
    server->setState(ServerState::running("phi"));
    EXPECT_EQ(state->ai().activeLLMClient(), server);
}

// Walks through the reasons a local model cannot answer, then holds an activation halfway to check
// the loading text at a moment when the server itself reports that it is stopped.
TEST_F(AppStateBackend, AStoppedLocalModelSaysWhatIsMissingAndLoadingOnlyWhileALoadRuns)
{
    const std::string placed = downloadedModel("phi");
    // One sentence and one next step each: no folder, no setting's key.
    const std::string noModel = "No local model is active: activate one in the Model Hub.";
    const std::string noEngine = "The local inference engine, llama-server, is not installed: install your "
                                 "distribution's llama.cpp package, which provides it.";
    const std::string loading = "Local model is loading — please wait a moment and try again. If this persists, "
                                "re-activate the model from the Model Hub.";
    // A row names only what differs from the defaults: no active model, engine installed, no
    // digest, server stopped. Designated initializers must follow the order of these fields.
    struct Case {
        const char* name;
        std::optional<std::string> activeModel;
        bool engine = true;
        // A digest lets an activation install the engine.
        bool digest = false;
        ServerState server = ServerState::stopped();
        std::string error;
    };
    // The rows also fix which reason wins when several hold. A load under way beats a missing
    // engine, as the last row has no engine and still expects the loading text; a missing engine
    // beats a missing model, as the first row has neither and expects only the engine to be named.
    // With a digest the missing engine is not reported, and the user is sent to activate the model
    // instead.
    const Case cases[] = {
        {.name = "a first run: nothing downloaded", .engine = false, .error = noEngine},
        {.name = "no model, the engine installed", .error = noModel},
        {.name = "the cloud model active", .activeModel = kCloudModelID, .error = noModel},
        {.name = "the engine missing", .activeModel = placed, .engine = false, .error = noEngine},
        {.name = "the engine missing, but installable", .activeModel = placed, .engine = false, .digest = true,
            .error = "The local model is not running: activate it in the Model Hub."},
        {.name = "the model file gone", .activeModel = "vanished-model",
            .error = "The model file of vanished-model is missing: download it again in the Model Hub."},
        {.name = "all there, stopped", .activeModel = placed,
            .error = "The local model is not running: activate it in the Model Hub."},
        {.name = "all there, the server ended", .activeModel = placed, .server = ServerState::error("exit code 1"),
            .error = "The local model stopped (exit code 1): activate it again in the Model Hub."},
        {.name = "a load under way", .engine = false, .server = ServerState::starting(), .error = loading},
    };
    // One state serves all the rows, so each pass sets the active model, the engine, the digest
    // and the server state anew; a value left out would leak in from the row before.
    auto state = makeState();
    state->settings().setAISummaryModel(AISummaryModel::localBest);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager->setActiveModelID(c.activeModel);
        server->binary = c.engine ? std::optional<fs::path>("/usr/bin/llama-server") : std::nullopt;
        server->digest = c.digest;
        server->setState(c.server);
        const auto error = backendError([&] { state->ai().activeLLMClient(); });
        // The optional is dereferenced just below, so an empty one has to stop here. This ends the
        // whole test, and the remaining rows do not run.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->first, -2);
        EXPECT_EQ(error->second, c.error);
    }

    // While an activation runs, the loading text holds even before the
    // server starts.
    manager->setActiveModelID(std::nullopt);
    server->binary = "/usr/bin/llama-server";
    server->setState(ServerState::stopped());
    // The flag is atomic because the hook is expected to run away from the test's thread, which
    // meanwhile turns the event loop and polls it.
    std::atomic<bool> held{false};
    platform::CancellationToken release;
    // The hook stops the activation inside the server's start until the token is cancelled, or for
    // kWait at the longest. It refers to locals of this test, so it must be taken off the server
    // before they go.
    server->duringStart = [&] {
        held = true;
        release.waitFor(kWait);
    };
    state->ai().activateLocalModel(placed);
    ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return held.load(); }));
    // Whatever state the activation has given the server is put back to stopped, so the loading
    // text can come only from the activation still running.
    server->setState(ServerState::stopped());
    // The error is taken while the activation is held but checked only at the end, after the hook
    // is released and the model deactivated, so a wrong result does not leave either behind.
    const auto error = backendError([&] { state->ai().activeLLMClient(); });
    release.cancel();
    ASSERT_TRUE(state->waitForBackgroundWork(kWait));
    // Cleared only after the background work has ended, when the activation can no longer be
    // inside the hook.
    server->duringStart = nullptr;
    // Later tests find no model left active.
    state->ai().deactivateLocalModel();
    ASSERT_TRUE(state->waitForBackgroundWork(kWait));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->second, loading);
}

// No key is set up here, so a key lookup made first would give -1 and raise the banner. Getting -3
// with the banner down shows that offline mode is checked before it.
TEST_F(AppStateBackend, CloudModelsAreBlockedOfflineBeforeAnyKeyLookup)
{
    auto state = makeState();
    state->settings().setAISummaryModel(AISummaryModel::opus);
    state->settings().setOfflineMode(true);
    const auto error = backendError([&] { state->ai().activeLLMClient(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->first, -3);
    EXPECT_EQ(error->second, "Offline mode is active. Switch to a local model or disable offline mode to use cloud AI.");
    EXPECT_FALSE(state->ai().showAPIKeyBanner());
}

// Asking for a client without a key does two things: it throws -1 and it raises the banner. Saving
// a key lowers the banner again, and the next request succeeds.
TEST_F(AppStateBackend, MissingOpenAIKeyRaisesTheBannerUntilAKeyIsSaved)
{
    auto state = makeState();
    state->settings().setAISummaryModel(AISummaryModel::gpt4o);
    const auto error = backendError([&] { state->ai().activeLLMClient(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->first, -1);
    EXPECT_EQ(error->second, "Add your OpenAI API key in Settings to use ChatGPT for summaries.");
    EXPECT_TRUE(state->ai().showAPIKeyBanner());

    // The blanks and the newline around the key must be gone from the client's configuration
    // below, as pasted text often carries them.
    state->ai().setOpenAIAPIKeyInput("  sk-openai \n");
    state->ai().saveOpenAIKey();
    EXPECT_EQ(state->ai().openaiAPIKeyInput(), "");
    EXPECT_TRUE(state->ai().hasOpenAIKey());
    EXPECT_FALSE(state->ai().showAPIKeyBanner());
    // activeLLMClient() returns a common base type, so the cast is what proves that the client is
    // of the chosen provider; it gives null for any other.
    auto client = std::dynamic_pointer_cast<OpenAIClient>(state->ai().activeLLMClient());
    ASSERT_TRUE(client);
    EXPECT_EQ(client->configuration().apiKey, "sk-openai");
    EXPECT_EQ(client->defaultModel(), OpenAIModel::gpt4o);
    EXPECT_EQ(state->ai().activeLLMClient(), client) << "cached until the model or the key changes";

    // Only the model changes, not the key, and that alone must replace the cached client: one
    // still set to gpt4o would fail here.
    state->settings().setAISummaryModel(AISummaryModel::gpt4oMini);
    EXPECT_EQ(std::dynamic_pointer_cast<OpenAIClient>(state->ai().activeLLMClient())->defaultModel(), OpenAIModel::gpt4oMini);
}

// Switches the summary model on one living state. The client and the services built on it must
// follow each switch, so that no service goes on with the model chosen before.
TEST_F(AppStateBackend, AnthropicClientFollowsTheSummaryModel)
{
    // The key store is left alone, so the key can come only from this environment variable.
    variables["ANTHROPIC_API_KEY"] = "sk-env";
    auto state = makeState();
    const std::pair<AISummaryModel, ClaudeModel> cases[] = {
        {AISummaryModel::sonnet, ClaudeModel::sonnet46},
        {AISummaryModel::haiku, ClaudeModel::haiku45},
        {AISummaryModel::opus, ClaudeModel::opus47},
    };
    for (const auto& [setting, model] : cases) {
        state->settings().setAISummaryModel(setting);
        auto client = std::dynamic_pointer_cast<ClaudeClient>(state->ai().activeLLMClient());
        ASSERT_TRUE(client);
        EXPECT_EQ(client->defaultModel(), model);
        EXPECT_EQ(client->configuration().apiKey, "sk-env");
        EXPECT_EQ(client->configuration().anthropicVersion, "2023-06-01");
        EXPECT_EQ(client->configuration().baseURL, "https://api.anthropic.com");
        ASSERT_TRUE(state->ai().enhanceService());
        EXPECT_EQ(state->ai().enhanceService()->model(), model);
        // Compares the pointers: the draft service shares the very client that was handed out,
        // rather than one of its own with equal settings.
        EXPECT_EQ(state->ai().emailDraftService()->client(), client);
    }
}

// The same setting is tried with a usable address, which reaches the client as written, and with
// text that is no URL, which is passed over for the default address without an error.
TEST_F(AppStateBackend, BaseURLSettingsAreUsedWhenTheyAreAbsoluteHttpURLs)
{
    variables["ANTHROPIC_API_KEY"] = "sk";
    settings->setString("vondrel.anthropicBaseURL", "http://127.0.0.1:8123");
    auto state = makeState();
    state->settings().setAISummaryModel(AISummaryModel::sonnet);
    EXPECT_EQ(std::dynamic_pointer_cast<ClaudeClient>(state->ai().activeLLMClient())->configuration().baseURL,
        "http://127.0.0.1:8123");

    settings->setString("vondrel.anthropicBaseURL", "not a url");
    // The setting was written straight to the store, while a client with the earlier address
    // already exists. The model is set again, to the same value, before the next request, which
    // must not return that earlier client.
    state->settings().setAISummaryModel(AISummaryModel::sonnet);
    EXPECT_EQ(std::dynamic_pointer_cast<ClaudeClient>(state->ai().activeLLMClient())->configuration().baseURL,
        "https://api.anthropic.com");
}

// Follows three outcomes of saving: a blank field is ignored, a failing key store keeps everything
// as it was, and a successful save drops the objects made with the old key.
TEST_F(AppStateBackend, SavingKeys)
{
    auto state = makeState();
    state->settings().setAISummaryModel(AISummaryModel::sonnet);
    // Both keys are put in place after the state was built, so the requests below succeed only if
    // keys are looked up later than that.
    variables["OPENAI_API_KEY"] = "sk-o";
    keys->save("sk-a", kService, "anthropic-api-key");
    state->settings().setAISummaryModel(AISummaryModel::gpt4o);
    state->ai().activeLLMClient();
    state->settings().setAISummaryModel(AISummaryModel::sonnet);
    state->ai().activeLLMClient();
    // claudeClient() reports the client already held and makes none: further down it is empty
    // after a save, although a key is then stored.
    ASSERT_TRUE(state->ai().claudeClient());

    // Raised by hand because a successful save would lower it; the banner staying up shows that
    // the blank input was not saved.
    state->ai().setShowAPIKeyBanner(true);
    state->ai().setOpenAIAPIKeyInput(" \n ");
    state->ai().saveOpenAIKey();
    EXPECT_TRUE(state->ai().showAPIKeyBanner()) << "a blank field changes nothing";
    EXPECT_FALSE(state->sheets().alertMessage());

    state->ai().setOpenAIAPIKeyInput("sk-new");
    state->ai().saveOpenAIKey();
    EXPECT_TRUE(state->ai().claudeClient()) << "an OpenAI key leaves the Anthropic objects alone";
    EXPECT_TRUE(state->ai().enhanceService());

    // Saves fail from here on with status -4, the number that the alert text must carry.
    keys->failSaves(std::pair{platform::KeyStoreError::Kind::saveFailed, -4});
    state->ai().setAPIKeyInput("sk-typed");
    state->ai().saveAPIKey();
    EXPECT_EQ(state->sheets().alertMessage(), "Couldn't save API key: Keychain save failed (status -4)");
    // The typed key stays in the field after a failure, so the second saveAPIKey() below can try
    // again without new input.
    EXPECT_EQ(state->ai().apiKeyInput(), "sk-typed");
    EXPECT_TRUE(state->ai().claudeClient());

    keys->failSaves(std::nullopt);
    state->ai().saveAPIKey();
    EXPECT_EQ(keys->read(kService, "anthropic-api-key"), "sk-typed");
    // The Anthropic client and both services hold the old key, so they are dropped together and
    // made anew on demand; keeping one would leave it using a replaced key.
    EXPECT_FALSE(state->ai().claudeClient());
    EXPECT_FALSE(state->ai().enhanceService());
    EXPECT_FALSE(state->ai().emailDraftService());
    EXPECT_TRUE(state->ai().hasAPIKey());

    state->ai().beginAPIKeyEntry();
    EXPECT_TRUE(state->ai().showAPIKeyBanner());
    EXPECT_EQ(state->ai().apiKeyInput(), "");
}

// Start-up after onboarding does several things at once: it moves a key from its old file to the
// key store, warns about the missing key of the chosen model, and corrects the local-model switch.
TEST_F(AppStateBackend, StartUpLoadsKeysRaisesTheBannerAndRestoresTheCloudEntry)
{
    settings->setBoolean("vondrel.didFinishOnboarding", true);
    settings->setString("vondrel.aiSummaryModel", "gpt4o");
    settings->setStringArray("Vondrel.enabledCalendarIDs", {"work"});
    // The stored selection is read once calendar access is known to be granted.
    settings->setBoolean("vondrel.calendarAccessGranted", true);
    fs::create_directories(folder / "support");
    // The file ends in a newline that must not reach the key store. Once the key is stored, the
    // file has to be gone.
    platform::writeFileAtomically(folder / "support" / "anthropic-key.txt", "sk-legacy\n");
    manager->setActiveModelID(kCloudModelID);

    auto state = makeState();
    // Contradicts the active cloud entry on purpose: start-up has to turn the switch off again.
    state->ai().setUseLocalModel(true);
    state->startUp();
    EXPECT_TRUE(state->ai().hasAPIKey());
    EXPECT_FALSE(state->ai().hasOpenAIKey());
    EXPECT_TRUE(state->ai().showAPIKeyBanner()) << "the chosen OpenAI model has no key";
    EXPECT_EQ(keys->read(kService, "anthropic-api-key"), "sk-legacy");
    EXPECT_FALSE(fs::exists(folder / "support" / "anthropic-key.txt"));
    EXPECT_FALSE(state->ai().useLocalModel());
    // The calendar selection may arrive from background work, so it is read only after that has
    // ended.
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
    EXPECT_EQ(state->calendar().enabledCalendarIDs(), (std::set<std::string>{"work"}));
}

// The chosen cloud model has no key, which raises the banner once onboarding is finished, as the
// test above shows. Here that flag is not set, so start-up must neither warn nor write to the key
// store.
TEST_F(AppStateBackend, StartUpBeforeOnboardingTouchesNoKeys)
{
    settings->setString("vondrel.aiSummaryModel", "sonnet");
    auto state = makeState();
    state->startUp();
    EXPECT_FALSE(state->ai().showAPIKeyBanner());
    EXPECT_EQ(keys->saveCount(), 0);
}

// Each getter is called twice and must return the same object, so that all callers share one
// store. The broken JSON counts as an empty store and raises no alert.
TEST_F(AppStateBackend, RetrievalStoresAreMadeOnceAndAnUnreadableFileLeavesThemEmpty)
{
    fs::create_directories(folder / "support");
    platform::writeFileAtomically(folder / "support" / "chunks.json", "{corrupt");
    auto state = makeState();
    const auto vectors = state->knowledge().vectorStore();
    EXPECT_EQ(state->knowledge().vectorStore(), vectors);
    const auto chunks = state->knowledge().chunkStore();
    EXPECT_EQ(state->knowledge().chunkStore(), chunks);
    EXPECT_EQ(chunks->count(), 0u);
    EXPECT_FALSE(state->sheets().alertMessage());
    EXPECT_EQ(state->knowledge().embeddingService(), state->knowledge().embeddingService());
    EXPECT_EQ(state->knowledge().embeddingService()->modelSource(), "sentence-transformers/all-MiniLM-L6-v2");
}

// Pausing counts only during a recording. The clock moves 90 seconds between the two toggles, and
// the second one, which resumes, must leave exactly 90 in the total.
TEST_F(AppStateBackend, PauseKeepsTheTimeSpentPaused)
{
    auto state = makeState();
    state->recording().togglePause();
    EXPECT_FALSE(state->recording().isPaused()) << "nothing to pause without a recording";
    state->recording().setIsRecording(true);
    state->recording().togglePause();
    EXPECT_TRUE(state->recording().isPaused());
    clock->advance(std::chrono::seconds(90));
    state->recording().togglePause();
    EXPECT_FALSE(state->recording().isPaused());
    EXPECT_DOUBLE_EQ(state->recording().totalPausedDuration(), 90.0);
}

// The name is empty unless a local model is in use and its id is in the catalogue. The change
// signal must fire when the name itself changes, not whenever the catalogue does.
TEST_F(AppStateBackend, ActiveLocalModelNameIsTheCatalogueNameOfTheRunningLocalModel)
{
    manager->setCatalog({{.id = kCloudModelID, .name = "Claude Sonnet"}, {.id = "phi", .name = "Phi Mini"},
        {.id = "phi", .name = "Phi Twin"}});
    struct Case {
        bool useLocalModel;
        std::optional<std::string> activeModelID;
        std::string name;
    };
    const Case cases[] = {
        {true, "phi", "Phi Mini"}, // the first entry with the id
        {false, "phi", ""}, // a cloud model
        {true, "gone", ""}, // an id the catalogue does not hold
        {true, std::nullopt, ""},
        {true, kCloudModelID, ""},
    };
    auto state = makeState();
    int changes = 0;
    QObject::connect(&state->ai(), &AIArea::activeLocalModelNameChanged, [&] { ++changes; });
    for (const auto& c : cases) {
        manager->setActiveModelID(c.activeModelID);
        state->ai().setUseLocalModel(c.useLocalModel);
        EXPECT_EQ(state->ai().activeLocalModelName().toStdString(), c.name) << c.activeModelID.value_or("none") << c.useLocalModel;
        // Reads the name again through Qt's property system, which finds it by its string name, so
        // a property missing or bound to another getter would show here.
        EXPECT_EQ(state->ai().property("activeLocalModelName").toString().toStdString(), c.name);
    }

    // The last row left the cloud entry active, so the local model is chosen again, and the
    // counter is reset to drop the signals sent so far. The rename from Phi Mini to Phi Renamed
    // must then count as exactly one.
    manager->setActiveModelID("phi");
    state->ai().setUseLocalModel(true);
    changes = 0;
    manager->setCatalog({{.id = "phi", .name = "Phi Renamed"}});
    EXPECT_EQ(state->ai().activeLocalModelName(), QStringLiteral("Phi Renamed"));
    EXPECT_EQ(changes, 1);
    manager->setCatalog({{.id = "phi", .name = "Phi Renamed"}, {.id = "other", .name = "Other"}});
    EXPECT_EQ(changes, 1) << "a catalogue change that keeps the name announces nothing";
}
