#include "VondrelMac/tests/State/AppStateFixture.h"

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

namespace {

constexpr auto kWait = std::chrono::seconds(10);
const std::string kService = "duz.tolvane.vondrel";

// The BackendError a call throws, or nothing.
template <typename Call>
std::optional<std::pair<int, std::string>> backendError(Call call)
{
    try {
        call();
    } catch (const BackendError& error) {
        return std::pair{error.code(), std::string(error.what())};
    }
    return std::nullopt;
}

} // namespace

using AppStateBackend = AppStateTest;

TEST_F(AppStateBackend, LocalModelsNeedARunningServerWhateverTheOfflineMode)
{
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
    server->setState(ServerState::running("phi"));
    EXPECT_EQ(state->ai().activeLLMClient(), server);
}

TEST_F(AppStateBackend, AStoppedLocalModelSaysWhatIsMissingAndLoadingOnlyWhileALoadRuns)
{
    const std::string placed = downloadedModel("phi");
    const std::string models = ModelDownloadManager::modelsDirectory().string();
    const std::string cloud = "Or choose a cloud model in Settings.";
    const std::string noModel = "No local model is active: download one or activate a downloaded one in the Model Hub "
                                "(model files go to " + models + "). ";
    const std::string noEngine = "The local inference engine, llama-server, is not installed: Vondrel looks for it at "
        + (LocalInferenceServer::binDirectory() / "llama-server").string()
        + ", /usr/local/bin/llama-server or /usr/bin/llama-server. To let Vondrel install it, set "
        + server->serverDigestKey()
        + " in ~/.config/Vondrel/Vondrel.conf to the SHA-256 digest of its release archive (see the README). ";
    const std::string loading = "Local model is loading — please wait a moment and try again. If this persists, "
                                "re-activate the model from the Model Hub.";
    struct Case {
        const char* name;
        std::optional<std::string> activeModel;
        bool engine = true;
        ServerState server = ServerState::stopped();
        std::string error;
    };
    const Case cases[] = {
        {.name = "a first run: nothing downloaded", .engine = false, .error = noModel + noEngine + cloud},
        {.name = "no model, the engine installed", .error = noModel + cloud},
        {.name = "the cloud model active", .activeModel = kCloudModelID, .error = noModel + cloud},
        {.name = "the engine missing", .activeModel = placed, .engine = false, .error = noEngine + cloud},
        {.name = "the model file gone", .activeModel = "vanished-model",
            .error = "The model file of vanished-model is missing from " + models + ": download it again in the Model Hub. "
                + cloud},
        {.name = "all there, stopped", .activeModel = placed,
            .error = "The local model is not running: activate it in the Model Hub, or choose a cloud model in Settings."},
        {.name = "all there, the server ended", .activeModel = placed, .server = ServerState::error("exit code 1"),
            .error = "The local model stopped: exit code 1. Activate it again in the Model Hub, or choose a cloud model "
                     "in Settings."},
        {.name = "a load under way", .engine = false, .server = ServerState::starting(), .error = loading},
    };
    auto state = makeState();
    state->settings().setAISummaryModel(AISummaryModel::localBest);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager->setActiveModelID(c.activeModel);
        server->binary = c.engine ? std::optional<fs::path>("/usr/bin/llama-server") : std::nullopt;
        server->setState(c.server);
        const auto error = backendError([&] { state->ai().activeLLMClient(); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->first, -2);
        EXPECT_EQ(error->second, c.error);
    }

    // While an activation runs, the loading text holds even before the
    // server starts.
    manager->setActiveModelID(std::nullopt);
    server->binary = "/usr/bin/llama-server";
    server->setState(ServerState::stopped());
    std::atomic<bool> held{false};
    platform::CancellationToken release;
    server->duringStart = [&] {
        held = true;
        release.waitFor(kWait);
    };
    state->ai().activateLocalModel(placed);
    ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return held.load(); }));
    server->setState(ServerState::stopped());
    const auto error = backendError([&] { state->ai().activeLLMClient(); });
    release.cancel();
    ASSERT_TRUE(state->waitForBackgroundWork(kWait));
    server->duringStart = nullptr;
    // Later tests find no model left active.
    state->ai().deactivateLocalModel();
    ASSERT_TRUE(state->waitForBackgroundWork(kWait));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->second, loading);
}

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

TEST_F(AppStateBackend, MissingOpenAIKeyRaisesTheBannerUntilAKeyIsSaved)
{
    auto state = makeState();
    state->settings().setAISummaryModel(AISummaryModel::gpt4o);
    const auto error = backendError([&] { state->ai().activeLLMClient(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->first, -1);
    EXPECT_EQ(error->second, "Add your OpenAI API key in Settings to use ChatGPT for summaries.");
    EXPECT_TRUE(state->ai().showAPIKeyBanner());

    state->ai().setOpenAIAPIKeyInput("  sk-openai \n");
    state->ai().saveOpenAIKey();
    EXPECT_EQ(state->ai().openaiAPIKeyInput(), "");
    EXPECT_TRUE(state->ai().hasOpenAIKey());
    EXPECT_FALSE(state->ai().showAPIKeyBanner());
    auto client = std::dynamic_pointer_cast<OpenAIClient>(state->ai().activeLLMClient());
    ASSERT_TRUE(client);
    EXPECT_EQ(client->configuration().apiKey, "sk-openai");
    EXPECT_EQ(client->defaultModel(), OpenAIModel::gpt4o);
    EXPECT_EQ(state->ai().activeLLMClient(), client) << "cached until the model or the key changes";

    state->settings().setAISummaryModel(AISummaryModel::gpt4oMini);
    EXPECT_EQ(std::dynamic_pointer_cast<OpenAIClient>(state->ai().activeLLMClient())->defaultModel(), OpenAIModel::gpt4oMini);
}

TEST_F(AppStateBackend, AnthropicClientFollowsTheSummaryModel)
{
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
        EXPECT_EQ(state->ai().emailDraftService()->client(), client);
    }
}

TEST_F(AppStateBackend, BaseURLSettingsAreUsedWhenTheyAreAbsoluteHttpURLs)
{
    variables["ANTHROPIC_API_KEY"] = "sk";
    settings->setString("vondrel.anthropicBaseURL", "http://127.0.0.1:8123");
    auto state = makeState();
    state->settings().setAISummaryModel(AISummaryModel::sonnet);
    EXPECT_EQ(std::dynamic_pointer_cast<ClaudeClient>(state->ai().activeLLMClient())->configuration().baseURL,
        "http://127.0.0.1:8123");

    settings->setString("vondrel.anthropicBaseURL", "not a url");
    state->settings().setAISummaryModel(AISummaryModel::sonnet);
    EXPECT_EQ(std::dynamic_pointer_cast<ClaudeClient>(state->ai().activeLLMClient())->configuration().baseURL,
        "https://api.anthropic.com");
}

TEST_F(AppStateBackend, SavingKeys)
{
    auto state = makeState();
    state->settings().setAISummaryModel(AISummaryModel::sonnet);
    variables["OPENAI_API_KEY"] = "sk-o";
    keys->save("sk-a", kService, "anthropic-api-key");
    state->settings().setAISummaryModel(AISummaryModel::gpt4o);
    state->ai().activeLLMClient();
    state->settings().setAISummaryModel(AISummaryModel::sonnet);
    state->ai().activeLLMClient();
    ASSERT_TRUE(state->ai().claudeClient());

    state->ai().setShowAPIKeyBanner(true);
    state->ai().setOpenAIAPIKeyInput(" \n ");
    state->ai().saveOpenAIKey();
    EXPECT_TRUE(state->ai().showAPIKeyBanner()) << "a blank field changes nothing";
    EXPECT_FALSE(state->sheets().alertMessage());

    state->ai().setOpenAIAPIKeyInput("sk-new");
    state->ai().saveOpenAIKey();
    EXPECT_TRUE(state->ai().claudeClient()) << "an OpenAI key leaves the Anthropic objects alone";
    EXPECT_TRUE(state->ai().enhanceService());

    keys->failSaves(std::pair{platform::KeyStoreError::Kind::saveFailed, -4});
    state->ai().setAPIKeyInput("sk-typed");
    state->ai().saveAPIKey();
    EXPECT_EQ(state->sheets().alertMessage(), "Couldn't save API key: Keychain save failed (status -4)");
    EXPECT_EQ(state->ai().apiKeyInput(), "sk-typed");
    EXPECT_TRUE(state->ai().claudeClient());

    keys->failSaves(std::nullopt);
    state->ai().saveAPIKey();
    EXPECT_EQ(keys->read(kService, "anthropic-api-key"), "sk-typed");
    EXPECT_FALSE(state->ai().claudeClient());
    EXPECT_FALSE(state->ai().enhanceService());
    EXPECT_FALSE(state->ai().emailDraftService());
    EXPECT_TRUE(state->ai().hasAPIKey());

    state->ai().beginAPIKeyEntry();
    EXPECT_TRUE(state->ai().showAPIKeyBanner());
    EXPECT_EQ(state->ai().apiKeyInput(), "");
}

TEST_F(AppStateBackend, StartUpLoadsKeysRaisesTheBannerAndRestoresTheCloudEntry)
{
    settings->setBoolean("vondrel.didFinishOnboarding", true);
    settings->setString("vondrel.aiSummaryModel", "gpt4o");
    settings->setStringArray("Vondrel.enabledCalendarIDs", {"work"});
    // The stored selection is read once calendar access is known to be granted.
    settings->setBoolean("vondrel.calendarAccessGranted", true);
    fs::create_directories(folder / "support");
    platform::writeFileAtomically(folder / "support" / "anthropic-key.txt", "sk-legacy\n");
    manager->setActiveModelID(kCloudModelID);

    auto state = makeState();
    state->ai().setUseLocalModel(true);
    state->startUp();
    EXPECT_TRUE(state->ai().hasAPIKey());
    EXPECT_FALSE(state->ai().hasOpenAIKey());
    EXPECT_TRUE(state->ai().showAPIKeyBanner()) << "the chosen OpenAI model has no key";
    EXPECT_EQ(keys->read(kService, "anthropic-api-key"), "sk-legacy");
    EXPECT_FALSE(fs::exists(folder / "support" / "anthropic-key.txt"));
    EXPECT_FALSE(state->ai().useLocalModel());
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
    EXPECT_EQ(state->calendar().enabledCalendarIDs(), (std::set<std::string>{"work"}));
}

TEST_F(AppStateBackend, StartUpBeforeOnboardingTouchesNoKeys)
{
    settings->setString("vondrel.aiSummaryModel", "sonnet");
    auto state = makeState();
    state->startUp();
    EXPECT_FALSE(state->ai().showAPIKeyBanner());
    EXPECT_EQ(keys->saveCount(), 0);
}

TEST_F(AppStateBackend, ActivatingAModelWithoutItsFileLeavesTheServerAlone)
{
    auto state = makeState();
    state->ai().activateLocalModel("vanished-model");
    ASSERT_TRUE(state->waitForBackgroundWork(kWait));
    EXPECT_EQ(state->sheets().alertMessage(), "Model file not found. Try re-downloading.");
    EXPECT_TRUE(server->startsSoFar().empty());
    EXPECT_EQ(manager->downloadStates().at("vanished-model"), ModelDownloadState::notDownloaded());
}

TEST_F(AppStateBackend, OfflineWithoutTheEngineNeverDownloadsIt)
{
    const auto model = downloadedModel("phi");
    server->binary.reset();
    auto state = makeState();
    state->settings().setOfflineMode(true);
    state->ai().activateLocalModel(model);
    ASSERT_TRUE(state->waitForBackgroundWork(kWait));
    EXPECT_EQ(state->sheets().alertMessage(), "Offline mode is active. Disable offline mode to download the inference engine.");
    EXPECT_EQ(server->downloads, 0);
    EXPECT_TRUE(server->startsSoFar().empty());
    EXPECT_EQ(manager->downloadStates().at(model), ModelDownloadState::downloaded());
}

TEST_F(AppStateBackend, EngineDownloadAndStartFailuresAreAlertsAndClearTheStatus)
{
    const auto model = downloadedModel("phi");
    server->binary.reset();
    server->downloadFailure = "archive digest mismatch";
    auto state = makeState();
    std::vector<std::string> statuses;
    QObject::connect(&state->ai(), &AIArea::localModelStatusChanged,
        [&] { statuses.push_back(state->ai().localModelStatus().value_or("")); });
    state->ai().activateLocalModel(model);
    ASSERT_TRUE(state->waitForBackgroundWork(kWait));
    EXPECT_EQ(state->sheets().alertMessage(), "Failed to download inference engine: archive digest mismatch");
    EXPECT_EQ(statuses, (std::vector<std::string>{"Downloading inference engine...", ""}));

    server->downloadFailure.reset();
    server->startFailure = "port in use";
    state->ai().activateLocalModel(model);
    ASSERT_TRUE(state->waitForBackgroundWork(kWait));
    EXPECT_EQ(state->sheets().alertMessage(), "Failed to start local model: port in use");
    EXPECT_EQ(manager->downloadStates().at(model), ModelDownloadState::downloaded());
    EXPECT_FALSE(state->ai().localModelStatus());
}

TEST_F(AppStateBackend, ContextSizeIsTheCatalogueWindowCappedAt8192)
{
    const auto big = downloadedModel("big"), small = downloadedModel("small"), unknown = downloadedModel("unknown");
    manager->setCatalog({{.id = big, .name = "Big Model", .contextWindow = 131072},
        {.id = small, .name = "Small Model", .contextWindow = 4096}});
    auto state = makeState();
    std::vector<std::string> statuses;
    QObject::connect(&state->ai(), &AIArea::localModelStatusChanged,
        [&] { statuses.push_back(state->ai().localModelStatus().value_or("")); });
    for (const auto& model : {big, small, unknown}) {
        state->ai().activateLocalModel(model);
        ASSERT_TRUE(state->waitForBackgroundWork(kWait));
    }
    const auto starts = server->startsSoFar();
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0].contextSize, 8192);
    EXPECT_EQ(starts[1].contextSize, 4096);
    EXPECT_EQ(starts[2].contextSize, 8192);
    EXPECT_EQ(starts[2].gpuLayers, -1);
    EXPECT_EQ(starts[2].file.filename(), "model.gguf");
    EXPECT_EQ(statuses,
        (std::vector<std::string>{"Loading Big Model into memory...", "", "Loading Small Model into memory...", "",
            "Loading model into memory...", ""}));
    EXPECT_EQ(manager->downloadStates().at(unknown), ModelDownloadState::active());
    EXPECT_TRUE(state->ai().useLocalModel());
}

TEST_F(AppStateBackend, ActivationSelectsTheLocalModelAndTheCloudEntrySelectsSonnet)
{
    const auto model = downloadedModel("phi");
    auto state = makeState();
    state->settings().setAISummaryModel(AISummaryModel::gpt4o);
    manager->setActiveModelID(kCloudModelID);
    state->ai().activateLocalModel(model);
    ASSERT_TRUE(state->waitForBackgroundWork(kWait));
    EXPECT_EQ(state->settings().aiSummaryModel(), AISummaryModel::localBest);
    EXPECT_EQ(manager->downloadStates().at(kCloudModelID), ModelDownloadState::notDownloaded());

    manager->setActiveModelID(model);
    state->settings().setAISummaryModel(AISummaryModel::localFast);
    state->ai().activateCloudModel();
    ASSERT_TRUE(state->waitForBackgroundWork(kWait));
    EXPECT_EQ(server->stops, 1) << "the running server is stopped first";
    EXPECT_EQ(state->settings().aiSummaryModel(), AISummaryModel::sonnet);
    EXPECT_EQ(manager->activeModelID(), kCloudModelID);
    EXPECT_EQ(manager->downloadStates().at(kCloudModelID), ModelDownloadState::active());
    EXPECT_EQ(manager->downloadStates().at(model), ModelDownloadState::downloaded());
    EXPECT_FALSE(state->ai().useLocalModel());

    state->settings().setAISummaryModel(AISummaryModel::opus);
    state->ai().activateCloudModel();
    EXPECT_EQ(state->settings().aiSummaryModel(), AISummaryModel::opus);
}

TEST_F(AppStateBackend, DeactivatingStopsTheServerAndForgetsTheActiveModel)
{
    const auto model = downloadedModel("phi");
    auto state = makeState();
    state->ai().activateLocalModel(model);
    ASSERT_TRUE(state->waitForBackgroundWork(kWait));
    manager->setActiveModelID(model);
    state->ai().deactivateLocalModel();
    ASSERT_TRUE(state->waitForBackgroundWork(kWait));
    EXPECT_EQ(server->state(), ServerState::stopped());
    EXPECT_EQ(manager->activeModelID(), std::nullopt);
    EXPECT_EQ(manager->downloadStates().at(model), ModelDownloadState::downloaded());
    EXPECT_FALSE(state->ai().useLocalModel());
}

TEST_F(AppStateBackend, TheLatestChoiceOfModelWinsOverAStartThatEndsAfterIt)
{
    enum class Later {
        cloudModel,
        deactivation,
        otherModel
    };
    for (const Later later : {Later::cloudModel, Later::deactivation, Later::otherModel}) {
        SCOPED_TRACE(static_cast<int>(later));
        const auto first = downloadedModel("phi");
        const auto second = downloadedModel("gemma");
        auto state = makeState();
        // The first start is held until the later choice has been made.
        std::atomic<bool> held{false};
        platform::CancellationToken release;
        server->duringStart = [&] {
            if (!held.exchange(true))
                release.waitFor(kWait);
        };
        manager->activateModel(first);
        ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return held.load(); }));
        switch (later) {
        case Later::cloudModel: state->ai().activateCloudModel(); break;
        case Later::deactivation: state->ai().deactivateLocalModel(); break;
        case Later::otherModel: manager->activateModel(second); break;
        }
        release.cancel();
        ASSERT_TRUE(state->waitForBackgroundWork(kWait));

        EXPECT_EQ(manager->downloadState(first), ModelDownloadState::downloaded());
        EXPECT_EQ(state->sheets().alertMessage(), std::nullopt);
        switch (later) {
        case Later::cloudModel:
            EXPECT_EQ(server->state(), ServerState::stopped()) << "the first start's server is stopped";
            EXPECT_EQ(manager->activeModelID(), kCloudModelID);
            EXPECT_FALSE(state->ai().useLocalModel());
            EXPECT_EQ(state->settings().aiSummaryModel(), AISummaryModel::sonnet);
            break;
        case Later::deactivation:
            EXPECT_EQ(server->state(), ServerState::stopped());
            EXPECT_EQ(manager->activeModelID(), std::nullopt);
            EXPECT_FALSE(state->ai().useLocalModel());
            break;
        case Later::otherModel:
            EXPECT_EQ(server->state(), ServerState::running(second));
            EXPECT_EQ(manager->downloadState(second), ModelDownloadState::active());
            EXPECT_TRUE(state->ai().useLocalModel());
            break;
        }
        state.reset();
        server->duringStart = nullptr;
        server->setState(ServerState::stopped());
    }
}

TEST_F(AppStateBackend, ASecondActivationOfTheSameModelJoinsTheFirst)
{
    const auto model = downloadedModel("phi");
    auto state = makeState();
    std::unique_lock holdStart(server->mutex);
    state->ai().activateLocalModel(model);
    state->ai().activateLocalModel(model);
    holdStart.unlock();
    ASSERT_TRUE(state->waitForBackgroundWork(kWait));
    EXPECT_EQ(server->startsSoFar().size(), 1u);

    state->ai().activateLocalModel(model);
    ASSERT_TRUE(state->waitForBackgroundWork(kWait));
    EXPECT_EQ(server->startsSoFar().size(), 2u) << "a finished activation can run again";
}

TEST_F(AppStateBackend, OnboardingModelPreparationReportsFailuresAsFailed)
{
    auto state = makeState();
    state->settings().setTranscriptionLanguage(TranscriptionLanguage::english);
    whisper->failure = "no network";
    state->onboarding().applyDefaultModelSettings(TranscriptionTier::fast, "never-downloaded");
    ASSERT_TRUE(state->waitForBackgroundWork(kWait));
    auto& flow = state->onboarding().flow();
    EXPECT_EQ(whisper->loaded, std::vector<std::string>{"openai_whisper-tiny.en"});
    EXPECT_EQ(flow.transcriptionDownloadProgress(), 1.0);
    EXPECT_FALSE(flow.isTranscriptionDownloaded());
    EXPECT_EQ(flow.transcriptionModelError(), "The transcription model could not be loaded: no network");
    EXPECT_EQ(manager->downloadRequests, std::vector<std::string>{"never-downloaded"});
    EXPECT_EQ(flow.aiModelDownloadProgress(), 1.0) << "the step ends and never blocks the flow";
    EXPECT_FALSE(flow.isAIModelDownloaded());
    EXPECT_FALSE(flow.aiModelError().isEmpty());

    EXPECT_EQ(state->settings().transcriptionTier(), TranscriptionTier::fast);
    EXPECT_EQ(settings->string("vondrel.transcriptionTier"), "fast");
    EXPECT_EQ(settings->string("vondrel.aiSummaryModel"), "localBest");
    EXPECT_EQ(settings->string("vondrel.selectedLocalModelID"), "never-downloaded");
}

TEST_F(AppStateBackend, OnboardingFollowsTheDownloadThenActivatesTheModel)
{
    const auto model = "phi-" + platform::Uuid::random().toString();
    auto state = makeState();
    state->onboarding().applyDefaultModelSettings(TranscriptionTier::best, model);
    auto& flow = state->onboarding().flow();

    // The download runs: each poll shows 95 % of its progress, at least 5 %.
    manager->setDownloadState(model, ModelDownloadState::downloading(0.01));
    ASSERT_TRUE(waitForSleepers(1));
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(flow.aiModelDownloadProgress(), 0.05);
    manager->setDownloadState(model, ModelDownloadState::downloading(0.5));
    clock->advance(std::chrono::milliseconds(500));
    EXPECT_TRUE(testsupport::turnEventLoopUntil([&] { return flow.aiModelDownloadProgress() == 0.475; }))
        << flow.aiModelDownloadProgress();
    ASSERT_TRUE(waitForSleepers(1));

    // The file lands and the manager reports it downloaded: the model is activated.
    const auto dir = ModelDownloadManager::modelsDirectory() / model;
    fs::create_directories(dir);
    createdModels.push_back(dir);
    std::ofstream(dir / "model.gguf") << "GGUF";
    manager->setDownloadState(model, ModelDownloadState::downloaded());
    clock->advance(std::chrono::milliseconds(500));
    ASSERT_TRUE(state->waitForBackgroundWork(kWait));
    EXPECT_EQ(flow.aiModelDownloadProgress(), 1.0);
    EXPECT_TRUE(flow.isAIModelDownloaded());
    ASSERT_EQ(server->startsSoFar().size(), 1u);
    EXPECT_EQ(server->startsSoFar()[0].modelID, model);
    EXPECT_TRUE(flow.isTranscriptionDownloaded());
    EXPECT_EQ(whisper->loaded, std::vector<std::string>{"openai_whisper-large-v3-v20240930_turbo_632MB"});
}

TEST_F(AppStateBackend, FinishingAndResettingOnboarding)
{
    auto state = makeState();
    auto& flow = state->onboarding().flow();
    const fs::path chosen = folder / "Chosen" / "Recordings";
    flow.setSelectedRecordingMode(RecordingMode::transcribeOnly);
    flow.setSelectedStorageURL(chosen);
    state->onboarding().finishOnboarding();
    EXPECT_TRUE(state->onboarding().hasCompletedOnboarding());
    EXPECT_TRUE(settings->boolean("vondrel.didFinishOnboarding"));
    EXPECT_EQ(settings->string("vondrel.recordingsStoragePath"), chosen.string());
    EXPECT_EQ(settings->string("vondrel.recordingMode"), "transcribeOnly");
    EXPECT_TRUE(fs::is_directory(chosen));
    EXPECT_FALSE(state->processing().whisper());

    flow.setCurrentStep(OnboardingStep::setup);
    flow.setTranscriptionDownloaded(true);
    flow.setAIModelDownloadProgress(1.0);
    flow.setSelectedStorageURL(folder / "elsewhere");
    state->onboarding().resetOnboarding();
    EXPECT_FALSE(state->onboarding().hasCompletedOnboarding());
    EXPECT_FALSE(settings->contains("vondrel.didFinishOnboarding"));
    EXPECT_EQ(flow.currentStep(), OnboardingStep::welcome);
    EXPECT_EQ(flow.selectedStorageURL(), chosen) << "the stored folder is preselected";
    EXPECT_EQ(flow.selectedRecordingMode(), RecordingMode::transcribeOnly);
    EXPECT_FALSE(flow.isTranscriptionDownloaded());
    EXPECT_EQ(flow.aiModelDownloadProgress(), 0.0);
}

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
        EXPECT_EQ(state->ai().property("activeLocalModelName").toString().toStdString(), c.name);
    }

    manager->setActiveModelID("phi");
    state->ai().setUseLocalModel(true);
    changes = 0;
    manager->setCatalog({{.id = "phi", .name = "Phi Renamed"}});
    EXPECT_EQ(state->ai().activeLocalModelName(), QStringLiteral("Phi Renamed"));
    EXPECT_EQ(changes, 1);
    manager->setCatalog({{.id = "phi", .name = "Phi Renamed"}, {.id = "other", .name = "Other"}});
    EXPECT_EQ(changes, 1) << "a catalogue change that keeps the name announces nothing";
}
