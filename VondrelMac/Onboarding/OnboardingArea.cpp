#include "VondrelMac/Onboarding/OnboardingArea.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Log/Logger.h"
#include "VondrelCore/Onboarding/AISummaryModel.h"
#include "VondrelCore/Onboarding/OnboardingFlow.h"
#include "VondrelCore/Settings/RecordingsFolder.h"
#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThreadCall.h"
#include "VondrelCore/Engines/TranscriptionEngine.h"
#include "VondrelMac/AI/AIArea.h"
#include "VondrelMac/AI/TextGenerationBackend.h"
#include "VondrelMac/Capture/MacPermissionResolver.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/LocalModels/LocalModelManager.h"
#include "VondrelMac/LocalModels/ModelDownloadManager.h"
#include "VondrelMac/Settings/SettingsArea.h"

#include <algorithm>

namespace vondrel {

namespace fs = std::filesystem;

namespace {

constexpr auto kDownloadPollInterval = std::chrono::milliseconds(500);

} // namespace

OnboardingArea::OnboardingArea(AreaServices services, SettingsArea& settings, AIArea& ai,
    std::shared_ptr<CalendarEventSource> calendarSource, Neighbours neighbours, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , settings_(settings)
    , ai_(ai)
    , neighbours_(std::move(neighbours))
{
    hasCompletedOnboarding_ = services_.environment.settings->boolean(SettingsKeys::didFinishOnboarding);
    // The flow keeps the permission resolver and the account-status object.
    flow_ = new OnboardingFlow(std::make_shared<MacPermissionResolver>(services_.environment.soundServer, std::move(calendarSource)),
        std::make_unique<CloudKitSync>(std::make_shared<CloudKitSync::DefaultAccountResolver>(services_.environment.settings)), this);
}

void OnboardingArea::setHasCompletedOnboarding(bool value)
{
    areas::assign(this, hasCompletedOnboarding_, value, &OnboardingArea::hasCompletedOnboardingChanged);
}

void OnboardingArea::finishOnboarding()
{
    settings_.setRecordingMode(flow_->selectedRecordingMode());
    services_.environment.settings->setString(SettingsKeys::recordingsStoragePath, flow_->selectedStorageURL().string());
    std::error_code ignored;
    fs::create_directories(neighbours_.recordingsDirectory(), ignored);
    neighbours_.followRecordingsFolder();
    neighbours_.forgetTranscriptionEngine();
    services_.environment.settings->setBoolean(SettingsKeys::didFinishOnboarding, true);
    setHasCompletedOnboarding(true);
    neighbours_.startCalendar();
}

void OnboardingArea::applyDefaultModelSettings(TranscriptionTier tier, const std::string& localModelID)
{
    settings_.setTranscriptionTier(tier);
    settings_.setAISummaryModel(AISummaryModel::localBest);
    services_.environment.settings->setString(AISummaryModels::selectedLocalModelIDKey, localModelID);
    prepareWhisper(tier);
    prepareLocalModel(localModelID);
}

void OnboardingArea::prepareWhisper(TranscriptionTier tier)
{
    flow_->setTranscriptionDownloadProgress(0.05);
    flow_->setTranscriptionModelError({});
    auto engine = neighbours_.transcriptionEngine();
    const std::string modelName = whisperModelName(tier, settings_.transcriptionLanguage());
    services_.background.start("Preparing " + modelName, [this, engine, modelName] {
        std::optional<std::string> failure;
        try {
            engine->loadModel(modelName);
        } catch (const platform::CancellationError&) {
            throw;
        } catch (const std::exception& error) {
            failure = error.what();
            areas::logger().error("Vondrel: Whisper model ", modelName, " failed to load: ", error.what());
        }
        callOnMainThread(this, [&] {
            // A model that failed to load is reported as failed, never as ready.
            flow_->setTranscriptionDownloadProgress(1.0);
            flow_->setTranscriptionModelError(failure ? QString::fromStdString(*failure) : QString());
            flow_->setTranscriptionDownloaded(!failure);
        });
    });
}

void OnboardingArea::prepareLocalModel(const std::string& modelID)
{
    flow_->setAIModelDownloadProgress(0.05);
    flow_->setAIModelError({});
    services_.background.start("Preparing " + modelID, [this, modelID] {
        bool modelPresent = true;
        if (ModelDownloadManager::isDownloaded(modelID)) {
            ai_.backend().awaitActivation(modelID);
        } else {
            callOnMainThread(this, [&] { ai_.localModelManager().downloadModel(modelID); });
            for (;;) {
                std::optional<ModelDownloadState> state;
                callOnMainThread(this, [&] { state = ai_.localModelManager().downloadState(modelID); });
                if (!state || state->kind == ModelDownloadState::Kind::notDownloaded) {
                    modelPresent = false;
                    break;
                }
                if (state->kind == ModelDownloadState::Kind::downloading) {
                    const double shown = std::max(state->progress * 0.95, 0.05);
                    callOnMainThread(this, [&] { flow_->setAIModelDownloadProgress(shown); });
                    services_.environment.clock->sleepFor(kDownloadPollInterval);
                    continue;
                }
                ai_.backend().awaitActivation(modelID);
                break;
            }
        }
        callOnMainThread(this, [&] {
            flow_->setAIModelDownloadProgress(1.0);
            // A download that ended without a model is reported, not shown as ready.
            flow_->setAIModelError(modelPresent ? QString() : QStringLiteral("The model could not be downloaded."));
            flow_->setAIModelDownloaded(modelPresent);
        });
    });
}

void OnboardingArea::resetOnboarding()
{
    services_.environment.settings->remove(SettingsKeys::didFinishOnboarding);
    flow_->reset();
    flow_->setSelectedRecordingMode(settings_.recordingMode());
    if (auto stored = RecordingsFolder::configured(*services_.environment.settings))
        flow_->setSelectedStorageURL(*stored);
    flow_->setTranscriptionDownloadProgress(0);
    flow_->setAIModelDownloadProgress(0);
    flow_->setTranscriptionDownloaded(false);
    flow_->setAIModelDownloaded(false);
    flow_->setTranscriptionModelError({});
    flow_->setAIModelError({});
    setHasCompletedOnboarding(false);
}

OnboardingGateForm OnboardingArea::gateInputs() const
{
    return {OnboardingGateInputs::make(LocalModelManager::builtInCatalog(), services_.environment.detectHardware())};
}

} // namespace vondrel
