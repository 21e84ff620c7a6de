/*
 * Carries the choices made during onboarding into the settings and the library, and prepares the
 * transcription model and the local AI model. Each preparation runs in a background task and
 * reports progress, error and readiness to onboardingFlow_ through callOnMainThread(), which waits
 * for its function to finish. finishOnboarding() applies the chosen mode and folder, while
 * resetOnboarding() clears the flow and fills it from the current settings again.
 */
#include "VondrelMac/State/AppState.h"
#include "VondrelMac/Settings/SettingsArea.h"

#include "Platform/Concurrency/CancellationError.h"
#include "VondrelCore/Onboarding/OnboardingFlow.h"
#include "VondrelCore/Settings/RecordingsFolder.h"
#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThreadCall.h"
#include "VondrelCore/Whisper/QuarlekEngine.h"
#include "VondrelMac/Library/Library.h"
#include "VondrelMac/LocalModels/LocalModelManager.h"
#include "VondrelMac/LocalModels/ModelDownloadManager.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/State/AppStateInternals.h"
#include "VondrelMac/State/TextGenerationBackend.h"

#include <algorithm>

namespace vondrel {

using appstate::logger;

namespace fs = std::filesystem;

namespace {

// The pause between two looks at the state of a running download.
constexpr auto kDownloadPollInterval = std::chrono::milliseconds(500);

} // namespace

void AppState::finishOnboarding()
{
    settings_->setRecordingMode(onboardingFlow_->selectedRecordingMode());
    // Stored before the next steps, because recordingsDirectory() and the library both resolve the
    // folder from this setting.
    environment_->settings->setString(SettingsKeys::recordingsStoragePath, onboardingFlow_->selectedStorageURL().string());
    std::error_code ignored;
    fs::create_directories(recordingsDirectory(), ignored);
    // A folder that already holds a library brings it along.
    library_->followRecordingsFolder();
    // Engine and flag are cleared together, so the flag can't claim a loaded model when there is
    // no engine. The next load makes a new engine.
    processing_.whisper.reset();
    processing_.whisperLoaded = false;
    environment_->settings->setBoolean(SettingsKeys::didFinishOnboarding, true);
    setHasCompletedOnboarding(true);
    loadCalendarsAtLaunch();
}

void AppState::applyDefaultModelSettings(TranscriptionTier tier, const std::string& localModelID)
{
    settings_->setTranscriptionTier(tier);
    settings_->setAISummaryModel(AISummaryModel::localBest);
    environment_->settings->setString(AISummaryModels::selectedLocalModelIDKey, localModelID);
    // Comes after the settings are stored. Neither this call nor the next waits for its model, as
    // both only start a task.
    prepareWhisperForOnboarding(tier);
    prepareLocalModelForOnboarding(localModelID);
}

void AppState::prepareWhisperForOnboarding(TranscriptionTier tier)
{
    // Progress goes from 0.05 straight to 1.0 when the attempt ends, since nothing is reported
    // while loadModel() runs.
    onboardingFlow_->setTranscriptionDownloadProgress(0.05);
    onboardingFlow_->setTranscriptionModelError({});
    if (!processing_.whisper)
        processing_.whisper = environment_->makeWhisper();
    auto engine = processing_.whisper;
    const std::string modelName = whisperModelName(tier, settings_->transcriptionLanguage());
    background_->start("Preparing " + modelName, [this, engine, modelName] {
        std::optional<std::string> failure;
        try {
            engine->loadModel(modelName);
        } catch (const platform::CancellationError&) {
            // A cancellation leaves the task here, so the flow is told neither of a failure nor of
            // a ready model.
            throw;
        } catch (const std::exception& error) {
            failure = error.what();
            logger().error("Vondrel: Whisper model ", modelName, " failed to load: ", error.what());
        }
        // Capturing the local failure by reference works only because the call waits; a function
        // that is merely posted would need a copy.
        callOnMainThread(this, [&] {
            // A model that failed to load is reported as failed, never as ready.
            onboardingFlow_->setTranscriptionDownloadProgress(1.0);
            onboardingFlow_->setTranscriptionModelError(failure ? QString::fromStdString(*failure) : QString());
            onboardingFlow_->setTranscriptionDownloaded(!failure);
        });
    });
}

void AppState::prepareLocalModelForOnboarding(const std::string& modelID)
{
    onboardingFlow_->setAIModelDownloadProgress(0.05);
    onboardingFlow_->setAIModelError({});
    background_->start("Preparing " + modelID, [this, modelID] {
        bool modelPresent = true;
        if (ModelDownloadManager::isDownloaded(modelID)) {
            // A model that is already on disk needs no download, only the wait for its activation,
            // which blocks this worker and not the main thread.
            ai_.backend->awaitActivation(modelID);
        } else {
            // The download manager is started and asked for its state on the main thread only;
            // this worker just polls and sleeps.
            callOnMainThread(this, [&] { ai_.localModelManager->downloadModel(modelID); });
            for (;;) {
                std::optional<ModelDownloadState> state;
                callOnMainThread(this, [&] { state = ai_.localModelManager->downloadState(modelID); });
                // No state at all counts like notDownloaded: the download has ended without a
                // model.
                if (!state || state->kind == ModelDownloadState::Kind::notDownloaded) {
                    modelPresent = false;
                    break;
                }
                if (state->kind == ModelDownloadState::Kind::downloading) {
                    // Scales the download to 95 percent, which leaves the rest for activation, and
                    // never falls below the starting 0.05. Progress 0.5 shows as 0.475, 1.0 as
                    // 0.95, and 0.02 would be 0.019 and so shows as 0.05.
                    const double shown = std::max(state->progress * 0.95, 0.05);
                    callOnMainThread(this, [&] { onboardingFlow_->setAIModelDownloadProgress(shown); });
                    environment_->clock->sleepFor(kDownloadPollInterval);
                    continue;
                }
                ai_.backend->awaitActivation(modelID);
                break;
            }
        }
        callOnMainThread(this, [&] {
            onboardingFlow_->setAIModelDownloadProgress(1.0);
            // A download that ended without a model is reported, not shown as ready.
            onboardingFlow_->setAIModelError(modelPresent ? QString() : QStringLiteral("The model could not be downloaded."));
            onboardingFlow_->setAIModelDownloaded(modelPresent);
        });
    });
}

void AppState::resetOnboarding()
{
    environment_->settings->remove(SettingsKeys::didFinishOnboarding);
    // Has to precede the setters below, which put the current mode and folder back into the flow.
    // Without a configured folder, the flow keeps what reset() leaves.
    onboardingFlow_->reset();
    onboardingFlow_->setSelectedRecordingMode(settings_->recordingMode());
    if (auto stored = RecordingsFolder::configured(*environment_->settings))
        onboardingFlow_->setSelectedStorageURL(*stored);
    onboardingFlow_->setTranscriptionDownloadProgress(0);
    onboardingFlow_->setAIModelDownloadProgress(0);
    onboardingFlow_->setTranscriptionDownloaded(false);
    onboardingFlow_->setAIModelDownloaded(false);
    onboardingFlow_->setTranscriptionModelError({});
    onboardingFlow_->setAIModelError({});
    setHasCompletedOnboarding(false);
}

} // namespace vondrel
