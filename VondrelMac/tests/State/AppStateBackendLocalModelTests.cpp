#include "VondrelMac/tests/State/AppStateFixture.h"

#include "VondrelCore/Onboarding/WhisperDownloads.h"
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

// Activating, switching and deactivating local models, and the onboarding
// steps that prepare them.

using namespace vondrel::test::backend;

using AppStateBackend = AppStateTest;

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

    // Without a digest nothing can be installed, online or not: the alert
    // says what is missing, not that a download failed.
    server->digest = false;
    for (const bool offline : {true, false}) {
        state->settings().setOfflineMode(offline);
        state->sheets().setAlertMessage(std::nullopt);
        state->ai().activateLocalModel(model);
        ASSERT_TRUE(state->waitForBackgroundWork(kWait));
        EXPECT_EQ(state->sheets().alertMessage(), server->missingEngineText());
        EXPECT_EQ(server->downloads, 0);
    }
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

// Every path that changes the model, taken while the work of an earlier
// choice is still under way (a slow load of a local model, or the slow stop
// of a switch to the cloud entry): when that work ends, the later choice
// stays.
TEST_F(AppStateBackend, TheModelChosenLastStaysOnEveryPath)
{
    enum class Earlier {
        slowLoad,
        slowSwitchToCloud
    };
    enum class Later {
        settingsAnthropic,
        settingsOpenAI,
        settingsLocal,
        hubCloud,
        hubOtherModel,
        hubDeactivation
    };
    // What is active afterwards; `notCloud`: the cloud entry was not made
    // active (the stop the later choice cut short had already ended the
    // first model's server).
    enum class Active {
        none,
        first,
        second,
        cloud,
        notCloud
    };
    struct Case {
        const char* name;
        Earlier earlier;
        Later later;
        AISummaryModel summary;
        Active active;
        std::optional<bool> useLocal;
    };
    const Case cases[] = {
        {"Settings local to Anthropic during a load", Earlier::slowLoad, Later::settingsAnthropic, AISummaryModel::haiku, Active::none, false},
        {"Settings local to OpenAI during a load", Earlier::slowLoad, Later::settingsOpenAI, AISummaryModel::gpt4oMini, Active::none, false},
        {"Settings cloud to local during a load", Earlier::slowLoad, Later::settingsLocal, AISummaryModel::localFast, Active::first, true},
        {"Model Hub cloud entry during a load", Earlier::slowLoad, Later::hubCloud, AISummaryModel::opus, Active::cloud, false},
        {"Model Hub other model during a load", Earlier::slowLoad, Later::hubOtherModel, AISummaryModel::localBest, Active::second, true},
        {"Model Hub deactivation during a load", Earlier::slowLoad, Later::hubDeactivation, AISummaryModel::opus, Active::none, false},
        {"Settings cloud to local during a switch to the cloud", Earlier::slowSwitchToCloud, Later::settingsLocal, AISummaryModel::localFast, Active::notCloud, std::nullopt},
        {"Settings OpenAI during a switch to the cloud", Earlier::slowSwitchToCloud, Later::settingsOpenAI, AISummaryModel::gpt4oMini, Active::notCloud, std::nullopt},
        {"Model Hub other model during a switch to the cloud", Earlier::slowSwitchToCloud, Later::hubOtherModel, AISummaryModel::localBest, Active::second, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto first = downloadedModel("phi");
        const auto second = downloadedModel("gemma");
        auto state = makeState();
        state->settings().setAISummaryModel(AISummaryModel::opus);
        std::atomic<bool> held{false};
        platform::CancellationToken release;
        const auto holdOnce = [&] {
            if (!held.exchange(true))
                release.waitFor(kWait);
        };
        if (c.earlier == Earlier::slowLoad) {
            server->duringStart = holdOnce;
            manager->activateModel(first);
        } else {
            manager->activateModel(first);
            ASSERT_TRUE(state->waitForBackgroundWork(kWait));
            ASSERT_EQ(server->state(), ServerState::running(first));
            server->duringStop = holdOnce;
            state->ai().activateCloudModel();
        }
        ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return held.load(); }));

        switch (c.later) {
        case Later::settingsAnthropic: state->settings().setAISummaryModelRaw("haiku"); break;
        case Later::settingsOpenAI: state->settings().setAISummaryModelRaw("gpt4oMini"); break;
        case Later::settingsLocal: state->settings().setAISummaryModelRaw("localFast"); break;
        case Later::hubCloud: state->ai().activateCloudModel(); break;
        case Later::hubOtherModel: manager->activateModel(second); break;
        case Later::hubDeactivation: state->ai().deactivateLocalModel(); break;
        }
        release.cancel();
        ASSERT_TRUE(state->waitForBackgroundWork(kWait));

        EXPECT_EQ(state->settings().aiSummaryModel(), c.summary);
        EXPECT_EQ(state->sheets().alertMessage(), std::nullopt);
        if (c.useLocal) {
            EXPECT_EQ(state->ai().useLocalModel(), *c.useLocal);
        }
        switch (c.active) {
        case Active::none:
            EXPECT_NE(manager->downloadState(first), ModelDownloadState::active());
            EXPECT_NE(manager->activeModelID(), kCloudModelID);
            break;
        case Active::first:
            EXPECT_EQ(manager->downloadState(first), ModelDownloadState::active());
            EXPECT_NE(manager->activeModelID(), kCloudModelID);
            break;
        case Active::second:
            EXPECT_EQ(server->state(), ServerState::running(second));
            EXPECT_EQ(manager->downloadState(second), ModelDownloadState::active());
            EXPECT_EQ(manager->downloadState(first), ModelDownloadState::downloaded());
            break;
        case Active::cloud:
            EXPECT_EQ(manager->activeModelID(), kCloudModelID);
            break;
        case Active::notCloud:
            EXPECT_NE(manager->activeModelID(), kCloudModelID);
            EXPECT_NE(manager->downloadState(kCloudModelID), ModelDownloadState::active());
            break;
        }
        if (c.earlier == Earlier::slowLoad && c.active != Active::first && c.active != Active::second) {
            EXPECT_EQ(server->state(), ServerState::stopped()) << "the superseded load's server is stopped";
        }
        state.reset();
        server->duringStart = nullptr;
        server->duringStop = nullptr;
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
    EXPECT_EQ(flow.transcriptionModelError().toStdString(),
        "The transcription model could not be loaded: no network. " + *WhisperDownloads::placement("openai_whisper-tiny.en"));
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
    placeModelFile(model);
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


// Two operations that may each change the summary model, overlapping. Only
// an activation the user asked for, with no choice of summary model after
// the ask, may put the local model in place of a cloud one: the launch
// restore and onboarding's activation once its download ends never do.
// Each row's state is read again after a fresh start over the same settings
// and home.
TEST_F(AppStateBackend, OnlyTheUsersOwnActivationReplacesACloudSummaryModel)
{
    enum class Op {
        none,
        launchRestore,
        // The user's click in the Model Hub.
        hubActivation,
        // The picker in Settings → Models.
        settingsSonnet,
        settingsLocalFast,
        // Onboarding's model choice, then "Finish anyway" while the model downloads.
        onboardingFinishAnyway
    };
    // When the second operation comes.
    enum class Moment {
        afterTheFirst,
        // The first activation's server start is held meanwhile.
        whileTheServerStarts,
        // Onboarding's download is still under way.
        whileTheDownloadRuns
    };
    struct Outcome {
        AISummaryModel summary;
        // Active and served; absent: not this table's matter.
        std::optional<bool> localModelActive;
    };
    struct Row {
        const char* name;
        // Saved by the last run, onboarding finished; absent: a first run.
        std::optional<AISummaryModel> saved;
        // The local model was active when the last run ended.
        bool savedActive;
        Op first;
        Moment moment;
        Op second;
        Outcome now;
        Outcome afterRestart;
    };
    const Row rows[] = {
        {"the launch restore with a cloud summary model saved", AISummaryModel::sonnet, true, Op::launchRestore,
            Moment::afterTheFirst, Op::none, {AISummaryModel::sonnet, true}, {AISummaryModel::sonnet, true}},
        {"the user asks for the model the launch restore is loading", AISummaryModel::sonnet, true, Op::launchRestore,
            Moment::whileTheServerStarts, Op::hubActivation, {AISummaryModel::localBest, true},
            {AISummaryModel::localBest, true}},
        {"the user activates a local model in the Model Hub", AISummaryModel::sonnet, false, Op::hubActivation,
            Moment::afterTheFirst, Op::none, {AISummaryModel::localBest, true}, {AISummaryModel::localBest, true}},
        // The ended activation's model stays the manager's active one, so
        // whether it comes back at launch is left out here.
        {"the user picks a cloud model while their activation loads", AISummaryModel::gpt4o, false, Op::hubActivation,
            Moment::whileTheServerStarts, Op::settingsSonnet, {AISummaryModel::sonnet, false},
            {AISummaryModel::sonnet, std::nullopt}},
        {"the user picks a local model while their activation loads", AISummaryModel::gpt4o, false, Op::hubActivation,
            Moment::whileTheServerStarts, Op::settingsLocalFast, {AISummaryModel::localFast, true},
            {AISummaryModel::localFast, true}},
        {"a cloud model picked after Finish anyway, before the download ends", std::nullopt, false,
            Op::onboardingFinishAnyway, Moment::whileTheDownloadRuns, Op::settingsSonnet, {AISummaryModel::sonnet, true},
            {AISummaryModel::sonnet, true}},
        {"onboarding's activation on a first run with no later choice", std::nullopt, false, Op::onboardingFinishAnyway,
            Moment::afterTheFirst, Op::none, {AISummaryModel::localBest, true}, {AISummaryModel::localBest, true}},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        settings->remove("vondrel.aiSummaryModel");
        settings->remove("vondrel.didFinishOnboarding");
        std::filesystem::remove(SavedModelState::fileURL());
        server = std::make_shared<FakeServer>();
        manager = std::make_shared<FakeModelManager>();
        const bool firstRun = !row.saved;
        // Onboarding downloads its model; the others find it on disk.
        const std::string model = firstRun ? "phi-" + platform::Uuid::random().toString() : downloadedModel("phi");
        if (!firstRun) {
            settings->setString("vondrel.aiSummaryModel", std::string(rawValue(*row.saved)));
            settings->setBoolean("vondrel.didFinishOnboarding", true);
        }
        if (row.savedActive) {
            manager->setActiveModelID(model);
            manager->markActive(model);
        }
        auto state = makeState();

        std::atomic<bool> held{false};
        platform::CancellationToken release;
        if (row.moment == Moment::whileTheServerStarts) {
            server->duringStart = [&] {
                if (!held.exchange(true))
                    release.waitFor(kWait);
            };
        }
        const auto run = [&](Op op) {
            switch (op) {
            case Op::none: break;
            case Op::launchRestore: state->startUp(); break;
            case Op::hubActivation: manager->activateModel(model); break;
            case Op::settingsSonnet: state->settings().setAISummaryModelRaw("sonnet"); break;
            case Op::settingsLocalFast: state->settings().setAISummaryModelRaw("localFast"); break;
            case Op::onboardingFinishAnyway:
                state->onboarding().applyDefaultModelSettings(TranscriptionTier::fast, model);
                manager->setDownloadState(model, ModelDownloadState::downloading(0.2));
                ASSERT_TRUE(waitForSleepers(1));
                state->onboarding().flow().setSelectedStorageURL(recordingsFolder());
                state->onboarding().finishOnboarding();
                ASSERT_TRUE(state->onboarding().hasCompletedOnboarding());
                break;
            }
        };
        // The file lands and the manager reports it; onboarding's next poll activates it.
        const auto endDownload = [&] {
            if (row.first != Op::onboardingFinishAnyway)
                return;
            placeModelFile(model);
            manager->setDownloadState(model, ModelDownloadState::downloaded());
            clock->advance(std::chrono::milliseconds(500));
        };

        run(row.first);
        switch (row.moment) {
        case Moment::afterTheFirst:
            endDownload();
            ASSERT_TRUE(state->waitForBackgroundWork(kWait));
            run(row.second);
            break;
        case Moment::whileTheServerStarts:
            ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return held.load(); }));
            run(row.second);
            release.cancel();
            break;
        case Moment::whileTheDownloadRuns:
            run(row.second);
            endDownload();
            break;
        }
        ASSERT_TRUE(state->waitForBackgroundWork(kWait));

        const auto expect = [&](AppState& now, const Outcome& outcome, const char* when) {
            SCOPED_TRACE(when);
            EXPECT_EQ(rawValue(now.settings().aiSummaryModel()), rawValue(outcome.summary));
            if (outcome.localModelActive) {
                const bool active = manager->downloadState(model) == ModelDownloadState::active()
                    && server->state() == ServerState::running(model) && now.ai().useLocalModel();
                EXPECT_EQ(active, *outcome.localModelActive);
            }
            EXPECT_EQ(now.sheets().alertMessage(), std::nullopt);
        };
        expect(*state, row.now, "now");

        // A fresh start: the program's own model services, read back from the home.
        state.reset();
        server = std::make_shared<FakeServer>();
        manager = std::make_shared<FakeModelManager>();
        settings = std::make_shared<SettingsStore>(folder / "settings.conf");
        auto again = makeState();
        again->startUp();
        ASSERT_TRUE(again->waitForBackgroundWork(kWait));
        expect(*again, row.afterRestart, "after a restart");
    }
}
