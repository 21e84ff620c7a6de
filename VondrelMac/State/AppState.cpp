#include "VondrelMac/State/AppState.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Files/FileError.h"
#include "Platform/Log/Logger.h"
#include "Platform/Secrets/KeyStoreError.h"
#include "VondrelCore/Network/NetworkActivityStore.h"
#include "VondrelCore/Notifications/NotificationCenter.h"
#include "VondrelCore/Settings/RecordingsFolder.h"
#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Threading/MainThreadCall.h"
#include "VondrelCore/Capture/AudioCaptureError.h"
#include "VondrelMac/Capture/AudioDeviceManager.h"
#include "VondrelMac/Capture/MacMicCapture.h"
#include "VondrelMac/Capture/MacPermissionResolver.h"
#include "VondrelMac/Capture/MacSystemAudioCapture.h"
#include "VondrelMac/Capture/RecordingFileURL.h"
#include "VondrelMac/Library/LibraryFile.h"
#include "VondrelMac/LocalModels/ModelDownloadManager.h"
#include "VondrelMac/Network/NetworkInterceptor.h"
#include "VondrelMac/State/BuiltInRecipes.h"
#include "VondrelMac/State/DisplayUtilities.h"

#include <QUrl>
#include <QVariantMap>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace vondrel {

namespace fs = std::filesystem;
using platform::Uuid;

namespace {

// A raw string from QML that names no case leaves the setting as it is.
template <typename Parse, typename Apply>
void applyRawValue(const QString& raw, Parse parse, Apply apply)
{
    if (auto value = parse(raw.toStdString()))
        apply(*value);
}

const platform::Logger& logger()
{
    static const platform::Logger value("duz.tolvane.vondrel", "AppState");
    return value;
}

constexpr const char* kModelActivationRequested = "Vondrel.modelActivationRequested";
constexpr const char* kEmbeddingModel = "sentence-transformers/all-MiniLM-L6-v2";
constexpr const char* kDefaultAnthropicBaseURL = "https://api.anthropic.com";
constexpr const char* kDefaultOpenAIBaseURL = "https://api.openai.com";
constexpr auto kNotesSaveDelay = std::chrono::seconds(2);
constexpr auto kDownloadPollInterval = std::chrono::milliseconds(500);

const char* const kClaudeKeyMissing
    = "Add your Claude API key to unlock AI features like summaries, action items, and follow-up emails.";
const char* const kOpenAIKeyMissing = "Add your OpenAI API key in Settings to use ChatGPT for summaries.";
const char* const kLocalModelNotRunning = "Local model is loading — please wait a moment and try again. If this "
                                          "persists, re-activate the model from the Model Hub.";
const char* const kOfflineBlocksCloud
    = "Offline mode is active. Switch to a local model or disable offline mode to use cloud AI.";

// Diagnostic lines of the program go to standard output, as its users expect them there.
void printLine(const std::string& line)
{
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString optionalText(const std::optional<std::string>& value)
{
    return value ? QString::fromStdString(*value) : QString();
}

QString optionalID(const std::optional<Uuid>& value)
{
    return value ? QString::fromStdString(value->toString()) : QString();
}

std::optional<std::string> textOrNone(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text.toStdString());
}

double seconds(platform::Date date)
{
    return platform::secondsSinceReferenceDate(date);
}

// Stores a published value and announces it when it changed.
template <typename T, typename Signal>
void assign(AppState* state, T& member, T value, Signal signal)
{
    if (member == value)
        return;
    member = std::move(value);
    emit(state->*signal)();
}

// A base URL setting, or the default when it is absent or not an absolute
// http(s) URL.
std::string baseURL(const SettingsStore& settings, std::string_view key, const char* fallback)
{
    const auto stored = settings.string(key);
    if (!stored || stored->empty())
        return fallback;
    const QUrl url(QString::fromStdString(*stored), QUrl::StrictMode);
    if (url.isValid() && !url.isRelative() && (url.scheme() == "https" || url.scheme() == "http") && !url.host().isEmpty())
        return *stored;
    logger().warning("Vondrel: ignoring the base URL setting ", key, " (", *stored, "): not an absolute http(s) URL");
    return fallback;
}

} // namespace

// ---- Construction ------------------------------------------------------------------

AppState::AppState(QObject* parent)
    : AppState(AppStateEnvironment{}, parent)
{
}

AppState::AppState(AppStateEnvironment environment, QObject* parent)
    : QObject(parent)
    , environment_(std::move(environment))
{
    environment_.completeWithDefaults();
    apiKeys_ = std::make_unique<ApiKeyStore>(environment_.keyStore, environment_.keyOptions);
    readSettings();
}

AppState::~AppState()
{
    QObject::disconnect(modelActivationObserver_);
    background_.cancelAll();
    saveDebounceTask_.cancel();
    saveDebounceTask_.join();
    // Notes typed in the last two seconds are not lost when the program ends.
    if (notesSavePending_)
        save();
}

void AppState::readSettings()
{
    SettingsStore& store = *environment_.settings;

    // The network activity log; the request interceptor gets it at launch.
    networkActivityStore_ = std::make_shared<NetworkActivityStore>();

    // First values, stored without their assignment effects.
    accentColorName_ = settingString(SettingsKeys::accentColor, "coral");
    autoRecordMeetings_ = store.boolean(SettingsKeys::autoRecordMeetings);
    launchAtLogin_ = store.boolean(SettingsKeys::launchAtLogin);
    if (auto stored = store.string(SettingsKeys::userName)) {
        userName_ = *stored;
    } else {
        std::istringstream words(environment_.accountFullName());
        std::string first;
        userName_ = (words >> first) ? first : "there";
    }

    localModelManager_ = environment_.makeLocalModelManager();
    localInferenceServer_ = environment_.makeLocalInferenceServer();

    makeCaptureServices();
    // The calendar observer and the two diarizer adapters are made here by
    // their subsystems.

    hasCompletedOnboarding_ = store.boolean(SettingsKeys::didFinishOnboarding);
    // The flow keeps the permission resolver and the account-status object;
    // the state holds neither.
    onboardingFlow_ = new OnboardingFlow(std::make_shared<MacPermissionResolver>(environment_.soundServer),
        std::make_unique<CloudKitSync>(std::make_shared<CloudKitSync::DefaultAccountResolver>()), this);

    // Tier, summary model and recording mode are read without writing them back.
    if (auto stored = store.string(TranscriptionTiers::defaultsKey))
        transcriptionTier_ = transcriptionTierFromRawValue(*stored).value_or(TranscriptionTier::best);
    if (auto stored = store.string(AISummaryModels::defaultsKey))
        aiSummaryModel_ = aiSummaryModelFromRawValue(*stored).value_or(AISummaryModel::localBest);
    if (auto stored = store.string(RecordingModes::defaultsKey))
        recordingMode_ = recordingModeFromRawValue(*stored).value_or(RecordingMode::saveRecording);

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

    localModelManager_->setIsOfflineMode(isOfflineMode_);
    NetworkInterceptor::setOfflineMode(isOfflineMode_);
    registerModelActivationObserver();
}

std::string AppState::settingString(std::string_view key, const char* fallback) const
{
    return environment_.settings->string(key).value_or(fallback);
}

void AppState::registerModelActivationObserver()
{
    modelActivationObserver_ = connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, this,
        [this](const QString& name, const QVariantMap& userInfo) {
            if (name != QLatin1String(kModelActivationRequested))
                return;
            const QVariant modelID = userInfo.value(QStringLiteral("modelID"));
            if (modelID.typeId() != QMetaType::QString)
                return;
            activateLocalModel(modelID.toString().toStdString());
        });
}

void AppState::makeCaptureServices()
{
    micCapture_ = std::make_unique<MacMicCapture>(environment_.soundServer);
    systemCapture_ = std::make_unique<MacSystemAudioCapture>(environment_.soundServer);
    for (SoundServerCapture* source : {static_cast<SoundServerCapture*>(micCapture_.get()),
             static_cast<SoundServerCapture*>(systemCapture_.get())}) {
        // Reported on the stream's thread; handled on this one.
        source->setOnFailure([this, source](const std::string& reason) {
            runOnMainThread(this, [this, source, reason] { captureFailed(source, reason); });
        });
    }
    audioDevices_ = new AudioDeviceManager(environment_.soundServer, this);
    forwardInputDeviceChanges(audioDevices_, SIGNAL(inputDevicesChanged()));
    forwardInputDeviceChanges(audioDevices_, SIGNAL(selectedDeviceIDChanged()));
}

QObject* AppState::audioDevicesObject()
{
    return audioDevices_;
}

std::filesystem::path AppState::startCapture(const std::string& title, platform::Date startedAt)
{
    if (activeCapture_)
        throw AudioCaptureError::alreadyCapturing();
    const auto file = recordingFileURL(recordingsDirectory(), title, startedAt);
    SoundServerCapture* source = micCapture_.get();
    if (captureMode_ == CaptureMode::systemAudio) {
        source = systemCapture_.get();
    } else {
        micCapture_->setPreferredDeviceID(audioDevices_->selectedDeviceID());
    }
    source->start(file);
    activeCapture_ = source;
    return source->currentURL().value_or(file);
}

std::optional<std::filesystem::path> AppState::stopCapture()
{
    auto* source = static_cast<SoundServerCapture*>(std::exchange(activeCapture_, nullptr));
    if (!source)
        return std::nullopt;
    source->stop();
    return source->currentURL();
}

void AppState::captureFailed(AudioCaptureSource* source, const std::string& reason)
{
    // A failure of a capture that was stopped meanwhile has nothing left to do.
    if (source != activeCapture_)
        return;
    std::optional<std::filesystem::path> file;
    try {
        file = stopCapture();
    } catch (const std::exception& error) {
        logger().error("Stopping a broken capture failed: ", error.what());
    }
    setAlertMessage("Recording stopped: " + reason);
    emit captureInterrupted(file ? QString::fromStdString(file->string()) : QString(), QString::fromStdString(reason));
}

void AppState::forwardInputDeviceChanges(QObject* deviceList, const char* changeSignal)
{
    connect(deviceList, changeSignal, this, SIGNAL(inputDevicesChanged()));
}

// ---- Plain published properties ------------------------------------------------------

void AppState::setIsRecording(bool value) { assign(this, isRecording_, value, &AppState::isRecordingChanged); }
void AppState::setIsPaused(bool value) { assign(this, isPaused_, value, &AppState::isPausedChanged); }
void AppState::setRecordingElapsedSeconds(int64_t value)
{
    assign(this, recordingElapsedSeconds_, value, &AppState::recordingElapsedSecondsChanged);
}
void AppState::setCurrentLiveSpeakerID(int64_t value)
{
    assign(this, currentLiveSpeakerID_, value, &AppState::currentLiveSpeakerIDChanged);
}
void AppState::setLiveSuggestions(std::vector<LiveSuggestion> value)
{
    assign(this, liveSuggestions_, std::move(value), &AppState::liveSuggestionsChanged);
}
void AppState::setIsGeneratingSuggestions(bool value)
{
    assign(this, isGeneratingSuggestions_, value, &AppState::isGeneratingSuggestionsChanged);
}
void AppState::setTranscribingRecordingID(std::optional<Uuid> value)
{
    assign(this, transcribingRecordingID_, value, &AppState::transcribingRecordingIDChanged);
}
void AppState::setTranscriptionStatus(std::optional<std::string> value)
{
    assign(this, transcriptionStatus_, std::move(value), &AppState::transcriptionStatusChanged);
}
void AppState::setModelDownloadStatus(std::optional<std::string> value)
{
    assign(this, modelDownloadStatus_, std::move(value), &AppState::modelDownloadStatusChanged);
}
void AppState::setIsBatchProcessing(bool value)
{
    assign(this, isBatchProcessing_, value, &AppState::isBatchProcessingChanged);
}
void AppState::setShowBatchProgress(bool value)
{
    assign(this, showBatchProgress_, value, &AppState::showBatchProgressChanged);
}
void AppState::setRenamingRecordingID(std::optional<Uuid> value)
{
    assign(this, renamingRecordingID_, value, &AppState::renamingRecordingIDChanged);
}
void AppState::setCaptureMode(CaptureMode value) { assign(this, captureMode_, value, &AppState::captureModeChanged); }
void AppState::setShowModelHub(bool value) { assign(this, showModelHub_, value, &AppState::showModelHubChanged); }
void AppState::setShowNetworkActivity(bool value)
{
    assign(this, showNetworkActivity_, value, &AppState::showNetworkActivityChanged);
}
void AppState::setShowMCPConfig(bool value) { assign(this, showMCPConfig_, value, &AppState::showMCPConfigChanged); }
void AppState::setShowSettings(bool value) { assign(this, showSettings_, value, &AppState::showSettingsChanged); }
void AppState::setShowSpeakerManager(bool value)
{
    assign(this, showSpeakerManager_, value, &AppState::showSpeakerManagerChanged);
}
void AppState::setRecipes(std::vector<Recipe> value) { assign(this, recipes_, std::move(value), &AppState::recipesChanged); }
void AppState::setShowRecipeSheet(bool value)
{
    assign(this, showRecipeSheet_, value, &AppState::showRecipeSheetChanged);
}
void AppState::setRecipeOutput(std::optional<std::string> value)
{
    assign(this, recipeOutput_, std::move(value), &AppState::recipeOutputChanged);
}
void AppState::setIsRunningRecipe(bool value) { assign(this, isRunningRecipe_, value, &AppState::isRunningRecipeChanged); }
void AppState::setActiveRecipeID(std::optional<Uuid> value)
{
    assign(this, activeRecipeID_, value, &AppState::activeRecipeIDChanged);
}
void AppState::setActiveBrief(std::optional<MeetingBrief> value)
{
    assign(this, activeBrief_, std::move(value), &AppState::activeBriefChanged);
}
void AppState::setIsGeneratingBrief(bool value)
{
    assign(this, isGeneratingBrief_, value, &AppState::isGeneratingBriefChanged);
}
void AppState::setFolders(std::vector<RecordingFolder> value) { assign(this, folders_, std::move(value), &AppState::foldersChanged); }
void AppState::setFolderAssignments(ByRecording<Uuid> value)
{
    assign(this, folderAssignments_, std::move(value), &AppState::folderAssignmentsChanged);
}
void AppState::setUseLocalModel(bool value) { assign(this, useLocalModel_, value, &AppState::useLocalModelChanged); }
void AppState::setLocalModelStatus(std::optional<std::string> value)
{
    assign(this, localModelStatus_, std::move(value), &AppState::localModelStatusChanged);
}
void AppState::setCalendarAuthorized(bool value)
{
    assign(this, calendarAuthorized_, value, &AppState::calendarAuthorizedChanged);
}
void AppState::setCalendarBannerPhase(std::optional<CalendarBannerPhase> value)
{
    assign(this, calendarBannerPhase_, value, &AppState::calendarBannerPhaseChanged);
}
void AppState::setAutoRecordEventID(std::optional<std::string> value)
{
    assign(this, autoRecordEventID_, std::move(value), &AppState::autoRecordEventIDChanged);
}
void AppState::setHasCompletedOnboarding(bool value)
{
    assign(this, hasCompletedOnboarding_, value, &AppState::hasCompletedOnboardingChanged);
}
void AppState::setIsEnhancing(bool value) { assign(this, isEnhancing_, value, &AppState::isEnhancingChanged); }
void AppState::setIsDraftingEmail(bool value) { assign(this, isDraftingEmail_, value, &AppState::isDraftingEmailChanged); }
void AppState::setShowAPIKeyBanner(bool value)
{
    assign(this, showAPIKeyBanner_, value, &AppState::showAPIKeyBannerChanged);
}
void AppState::setAPIKeyInput(std::string value) { assign(this, apiKeyInput_, std::move(value), &AppState::apiKeyInputChanged); }
void AppState::setOpenAIAPIKeyInput(std::string value)
{
    assign(this, openaiAPIKeyInput_, std::move(value), &AppState::openaiAPIKeyInputChanged);
}
void AppState::setAllRecordings(std::vector<RecordingDisplay> value)
{
    assign(this, allRecordings_, std::move(value), &AppState::allRecordingsChanged);
}
void AppState::setActiveRecordingID(std::optional<Uuid> value)
{
    assign(this, activeRecordingID_, value, &AppState::activeRecordingIDChanged);
}
void AppState::setRecordingURLByDisplay(ByRecording<fs::path> value)
{
    assign(this, recordingURLByDisplay_, std::move(value), &AppState::recordingURLByDisplayChanged);
}
void AppState::setChatInput(std::string value) { assign(this, chatInput_, std::move(value), &AppState::chatInputChanged); }
void AppState::setIsPlaying(bool value) { assign(this, isPlaying_, value, &AppState::isPlayingChanged); }
void AppState::setCurrentPlaybackTime(double value)
{
    assign(this, currentPlaybackTime_, value, &AppState::currentPlaybackTimeChanged);
}
void AppState::setPlaybackDuration(double value) { assign(this, playbackDuration_, value, &AppState::playbackDurationChanged); }
void AppState::setNotesByRecording(ByRecording<NotesContent> value)
{
    assign(this, notesByRecording_, std::move(value), &AppState::notesByRecordingChanged);
}
void AppState::setTranscriptByRecording(ByRecording<std::vector<TranscriptTurn>> value)
{
    assign(this, transcriptByRecording_, std::move(value), &AppState::transcriptByRecordingChanged);
}
void AppState::setChatByRecording(ByRecording<std::vector<ChatMessage>> value)
{
    assign(this, chatByRecording_, std::move(value), &AppState::chatByRecordingChanged);
}
void AppState::setSpeakerNamesByRecording(ByRecording<SpeakerMap<std::string>> value)
{
    assign(this, speakerNamesByRecording_, std::move(value), &AppState::speakerNamesByRecordingChanged);
}
void AppState::setSpeakerConfidenceByRecording(ByRecording<SpeakerMap<double>> value)
{
    assign(this, speakerConfidenceByRecording_, std::move(value), &AppState::speakerConfidenceByRecordingChanged);
}
void AppState::setRenameTarget(std::optional<SpeakerRenameTarget> value)
{
    assign(this, renameTarget_, std::move(value), &AppState::renameTargetChanged);
}
void AppState::setPersonalDictionary(PersonalDictionary value)
{
    assign(this, personalDictionary_, std::move(value), &AppState::personalDictionaryChanged);
}
void AppState::setLearnedSpeakers(std::vector<LearnedSpeaker> value)
{
    assign(this, learnedSpeakers_, std::move(value), &AppState::learnedSpeakersChanged);
}
void AppState::setAudioLevels(std::vector<float> value)
{
    // The meter draws the last 30 levels.
    if (value.size() > 30)
        value.erase(value.begin(), value.end() - 30);
    assign(this, audioLevels_, std::move(value), &AppState::audioLevelsChanged);
}
void AppState::setSamplePeople(std::vector<PersonDisplay> value)
{
    assign(this, samplePeople_, std::move(value), &AppState::samplePeopleChanged);
}
void AppState::setAlertMessage(std::optional<std::string> value)
{
    assign(this, alertMessage_, std::move(value), &AppState::alertMessageChanged);
}
void AppState::setIsChatting(bool value) { assign(this, isChatting_, value, &AppState::isChattingChanged); }
void AppState::setChatScope(ChatScope value) { assign(this, chatScope_, value, &AppState::chatScopeChanged); }

// ---- Settings: every assignment writes the store, also when nothing changes -----------

void AppState::setOfflineMode(bool value)
{
    isOfflineMode_ = value;
    environment_.settings->setBoolean(SettingsKeys::offlineMode, value);
    if (localModelManager_)
        localModelManager_->setIsOfflineMode(value);
    emit isOfflineModeChanged();
}

void AppState::setThemeMode(ThemeMode value)
{
    themeMode_ = value;
    environment_.settings->setString(SettingsKeys::themeMode, rawValue(value));
    emit themeModeChanged();
}

void AppState::setAccentColorName(std::string value)
{
    accentColorName_ = std::move(value);
    environment_.settings->setString(SettingsKeys::accentColor, accentColorName_);
    emit accentColorNameChanged();
}

QColor AppState::accentColor() const
{
    return colorForName(accentColorName_);
}

void AppState::setAutoRecordMeetings(bool value)
{
    autoRecordMeetings_ = value;
    environment_.settings->setBoolean(SettingsKeys::autoRecordMeetings, value);
    emit autoRecordMeetingsChanged();
}

void AppState::setLaunchAtLogin(bool value)
{
    launchAtLogin_ = value;
    environment_.settings->setBoolean(SettingsKeys::launchAtLogin, value);
    emit launchAtLoginChanged();
}

void AppState::setUserName(std::string value)
{
    userName_ = std::move(value);
    environment_.settings->setString(SettingsKeys::userName, userName_);
    emit userNameChanged();
}

void AppState::setTranscriptionTier(TranscriptionTier value)
{
    transcriptionTier_ = value;
    environment_.settings->setString(TranscriptionTiers::defaultsKey, rawValue(value));
    emit transcriptionTierChanged();
}

void AppState::setTranscriptionLanguage(TranscriptionLanguage value)
{
    transcriptionLanguage_ = value;
    environment_.settings->setString(TranscriptionLanguages::defaultsKey, rawValue(value));
    whisperLoaded_ = false;
    emit transcriptionLanguageChanged();
}

void AppState::setAISummaryModel(AISummaryModel value)
{
    aiSummaryModel_ = value;
    environment_.settings->setString(AISummaryModels::defaultsKey, rawValue(value));
    dropCloudClients();
    emit aiSummaryModelChanged();
}

void AppState::setCleanFillerWords(bool value)
{
    cleanFillerWords_ = value;
    environment_.settings->setBoolean(SettingsKeys::cleanFillerWords, value);
    emit cleanFillerWordsChanged();
}

void AppState::setRecordingMode(RecordingMode value)
{
    recordingMode_ = value;
    environment_.settings->setString(RecordingModes::defaultsKey, rawValue(value));
    emit recordingModeChanged();
}

void AppState::setEnabledCalendarIDs(std::optional<std::set<std::string>> value)
{
    enabledCalendarIDs_ = std::move(value);
    if (enabledCalendarIDs_) {
        environment_.settings->setStringArray(
            SettingsKeys::enabledCalendarIDs, std::vector<std::string>(enabledCalendarIDs_->begin(), enabledCalendarIDs_->end()));
    } else {
        environment_.settings->remove(SettingsKeys::enabledCalendarIDs);
    }
    emit enabledCalendarIDsChanged();
}

void AppState::loadEnabledCalendarIDs()
{
    if (auto stored = environment_.settings->stringArray(SettingsKeys::enabledCalendarIDs))
        setEnabledCalendarIDs(std::set<std::string>(stored->begin(), stored->end()));
}

void AppState::startCalendar()
{
    // Calendar access, the first fetch and the refresh loop arrive with the
    // calendar subsystem; the enabled calendars are already known here.
    loadEnabledCalendarIDs();
}

// ---- Folders --------------------------------------------------------------------------

void AppState::createFolder(const QString& name, const QString& icon, const QString& color)
{
    auto folders = folders_;
    folders.push_back({Uuid::random(), name.toStdString(), icon.toStdString(), color.toStdString(),
        environment_.clock->wallNow()});
    setFolders(std::move(folders));
    save();
}

void AppState::renameFolder(const Uuid& id, const std::string& name)
{
    auto folders = folders_;
    auto it = std::find_if(folders.begin(), folders.end(), [&](const RecordingFolder& f) { return f.id == id; });
    if (it == folders.end())
        return;
    it->name = name;
    setFolders(std::move(folders));
    save();
}

void AppState::deleteFolder(const Uuid& id)
{
    auto folders = folders_;
    std::erase_if(folders, [&](const RecordingFolder& f) { return f.id == id; });
    setFolders(std::move(folders));
    auto assignments = folderAssignments_;
    std::erase_if(assignments, [&](const auto& entry) { return entry.second == id; });
    setFolderAssignments(std::move(assignments));
    save();
}

void AppState::assignRecording(const Uuid& recordingID, const std::optional<Uuid>& folderID)
{
    auto assignments = folderAssignments_;
    if (folderID) {
        assignments[recordingID] = *folderID;
    } else {
        assignments.erase(recordingID);
    }
    setFolderAssignments(std::move(assignments));
    save();
}

std::vector<RecordingDisplay> AppState::recordings(const Uuid& folderID) const
{
    std::vector<RecordingDisplay> result;
    for (const auto& recording : allRecordings_) {
        auto it = folderAssignments_.find(recording.id);
        if (it != folderAssignments_.end() && it->second == folderID)
            result.push_back(recording);
    }
    return result;
}

// ---- Text-generation backend -----------------------------------------------------------

void AppState::dropCloudClients()
{
    claudeClient_.reset();
    enhanceService_.reset();
    emailDraftService_.reset();
    openAIClient_.reset();
}

std::shared_ptr<TextGenerationProvider> AppState::activeLLMClient()
{
    if (isLocal(aiSummaryModel_)) {
        if (localInferenceServer_->state().kind == ServerState::Kind::running)
            return localInferenceServer_;
        throw BackendError(-2, kLocalModelNotRunning);
    }
    if (isOfflineMode_)
        throw BackendError(-3, kOfflineBlocksCloud);
    if (isOpenAI(aiSummaryModel_))
        return openAIProvider();
    return anthropicProvider();
}

std::shared_ptr<OpenAIClient> AppState::openAIProvider()
{
    if (openAIClient_)
        return openAIClient_;
    const auto key = loadOpenAIKey();
    if (!key) {
        setShowAPIKeyBanner(true);
        throw BackendError(-1, kOpenAIKeyMissing);
    }
    OpenAIClient::Configuration configuration{*key, baseURL(settings(), SettingsKeys::openAIBaseURL, kDefaultOpenAIBaseURL)};
    openAIClient_ = std::make_shared<OpenAIClient>(
        configuration, aiSummaryModel_ == AISummaryModel::gpt4oMini ? OpenAIModel::gpt4oMini : OpenAIModel::gpt4o);
    return openAIClient_;
}

std::shared_ptr<ClaudeClient> AppState::anthropicProvider()
{
    if (claudeClient_ && enhanceService_ && emailDraftService_)
        return claudeClient_;
    const auto key = loadAnthropicKey();
    if (!key) {
        setShowAPIKeyBanner(true);
        throw BackendError(-1, kClaudeKeyMissing);
    }
    const ClaudeModel model = aiSummaryModel_ == AISummaryModel::haiku ? ClaudeModel::haiku45
        : aiSummaryModel_ == AISummaryModel::opus                      ? ClaudeModel::opus47
                                                                       : ClaudeModel::sonnet46;
    ClaudeClient::Configuration configuration{
        *key, baseURL(settings(), SettingsKeys::anthropicBaseURL, kDefaultAnthropicBaseURL), "2023-06-01"};
    claudeClient_ = std::make_shared<ClaudeClient>(configuration, model);
    enhanceService_ = std::make_shared<EnhanceService>(claudeClient_, model);
    emailDraftService_ = std::make_shared<EmailDraftService>(claudeClient_);
    return claudeClient_;
}

void AppState::activateLocalModel(const std::string& modelID)
{
    if (activations_.count(modelID))
        return;
    auto done = std::make_shared<std::promise<void>>();
    activations_[modelID] = done->get_future().share();
    background_.start("Activating " + modelID, [this, modelID, done] {
        try {
            runActivation(modelID);
        } catch (const platform::CancellationError&) {
            done->set_value();
            return;
        }
        try {
            callOnMainThread(this, [&] { activations_.erase(modelID); });
        } catch (const platform::CancellationError&) {
        }
        done->set_value();
    });
}

void AppState::awaitActivation(const std::string& modelID)
{
    std::shared_future<void> activation;
    callOnMainThread(this, [&] {
        activateLocalModel(modelID);
        activation = activations_.at(modelID);
    });
    while (activation.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        platform::checkCancellation();
}

void AppState::runActivation(const std::string& modelID)
{
    // Runs on a background task; every touch of the state goes through the GUI thread.
    const auto onMain = [this](auto work) { return callOnMainThread(this, std::move(work)); };
    LocalModelManager& manager = *localModelManager_;
    LocalInferenceServer& server = *localInferenceServer_;

    const auto fail = [&](std::string alert) {
        onMain([&] {
            manager.markDownloaded(modelID);
            setLocalModelStatus(std::nullopt);
            setAlertMessage(std::move(alert));
        });
    };

    onMain([&] {
        if (manager.activeModelID() == kCloudModelID)
            manager.setDownloadState(kCloudModelID, ModelDownloadState::notDownloaded());
    });

    const auto file = ModelDownloadManager::downloadedFileURL(modelID);
    if (!file) {
        // The file is gone: the model is no longer downloaded.
        onMain([&] {
            manager.setDownloadState(modelID, ModelDownloadState::notDownloaded());
            setAlertMessage("Model file not found. Try re-downloading.");
        });
        return;
    }

    int64_t contextWindow = 8192;
    std::string name = "model";
    bool offline = false;
    onMain([&] {
        if (const LocalModel* entry = manager.model(modelID)) {
            contextWindow = entry->contextWindow;
            name = entry->name;
        }
        offline = isOfflineMode_;
    });

    if (!server.serverBinaryURL()) {
        if (offline) {
            fail("Offline mode is active. Disable offline mode to download the inference engine.");
            return;
        }
        onMain([&] { setLocalModelStatus("Downloading inference engine..."); });
        try {
            server.downloadServerBinary();
        } catch (const platform::CancellationError&) {
            throw;
        } catch (const std::exception& error) {
            fail(std::string("Failed to download inference engine: ") + error.what());
            return;
        }
    }

    onMain([&] { setLocalModelStatus("Loading " + name + " into GPU memory..."); });
    try {
        server.start(modelID, *file, static_cast<int>(std::min<int64_t>(contextWindow, 8192)), -1);
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        fail(std::string("Failed to start local model: ") + error.what());
        return;
    }

    onMain([&] {
        // Only the model the server runs is active: a later activation may
        // have replaced this one meanwhile.
        if (server.state() != ServerState::running(modelID)) {
            manager.markDownloaded(modelID);
            setLocalModelStatus(std::nullopt);
            return;
        }
        for (const auto& [id, state] : std::map(manager.downloadStates()))
            if (id != modelID && state.kind == ModelDownloadState::Kind::active)
                manager.markDownloaded(id);
        manager.markActive(modelID);
        setUseLocalModel(true);
        setLocalModelStatus(std::nullopt);
        if (!isLocal(aiSummaryModel_))
            setAISummaryModel(AISummaryModel::localBest);
    });
}

void AppState::activateCloudModel()
{
    const auto switchToCloud = [this] {
        LocalModelManager& manager = *localModelManager_;
        if (manager.activeModelID() && *manager.activeModelID() != kCloudModelID)
            manager.markDownloaded(*manager.activeModelID());
        manager.setDownloadState(kCloudModelID, ModelDownloadState::active());
        manager.setActiveModelID(kCloudModelID);
        setUseLocalModel(false);
        if (!isAnthropic(aiSummaryModel_))
            setAISummaryModel(AISummaryModel::sonnet);
    };
    if (localInferenceServer_->state().kind != ServerState::Kind::running) {
        switchToCloud();
        return;
    }
    background_.start("Switching to the cloud model", [this, switchToCloud] {
        localInferenceServer_->stopServer();
        callOnMainThread(this, [&] {
            LocalModelManager& manager = *localModelManager_;
            if (manager.activeModelID())
                manager.markDownloaded(*manager.activeModelID());
            manager.setActiveModelID(std::nullopt);
            setUseLocalModel(false);
            switchToCloud();
        });
    });
}

void AppState::deactivateLocalModel()
{
    background_.start("Stopping the local model", [this] {
        localInferenceServer_->stopServer();
        callOnMainThread(this, [&] {
            LocalModelManager& manager = *localModelManager_;
            if (manager.activeModelID())
                manager.markDownloaded(*manager.activeModelID());
            manager.setActiveModelID(std::nullopt);
            setUseLocalModel(false);
        });
    });
}

// ---- Onboarding ------------------------------------------------------------------------

void AppState::finishOnboarding()
{
    setRecordingMode(onboardingFlow_->selectedRecordingMode());
    const fs::path folder = onboardingFlow_->selectedStorageURL();
    environment_.settings->setString(SettingsKeys::recordingsStoragePath, folder.string());
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    // A folder that already holds a library brings it along.
    adoptLibraryInFolder(folder);
    whisper_.reset();
    whisperLoaded_ = false;
    environment_.settings->setBoolean(SettingsKeys::didFinishOnboarding, true);
    setHasCompletedOnboarding(true);
    startCalendar();
}

void AppState::applyDefaultModelSettings(TranscriptionTier tier, const std::string& localModelID)
{
    setTranscriptionTier(tier);
    setAISummaryModel(AISummaryModel::localBest);
    environment_.settings->setString(AISummaryModels::selectedLocalModelIDKey, localModelID);
    prepareWhisperForOnboarding(tier);
    prepareLocalModelForOnboarding(localModelID);
}

void AppState::prepareWhisperForOnboarding(TranscriptionTier tier)
{
    onboardingFlow_->setTranscriptionDownloadProgress(0.05);
    onboardingFlow_->setTranscriptionModelError({});
    if (!whisper_)
        whisper_ = environment_.makeWhisper();
    auto engine = whisper_;
    const std::string modelName = whisperModelName(tier, transcriptionLanguage_);
    background_.start("Preparing " + modelName, [this, engine, modelName] {
        std::optional<std::string> failure;
        try {
            engine->loadModel(modelName);
        } catch (const platform::CancellationError&) {
            throw;
        } catch (const std::exception& error) {
            failure = error.what();
            logger().error("Vondrel: Whisper model ", modelName, " failed to load: ", error.what());
        }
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
    background_.start("Preparing " + modelID, [this, modelID] {
        bool modelPresent = true;
        if (ModelDownloadManager::isDownloaded(modelID)) {
            awaitActivation(modelID);
        } else {
            callOnMainThread(this, [&] { localModelManager_->downloadModel(modelID); });
            for (;;) {
                std::optional<ModelDownloadState> state;
                callOnMainThread(this, [&] { state = localModelManager_->downloadState(modelID); });
                if (!state || state->kind == ModelDownloadState::Kind::notDownloaded) {
                    modelPresent = false;
                    break;
                }
                if (state->kind == ModelDownloadState::Kind::downloading) {
                    const double shown = std::max(state->progress * 0.95, 0.05);
                    callOnMainThread(this, [&] { onboardingFlow_->setAIModelDownloadProgress(shown); });
                    environment_.clock->sleepFor(kDownloadPollInterval);
                    continue;
                }
                awaitActivation(modelID);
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
    environment_.settings->remove(SettingsKeys::didFinishOnboarding);
    onboardingFlow_->reset();
    onboardingFlow_->setSelectedRecordingMode(recordingMode_);
    if (auto stored = environment_.settings->string(SettingsKeys::recordingsStoragePath))
        onboardingFlow_->setSelectedStorageURL(*stored);
    onboardingFlow_->setTranscriptionDownloadProgress(0);
    onboardingFlow_->setAIModelDownloadProgress(0);
    onboardingFlow_->setTranscriptionDownloaded(false);
    onboardingFlow_->setAIModelDownloaded(false);
    onboardingFlow_->setTranscriptionModelError({});
    onboardingFlow_->setAIModelError({});
    setHasCompletedOnboarding(false);
}

// ---- API keys --------------------------------------------------------------------------

std::optional<std::string> AppState::loadAnthropicKey() const
{
    return apiKeys_->loadAnthropicKey();
}

std::optional<std::string> AppState::loadOpenAIKey() const
{
    return apiKeys_->loadOpenAIKey();
}

void AppState::loadAPIKeys()
{
    assign(this, hasAPIKey_, loadAnthropicKey().has_value(), &AppState::hasAPIKeyChanged);
    assign(this, hasOpenAIKey_, loadOpenAIKey().has_value(), &AppState::hasOpenAIKeyChanged);
    if ((isAnthropic(aiSummaryModel_) && !hasAPIKey_) || (isOpenAI(aiSummaryModel_) && !hasOpenAIKey_))
        setShowAPIKeyBanner(true);
}

void AppState::saveAPIKey()
{
    try {
        if (!apiKeys_->saveKey(ApiKeyStore::Provider::anthropic, apiKeyInput_))
            return;
    } catch (const platform::KeyStoreError& error) {
        setAlertMessage(std::string("Couldn't save API key: ") + error.what());
        return;
    }
    setAPIKeyInput({});
    assign(this, hasAPIKey_, true, &AppState::hasAPIKeyChanged);
    setShowAPIKeyBanner(false);
    claudeClient_.reset();
    enhanceService_.reset();
    emailDraftService_.reset();
}

void AppState::saveOpenAIKey()
{
    try {
        if (!apiKeys_->saveKey(ApiKeyStore::Provider::openAI, openaiAPIKeyInput_))
            return;
    } catch (const platform::KeyStoreError& error) {
        setAlertMessage(std::string("Couldn't save OpenAI key: ") + error.what());
        return;
    }
    setOpenAIAPIKeyInput({});
    assign(this, hasOpenAIKey_, true, &AppState::hasOpenAIKeyChanged);
    setShowAPIKeyBanner(false);
    openAIClient_.reset();
}

void AppState::beginAPIKeyEntry()
{
    setAPIKeyInput({});
    setOpenAIAPIKeyInput({});
    setShowAPIKeyBanner(true);
}

// ---- Retrieval stores and the offline switch -------------------------------------------

const std::shared_ptr<EmbeddingService>& AppState::embeddingService()
{
    if (!embeddingService_)
        embeddingService_ = std::make_shared<EmbeddingService>(kEmbeddingModel);
    return embeddingService_;
}

template <typename Store>
std::shared_ptr<Store> AppState::retrievalStore(std::shared_ptr<Store>& cache, const char* fileName)
{
    if (cache)
        return cache;
    // Published before it is loaded, so there is never a second one.
    cache = std::make_shared<Store>();
    const fs::path file = *environment_.retrievalFolder / fileName;
    std::error_code ec;
    if (fs::exists(file, ec)) {
        try {
            cache->load(file);
        } catch (const std::exception& error) {
            logger().notice("Vondrel: ", fileName, " not loaded: ", error.what());
        }
    }
    return cache;
}

std::shared_ptr<VectorStore> AppState::vectorStore()
{
    return retrievalStore(vectorStore_, "vectors.bin");
}

std::shared_ptr<ChunkStore> AppState::chunkStore()
{
    return retrievalStore(chunkStore_, "chunks.json");
}

void AppState::toggleOfflineMode()
{
    setOfflineMode(!isOfflineMode_);
    NetworkInterceptor::setOfflineMode(isOfflineMode_);
}

// ---- Library file ----------------------------------------------------------------------

fs::path AppState::recordingsDirectory() const
{
    return RecordingsFolder::resolve(*environment_.settings);
}

void AppState::changeRecordingsFolder(const fs::path& folder)
{
    environment_.settings->setString(SettingsKeys::recordingsStoragePath, folder.string());
    if (!adoptLibraryInFolder(folder))
        save();
}

bool AppState::adoptLibraryInFolder(const fs::path& folder)
{
    if (libraryFolder_ == folder)
        return false;
    std::error_code ec;
    if (!fs::exists(LibraryFile::location(folder), ec)) {
        libraryFolder_ = folder;
        return false;
    }
    load();
    return !unreadableLibraryFile_;
}

LibraryContents AppState::libraryContents() const
{
    LibraryContents contents;
    contents.recordings = allRecordings_;
    contents.recordingURLs = recordingURLByDisplay_;
    contents.notes = notesByRecording_;
    contents.transcripts = transcriptByRecording_;
    contents.speakerNames = speakerNamesByRecording_;
    contents.personalDictionary = personalDictionary_;
    contents.learnedSpeakers = learnedSpeakers_;
    contents.recipes = recipes_;
    contents.speakerConfidence = speakerConfidenceByRecording_;
    contents.folders = folders_;
    contents.folderAssignments = folderAssignments_;
    return contents;
}

void AppState::save()
{
    const fs::path folder = recordingsDirectory();
    // A folder whose library this state does not mirror is read, not overwritten.
    if (libraryFolder_ != folder && adoptLibraryInFolder(folder))
        return;

    try {
        const fs::path file = LibraryFile::location(folder);
        std::error_code ec;
        if (unreadableLibraryFile_ == file && fs::exists(file, ec)) {
            const fs::path kept = LibraryFile::setAside(folder, environment_.clock->wallNow());
            printLine("[Vondrel] Kept the unreadable library file as " + kept.string());
        }
        unreadableLibraryFile_.reset();
        LibraryFile::write(folder, libraryContents());
    } catch (const std::exception& error) {
        reportSaveFailure(error.what());
        return;
    }
    libraryFolder_ = folder;
    if (librarySaveError_) {
        librarySaveError_.reset();
        emit librarySaveErrorChanged();
    }
    emit librarySaved();
}

void AppState::reportSaveFailure(const std::string& description)
{
    printLine("[Vondrel] Save failed: " + description);
    const bool firstOfARun = !librarySaveError_;
    librarySaveError_ = description;
    emit librarySaveErrorChanged();
    if (firstOfARun)
        setAlertMessage("Your library could not be saved: " + description
            + ". Vondrel keeps it in memory and saves it again with your next change.");
}

void AppState::load()
{
    const fs::path folder = recordingsDirectory();
    libraryFolder_ = folder;
    std::optional<LibraryContents> contents;
    try {
        contents = LibraryFile::read(folder);
    } catch (const LibraryFileError& error) {
        printLine(std::string("[Vondrel] Load failed: ") + error.what());
        unreadableLibraryFile_ = LibraryFile::location(folder);
        setAlertMessage("Vondrel couldn't read its library file (" + unreadableLibraryFile_->string() + "): "
            + error.what() + ". The file is kept: it is renamed to " + LibraryFile::fileName
            + ".unreadable-<date> before the library is next saved.");
        return;
    }
    if (!contents)
        return;
    unreadableLibraryFile_.reset();
    applyLibrary(std::move(*contents));
    // The retrieval index's back-fill of older meetings starts here once the
    // retrieval subsystem provides it.
}

void AppState::applyLibrary(LibraryContents contents)
{
    setAllRecordings(std::move(contents.recordings));
    setRecordingURLByDisplay(std::move(contents.recordingURLs));
    setNotesByRecording(std::move(contents.notes));
    setTranscriptByRecording(std::move(contents.transcripts));
    setSpeakerNamesByRecording(std::move(contents.speakerNames));
    if (contents.personalDictionary)
        setPersonalDictionary(std::move(*contents.personalDictionary));
    if (contents.learnedSpeakers)
        setLearnedSpeakers(std::move(*contents.learnedSpeakers));
    if (contents.recipes)
        setRecipes(std::move(*contents.recipes));
    mergeBuiltInRecipes();
    if (contents.speakerConfidence)
        setSpeakerConfidenceByRecording(std::move(*contents.speakerConfidence));
    if (contents.folders)
        setFolders(std::move(*contents.folders));
    if (contents.folderAssignments)
        setFolderAssignments(std::move(*contents.folderAssignments));
}

void AppState::mergeBuiltInRecipes()
{
    auto recipes = recipes_;
    vondrel::mergeBuiltInRecipes(recipes);
    setRecipes(std::move(recipes));
}

void AppState::scheduleNotesSave()
{
    const uint64_t generation = ++notesSaveGeneration_;
    notesSavePending_ = true;
    auto clock = environment_.clock;
    // Replacing the task cancels the pending one and waits for it.
    saveDebounceTask_ = platform::Task(
        [this, clock, generation] {
            clock->sleepFor(kNotesSaveDelay);
            runOnMainThread(this, [this, generation] {
                if (generation != notesSaveGeneration_)
                    return;
                notesSavePending_ = false;
                save();
            });
        },
        "Notes save");
}

void AppState::updateTypedNotes(const std::string& text, const Uuid& recordingID)
{
    auto notes = notesByRecording_;
    auto& entry = notes[recordingID];
    entry.typed = text;
    setNotesByRecording(std::move(notes));
    scheduleNotesSave();
}

void AppState::updateEnhancedNotes(const std::string& text, const Uuid& recordingID)
{
    auto notes = notesByRecording_;
    auto& entry = notes[recordingID];
    entry.enhanced = text.empty() ? std::nullopt : std::optional(text);
    setNotesByRecording(std::move(notes));
    scheduleNotesSave();
}

// ---- Operations of later subsystems that the menus reach -----------------------------

void AppState::toggleRecording()
{
    setAlertMessage("Recording is not available in this build yet.");
}

void AppState::togglePause()
{
    if (!isRecording_)
        return;
    const auto now = environment_.clock->wallNow();
    if (!isPaused_) {
        pausedAt = now;
    } else if (pausedAt) {
        totalPausedDuration += seconds(now) - seconds(*pausedAt);
        pausedAt.reset();
    }
    setIsPaused(!isPaused_);
}

void AppState::importAudioFile()
{
    setAlertMessage("Importing audio is not available in this build yet.");
}

void AppState::importAudioFolder()
{
    setAlertMessage("Importing audio is not available in this build yet.");
}

void AppState::exportMarkdown()
{
    setAlertMessage(activeRecordingID_ ? "Exporting notes is not available in this build yet." : "No recording selected.");
}

void AppState::exportPDF()
{
    setAlertMessage(activeRecordingID_ ? "Exporting notes is not available in this build yet." : "No recording selected.");
}

// ---- Start-up ----------------------------------------------------------------------------

void AppState::startUp()
{
    // Once per process: a second run would reload the library over unsaved state.
    if (startedUp_)
        return;
    startedUp_ = true;
    load();
    mergeBuiltInRecipes();
    if (!hasCompletedOnboarding_)
        return;
    startCalendar();
    loadAPIKeys();
    const auto& active = localModelManager_->activeModelID();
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
    return background_.waitUntilIdle(timeout);
}

// ---- QML forms ---------------------------------------------------------------------------

QVariantList AppState::liveSuggestionsForQml() const
{
    QVariantList list;
    for (const auto& s : liveSuggestions_)
        list << QVariantMap{{"id", QString::fromStdString(s.id.toString())}, {"icon", QString::fromStdString(s.icon)},
            {"category", QString::fromStdString(s.category)}, {"text", QString::fromStdString(s.text)},
            {"timestamp", QString::fromStdString(s.timestamp)}};
    return list;
}

QString AppState::transcribingRecordingIDText() const { return optionalID(transcribingRecordingID_); }
QString AppState::transcriptionStatusText() const { return optionalText(transcriptionStatus_); }
QString AppState::modelDownloadStatusText() const { return optionalText(modelDownloadStatus_); }
QString AppState::renamingRecordingIDText() const { return optionalID(renamingRecordingID_); }
QString AppState::captureModeRaw() const { return toQString(rawValue(captureMode_)); }

void AppState::setCaptureModeRaw(const QString& raw) { applyRawValue(raw, captureModeFromRawValue, [this](auto value) { setCaptureMode(value); }); }

QVariantList AppState::recipesForQml() const
{
    QVariantList list;
    for (const auto& r : recipes_)
        list << QVariantMap{{"id", QString::fromStdString(r.id.toString())}, {"name", QString::fromStdString(r.name)},
            {"icon", QString::fromStdString(r.icon)}, {"prompt", QString::fromStdString(r.prompt)},
            {"category", QString::fromStdString(r.category)}, {"isBuiltIn", r.isBuiltIn},
            {"createdAt", seconds(r.createdAt)}};
    return list;
}

QString AppState::recipeOutputText() const { return optionalText(recipeOutput_); }
QString AppState::activeRecipeIDText() const { return optionalID(activeRecipeID_); }
QString AppState::themeModeRaw() const { return toQString(rawValue(themeMode_)); }

void AppState::setThemeModeRaw(const QString& raw) { applyRawValue(raw, themeModeFromRawValue, [this](auto value) { setThemeMode(value); }); }

QString AppState::accentColorNameText() const { return QString::fromStdString(accentColorName_); }
void AppState::setAccentColorNameText(const QString& text) { setAccentColorName(text.toStdString()); }
QString AppState::userNameText() const { return QString::fromStdString(userName_); }
void AppState::setUserNameText(const QString& text) { setUserName(text.toStdString()); }
QString AppState::transcriptionTierRaw() const { return toQString(rawValue(transcriptionTier_)); }

void AppState::setTranscriptionTierRaw(const QString& raw) { applyRawValue(raw, transcriptionTierFromRawValue, [this](auto value) { setTranscriptionTier(value); }); }

QString AppState::transcriptionLanguageRaw() const { return toQString(rawValue(transcriptionLanguage_)); }

void AppState::setTranscriptionLanguageRaw(const QString& raw) { applyRawValue(raw, transcriptionLanguageFromRawValue, [this](auto value) { setTranscriptionLanguage(value); }); }

QString AppState::aiSummaryModelRaw() const { return toQString(rawValue(aiSummaryModel_)); }

void AppState::setAISummaryModelRaw(const QString& raw) { applyRawValue(raw, aiSummaryModelFromRawValue, [this](auto value) { setAISummaryModel(value); }); }

QString AppState::recordingModeRaw() const { return toQString(rawValue(recordingMode_)); }

void AppState::setRecordingModeRaw(const QString& raw) { applyRawValue(raw, recordingModeFromRawValue, [this](auto value) { setRecordingMode(value); }); }

QVariantList AppState::foldersForQml() const
{
    QVariantList list;
    for (const auto& f : folders_)
        list << QVariantMap{{"id", QString::fromStdString(f.id.toString())}, {"name", QString::fromStdString(f.name)},
            {"icon", QString::fromStdString(f.icon)}, {"color", QString::fromStdString(f.color)},
            {"displayColor", colorForName(f.color)}, {"createdAt", seconds(f.createdAt)}};
    return list;
}

QString AppState::localModelStatusText() const { return optionalText(localModelStatus_); }

QString AppState::calendarBannerPhaseText() const
{
    if (!calendarBannerPhase_)
        return {};
    return *calendarBannerPhase_ == CalendarBannerPhase::ask ? QStringLiteral("ask") : QStringLiteral("pick");
}

QStringList AppState::enabledCalendarIDsForQml() const
{
    QStringList list;
    if (enabledCalendarIDs_)
        for (const auto& id : *enabledCalendarIDs_)
            list << QString::fromStdString(id);
    return list;
}

QString AppState::autoRecordEventIDText() const { return optionalText(autoRecordEventID_); }
QString AppState::apiKeyInputText() const { return QString::fromStdString(apiKeyInput_); }
void AppState::setAPIKeyInputText(const QString& text) { setAPIKeyInput(text.toStdString()); }
QString AppState::openaiAPIKeyInputText() const { return QString::fromStdString(openaiAPIKeyInput_); }
void AppState::setOpenAIAPIKeyInputText(const QString& text) { setOpenAIAPIKeyInput(text.toStdString()); }

QVariantList AppState::allRecordingsForQml() const
{
    QVariantList list;
    for (const auto& r : allRecordings_) {
        QStringList initials;
        for (const auto& i : r.speakerInitials)
            initials << QString::fromStdString(i);
        list << QVariantMap{{"id", QString::fromStdString(r.id.toString())}, {"title", QString::fromStdString(r.title)},
            {"source", toQString(rawValue(r.source))}, {"relativeTime", QString::fromStdString(r.relativeTime)},
            {"durationLabel", QString::fromStdString(r.durationLabel)}, {"preview", optionalText(r.preview)},
            {"speakerInitials", initials}, {"date", seconds(r.date)}};
    }
    return list;
}

QString AppState::activeRecordingIDText() const { return optionalID(activeRecordingID_); }
void AppState::setActiveRecordingIDText(const QString& text) { setActiveRecordingID(Uuid::fromString(text.toStdString())); }
QString AppState::chatInputText() const { return QString::fromStdString(chatInput_); }
void AppState::setChatInputText(const QString& text) { setChatInput(text.toStdString()); }

QStringList AppState::personalDictionaryTermsForQml() const
{
    QStringList list;
    for (const auto& term : personalDictionary_.terms)
        list << QString::fromStdString(term);
    return list;
}

QVariantList AppState::learnedSpeakersForQml() const
{
    QVariantList list;
    for (const auto& s : learnedSpeakers_)
        list << QVariantMap{{"name", QString::fromStdString(s.name)}, {"recordingCount", qint64(s.recordingCount)},
            {"lastSeen", seconds(s.lastSeen)}};
    return list;
}

QVariantList AppState::audioLevelsForQml() const
{
    QVariantList list;
    for (float level : audioLevels_)
        list << level;
    return list;
}

QString AppState::alertMessageText() const { return optionalText(alertMessage_); }
void AppState::setAlertMessageText(const QString& text) { setAlertMessage(textOrNone(text)); }
QString AppState::librarySaveErrorText() const { return optionalText(librarySaveError_); }
QString AppState::chatScopeRaw() const { return toQString(rawValue(chatScope_)); }

void AppState::setChatScopeRaw(const QString& raw) { applyRawValue(raw, chatScopeFromRawValue, [this](auto value) { setChatScope(value); }); }

} // namespace vondrel
