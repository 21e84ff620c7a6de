#include "VondrelMac/State/AppState.h"

#include "VondrelCore/Calendar/CalendarObserver.h"
#include "VondrelCore/Network/NetworkActivityStore.h"
#include "VondrelCore/Onboarding/OnboardingFlow.h"
#include "VondrelCore/Records/PersonDisplay.h"
#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "Platform/Concurrency/Task.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Whisper/QuarlekEngine.h"
#include "VondrelMac/Capture/MacMicCapture.h"
#include "VondrelMac/Capture/MacPermissionResolver.h"
#include "VondrelMac/Capture/MacSystemAudioCapture.h"
#include "VondrelMac/Diarization/ZerrantDiarizer.h"
#include "VondrelMac/Keys/ApiKeyStore.h"
#include "VondrelMac/Library/Library.h"
#include "VondrelMac/LocalModels/LocalInferenceServer.h"
#include "VondrelMac/LocalModels/LocalModelManager.h"
#include "VondrelMac/Network/NetworkInterceptor.h"
#include "VondrelMac/Records/LiveSuggestion.h"
#include "VondrelMac/State/AppStateEnvironment.h"
#include "VondrelMac/State/AppStateInternals.h"
#include "VondrelMac/State/TextGenerationBackend.h"

#include "Platform/Net/Url.h"

#include <sstream>

namespace vondrel {

using appstate::assign;
using platform::Uuid;

// ---- Construction --------------------------------------------------------------------------

AppState::AppState(QObject* parent)
    : AppState(AppStateEnvironment{}, parent)
{
}

AppState::AppState(AppStateEnvironment environment, QObject* parent)
    : QObject(parent)
    , environment_(std::make_unique<AppStateEnvironment>(std::move(environment)))
    , background_(std::make_unique<BackgroundTasks>())
{
    environment_->completeWithDefaults();
    apiKeys_ = std::make_unique<ApiKeyStore>(environment_->keyStore, environment_->keyOptions);
    makeLibrary();
    makeQmlModels();
    makeBatchImport();
    readSettings();
}

AppState::~AppState()
{
    calendarRefreshTask_ = {};
    recording_.elapsedTimerTask = {};
    // Starts and stops under way end first; the recording still running is
    // completed and saved.
    background_->cancelAll();
    finishRecordingAtQuit();
    // The library saves notes typed in the last two seconds as it goes; it
    // goes first, while the state it reports to is whole.
    library_.reset();
}

void AppState::readSettings()
{
    SettingsStore& store = *environment_->settings;

    // The network activity log; the request interceptor gets it at launch.
    NetworkActivityStore::Options logOptions;
    logOptions.file = environment_->networkLogFile;
    logOptions.clock = environment_->clock;
    // The update feed's host is a known destination of its own kind.
    if (const auto feed = store.string(SettingsKeys::updateFeedURL))
        if (const auto url = platform::Url::parse(*feed))
            logOptions.endpoints.updateFeedHost = url->host;
    networkActivityStore_ = std::make_shared<NetworkActivityStore>(std::move(logOptions));

    // First values, stored without their assignment effects.
    settingValues_.accentColorName = settingString(SettingsKeys::accentColor, "coral");
    settingValues_.autoRecordMeetings = store.boolean(SettingsKeys::autoRecordMeetings);
    settingValues_.launchAtLogin = store.boolean(SettingsKeys::launchAtLogin);
    if (auto stored = store.string(SettingsKeys::userName)) {
        settingValues_.userName = *stored;
    } else {
        std::istringstream words(environment_->accountFullName());
        std::string first;
        settingValues_.userName = (words >> first) ? first : "there";
    }

    ai_.localModelManager = environment_->makeLocalModelManager();
    ai_.localInferenceServer = environment_->makeLocalInferenceServer();
    makeBackend();

    makeCaptureServices();
    processing_.zerrantDiarizer = environment_->makeZerrantDiarizer();
    makeLiveServices();
    const auto calendarSource = environment_->makeCalendarSource();
    calendar_.observer = std::make_shared<CalendarObserver>(calendarSource);

    settingValues_.hasCompletedOnboarding = store.boolean(SettingsKeys::didFinishOnboarding);
    // The flow keeps the permission resolver and the account-status object;
    // the state holds neither.
    onboardingFlow_ = new OnboardingFlow(std::make_shared<MacPermissionResolver>(environment_->soundServer, calendarSource),
        std::make_unique<CloudKitSync>(std::make_shared<CloudKitSync::DefaultAccountResolver>(environment_->settings)), this);

    // Tier, summary model and recording mode are read without writing them back.
    if (auto stored = store.string(TranscriptionTiers::defaultsKey))
        settingValues_.transcriptionTier = transcriptionTierFromRawValue(*stored).value_or(TranscriptionTier::best);
    if (auto stored = store.string(AISummaryModels::defaultsKey))
        settingValues_.aiSummaryModel = aiSummaryModelFromRawValue(*stored).value_or(AISummaryModel::localBest);
    if (auto stored = store.string(RecordingModes::defaultsKey))
        settingValues_.recordingMode = recordingModeFromRawValue(*stored).value_or(RecordingMode::saveRecording);

    // These assignments run their effects and so write their keys back.
    const auto language = store.string(TranscriptionLanguages::defaultsKey);
    setTranscriptionLanguage(
        language ? transcriptionLanguageFromRawValue(*language).value_or(TranscriptionLanguage::english)
                 : TranscriptionLanguage::english);
    setOfflineMode(store.boolean(SettingsKeys::offlineMode));

    const auto theme = store.string(SettingsKeys::themeMode);
    if (auto mode = theme ? themeModeFromRawValue(*theme) : std::nullopt) {
        setThemeMode(*mode);
    } else if (store.contains(SettingsKeys::prefersDarkMode)) {
        setThemeMode(store.boolean(SettingsKeys::prefersDarkMode) ? ThemeMode::dark : ThemeMode::light);
    }

    if (store.contains(SettingsKeys::cleanFillerWords))
        setCleanFillerWords(store.boolean(SettingsKeys::cleanFillerWords));

    ai_.localModelManager->setIsOfflineMode(settingValues_.isOfflineMode);
    NetworkInterceptor::setOfflineMode(settingValues_.isOfflineMode);
}

NetworkActivityStore* AppState::networkActivityLog() const
{
    return networkActivityStore_.get();
}

std::string AppState::settingString(std::string_view key, const char* fallback) const
{
    return environment_->settings->string(key).value_or(fallback);
}

SettingsStore& AppState::settings()
{
    return *environment_->settings;
}

OnboardingFlow* AppState::onboardingFlowObject()
{
    return onboardingFlow_;
}

// ---- Plain published properties ------------------------------------------------------------

void AppState::setIsRecording(bool value) { assign(this, recording_.isRecording, value, &AppState::isRecordingChanged); }
void AppState::setIsPaused(bool value) { assign(this, recording_.isPaused, value, &AppState::isPausedChanged); }

void AppState::setRecordingElapsedSeconds(int64_t value)
{
    assign(this, recording_.elapsedSeconds, value, &AppState::recordingElapsedSecondsChanged);
}

void AppState::setCurrentLiveSpeakerID(int64_t value)
{
    assign(this, live_.currentSpeakerID, value, &AppState::currentLiveSpeakerIDChanged);
}

void AppState::setLiveSuggestions(std::vector<LiveSuggestion> value)
{
    assign(this, live_.suggestions, std::move(value), &AppState::liveSuggestionsChanged);
}

void AppState::setIsGeneratingSuggestions(bool value)
{
    assign(this, live_.isGeneratingSuggestions, value, &AppState::isGeneratingSuggestionsChanged);
}

void AppState::setTranscribingRecordingID(std::optional<Uuid> value)
{
    assign(this, processing_.transcribingRecordingID, value, &AppState::transcribingRecordingIDChanged);
}

void AppState::setTranscriptionStatus(std::optional<std::string> value)
{
    assign(this, processing_.transcriptionStatus, std::move(value), &AppState::transcriptionStatusChanged);
}

void AppState::setModelDownloadStatus(std::optional<std::string> value)
{
    assign(this, processing_.modelDownloadStatus, std::move(value), &AppState::modelDownloadStatusChanged);
}

void AppState::setIsBatchProcessing(bool value)
{
    assign(this, batch_.isBatchProcessing, value, &AppState::isBatchProcessingChanged);
}

void AppState::setShowBatchProgress(bool value)
{
    assign(this, batch_.showBatchProgress, value, &AppState::showBatchProgressChanged);
}

void AppState::setRenamingRecordingID(std::optional<Uuid> value)
{
    assign(this, processing_.renamingRecordingID, value, &AppState::renamingRecordingIDChanged);
}

void AppState::setCaptureMode(CaptureMode value) { assign(this, recording_.captureMode, value, &AppState::captureModeChanged); }
void AppState::setShowModelHub(bool value) { assign(this, sheets_.showModelHub, value, &AppState::showModelHubChanged); }

void AppState::setShowNetworkActivity(bool value)
{
    assign(this, sheets_.showNetworkActivity, value, &AppState::showNetworkActivityChanged);
}

void AppState::setShowMCPConfig(bool value) { assign(this, sheets_.showMCPConfig, value, &AppState::showMCPConfigChanged); }
void AppState::setShowSettings(bool value) { assign(this, sheets_.showSettings, value, &AppState::showSettingsChanged); }

void AppState::setShowSpeakerManager(bool value)
{
    assign(this, sheets_.showSpeakerManager, value, &AppState::showSpeakerManagerChanged);
}

void AppState::setShowRecipeSheet(bool value)
{
    assign(this, sheets_.showRecipeSheet, value, &AppState::showRecipeSheetChanged);
}

void AppState::setRecipeOutput(std::optional<std::string> value)
{
    assign(this, knowledge_.recipeOutput, std::move(value), &AppState::recipeOutputChanged);
}

void AppState::setIsRunningRecipe(bool value) { assign(this, knowledge_.isRunningRecipe, value, &AppState::isRunningRecipeChanged); }

void AppState::setActiveRecipeID(std::optional<Uuid> value)
{
    assign(this, knowledge_.activeRecipeID, value, &AppState::activeRecipeIDChanged);
}

void AppState::setActiveBrief(std::optional<MeetingBrief> value)
{
    assign(this, calendar_.activeBrief, std::move(value), &AppState::activeBriefChanged);
}

void AppState::setIsGeneratingBrief(bool value)
{
    assign(this, calendar_.isGeneratingBrief, value, &AppState::isGeneratingBriefChanged);
}

void AppState::setCalendarAuthorized(bool value)
{
    assign(this, calendar_.authorized, value, &AppState::calendarAuthorizedChanged);
}

void AppState::setCalendarBannerPhase(std::optional<CalendarBannerPhase> value)
{
    assign(this, calendar_.bannerPhase, value, &AppState::calendarBannerPhaseChanged);
}

void AppState::setAutoRecordEventID(std::optional<std::string> value)
{
    assign(this, calendar_.autoRecordEventID, std::move(value), &AppState::autoRecordEventIDChanged);
}

void AppState::setHasCompletedOnboarding(bool value)
{
    assign(this, settingValues_.hasCompletedOnboarding, value, &AppState::hasCompletedOnboardingChanged);
}

void AppState::setIsEnhancing(bool value) { assign(this, knowledge_.isEnhancing, value, &AppState::isEnhancingChanged); }
void AppState::setIsDraftingEmail(bool value) { assign(this, knowledge_.isDraftingEmail, value, &AppState::isDraftingEmailChanged); }

void AppState::setShowAPIKeyBanner(bool value)
{
    assign(this, ai_.showAPIKeyBanner, value, &AppState::showAPIKeyBannerChanged);
}

void AppState::setAPIKeyInput(std::string value) { assign(this, ai_.apiKeyInput, std::move(value), &AppState::apiKeyInputChanged); }

void AppState::setOpenAIAPIKeyInput(std::string value)
{
    assign(this, ai_.openaiAPIKeyInput, std::move(value), &AppState::openaiAPIKeyInputChanged);
}

void AppState::setActiveRecordingID(std::optional<Uuid> value)
{
    assign(this, activeRecordingID_, value, &AppState::activeRecordingIDChanged);
}

void AppState::setChatInput(std::string value) { assign(this, knowledge_.chatInput, std::move(value), &AppState::chatInputChanged); }
void AppState::setIsPlaying(bool value) { assign(this, playback_.isPlaying, value, &AppState::isPlayingChanged); }

void AppState::setCurrentPlaybackTime(double value)
{
    assign(this, playback_.currentPlaybackTime, value, &AppState::currentPlaybackTimeChanged);
}

void AppState::setPlaybackDuration(double value) { assign(this, playback_.playbackDuration, value, &AppState::playbackDurationChanged); }

void AppState::setChatByRecording(ByRecording<std::vector<ChatMessage>> value)
{
    assign(this, knowledge_.chatByRecording, std::move(value), &AppState::chatByRecordingChanged);
}

void AppState::setRenameTarget(std::optional<SpeakerRenameTarget> value)
{
    assign(this, renameTarget_, std::move(value), &AppState::renameTargetChanged);
}

void AppState::setAudioLevels(std::vector<float> value)
{
    // The meter draws the last 30 levels.
    if (value.size() > 30)
        value.erase(value.begin(), value.end() - 30);
    assign(this, live_.audioLevels, std::move(value), &AppState::audioLevelsChanged);
}

void AppState::setSamplePeople(std::vector<PersonDisplay> value)
{
    assign(this, samplePeople_, std::move(value), &AppState::samplePeopleChanged);
}

void AppState::setAlertMessage(std::optional<std::string> value)
{
    assign(this, alertMessage_, std::move(value), &AppState::alertMessageChanged);
}

void AppState::setIsChatting(bool value) { assign(this, knowledge_.isChatting, value, &AppState::isChattingChanged); }
void AppState::setChatScope(ChatScope value) { assign(this, knowledge_.chatScope, value, &AppState::chatScopeChanged); }

// ---- Operations of later subsystems that the menus reach -----------------------------------

// ---- Start-up ------------------------------------------------------------------------------

void AppState::startUp()
{
    // Once per process: a second run would reload the library over unsaved state.
    if (startedUp_)
        return;
    startedUp_ = true;
    load();
    mergeBuiltInRecipes();
    if (!settingValues_.hasCompletedOnboarding)
        return;
    loadCalendarsAtLaunch();
    loadAPIKeys();
    const auto active = ai_.localModelManager->activeModelID();
    if (!active)
        return;
    if (*active == kCloudModelID) {
        setUseLocalModel(false);
    } else {
        activateLocalModel(*active);
    }
}

bool AppState::waitForBackgroundWork(std::chrono::milliseconds timeout)
{
    return background_->waitUntilIdle(timeout);
}

} // namespace vondrel
