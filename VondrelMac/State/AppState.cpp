#include "VondrelMac/State/AppState.h"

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
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Calendar/CalendarArea.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"
#include "VondrelCore/Retrieval/RAGAssembler.h"
#include "VondrelMac/State/RAGIndexing.h"
#include "VondrelMac/Tray/MenuBarModel.h"
#include "VondrelMac/LocalModels/LocalInferenceServer.h"
#include "VondrelMac/LocalModels/LocalModelManager.h"
#include "VondrelMac/Network/NetworkInterceptor.h"
#include "VondrelMac/AI/AIArea.h"
#include "VondrelMac/Onboarding/OnboardingArea.h"
#include "VondrelMac/Playback/PlaybackArea.h"
#include "VondrelMac/Settings/SettingsArea.h"
#include "VondrelMac/Sheets/SheetsArea.h"
#include "VondrelMac/Records/LiveSuggestion.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/State/AppStateInternals.h"
#include "VondrelMac/AI/TextGenerationBackend.h"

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
    makeAreas();
    makeBatchImport();
    readSettings();
}

AppState::~AppState()
{
    calendar_->stopCalendarLoop();
    recording_.elapsedTimerTask = {};
    playback_.reset();
    // Starts and stops under way end first; the recording still running is
    // completed and saved.
    background_->cancelAll();
    finishRecordingAtQuit();
    // The library saves notes typed in the last two seconds as it goes; it
    // goes first, while the state it reports to is whole.
    library_.reset();
}

AreaServices AppState::areaServices()
{
    return {*environment_, *background_, [this](std::optional<std::string> message) { sheets_->setAlertMessage(std::move(message)); }};
}

void AppState::makeAreas()
{
    sheets_ = std::make_unique<SheetsArea>(this);
    const AreaServices services = areaServices();
    settings_ = std::make_unique<SettingsArea>(services, this);
    library_ = std::make_unique<LibraryArea>(services, this);
    connect(library_.get(), &LibraryArea::loaded, this, [this] {
        mergeBuiltInRecipes();
        if (environment_->retrievalIndexing)
            backfillRAGIndex();
    });
    connect(library_.get(), &LibraryArea::recipesChanged, this, &AppState::recipesChanged);
    playback_ = std::make_unique<PlaybackArea>(services,
        PlaybackArea::Selection{[this]() -> std::optional<std::filesystem::path> {
            const auto& selected = library_->activeRecordingID();
            if (!selected)
                return std::nullopt;
            const auto& files = library_->recordingURLByDisplay();
            const auto file = files.find(*selected);
            if (file == files.end())
                return std::nullopt;
            return file->second;
        }},
        this);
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

    settings_->load(environment_->accountFullName());

    ai_ = std::make_unique<AIArea>(areaServices(), *settings_, this);

    makeCaptureServices();
    processing_.zerrantDiarizer = environment_->makeZerrantDiarizer();
    makeLiveServices();
    const auto calendarSource = environment_->makeCalendarSource();

    // The calendar: its loop starts recordings and its briefs search the index.
    CalendarArea::Neighbours calendarNeighbours;
    calendarNeighbours.isRecording = [this] { return recording_.isRecording; };
    calendarNeighbours.startRecording = [this](const CalendarEvent& event) { startRecording(event); };
    calendarNeighbours.indexSearch = [this]() -> CalendarArea::IndexSearch {
        return [index = ragIndex()](std::string_view query, int64_t topK, size_t chunksPerSource) {
            index.embeddingService->loadModel();
            return RAGAssembler::retrieve(
                query, *index.embeddingService, *index.vectorStore, *index.chunkStore, topK, chunksPerSource);
        };
    };
    calendar_ = std::make_unique<CalendarArea>(
        areaServices(), *library_, *ai_, calendarSource, std::move(calendarNeighbours), this);

    OnboardingArea::Neighbours neighbours;
    neighbours.recordingsDirectory = [this] { return library_->recordingsDirectory(); };
    neighbours.followRecordingsFolder = [this] { library_->followRecordingsFolder(); };
    neighbours.transcriptionEngine = [this] {
        if (!processing_.whisper)
            processing_.whisper = environment_->makeWhisper();
        return processing_.whisper;
    };
    neighbours.forgetTranscriptionEngine = [this] {
        processing_.whisper.reset();
        processing_.whisperLoaded = false;
    };
    neighbours.startCalendar = [this] { calendar_->loadCalendarsAtLaunch(); };
    onboarding_ = std::make_unique<OnboardingArea>(areaServices(), *settings_, *ai_, calendarSource, std::move(neighbours), this);

    // What follows the settings.
    const auto followOfflineMode = [this] {
        // The interceptor follows every change, so that no switch leaves the two apart.
        NetworkInterceptor::setOfflineMode(settings_->isOfflineMode());
    };
    connect(settings_.get(), &SettingsArea::isOfflineModeChanged, this, followOfflineMode);
    followOfflineMode();
    // The tier and the language pick the model: the next transcription loads the new one.
    connect(settings_.get(), &SettingsArea::transcriptionTierChanged, this, [this] { processing_.whisperLoaded = false; });
    connect(settings_.get(), &SettingsArea::transcriptionLanguageChanged, this, [this] { processing_.whisperLoaded = false; });
}

NetworkActivityStore* AppState::networkActivityLog() const
{
    return networkActivityStore_.get();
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

void AppState::setRecipeOutput(std::optional<std::string> value)
{
    assign(this, knowledge_.recipeOutput, std::move(value), &AppState::recipeOutputChanged);
}

void AppState::setIsRunningRecipe(bool value) { assign(this, knowledge_.isRunningRecipe, value, &AppState::isRunningRecipeChanged); }

void AppState::setActiveRecipeID(std::optional<Uuid> value)
{
    assign(this, knowledge_.activeRecipeID, value, &AppState::activeRecipeIDChanged);
}

void AppState::setIsEnhancing(bool value) { assign(this, knowledge_.isEnhancing, value, &AppState::isEnhancingChanged); }
void AppState::setIsDraftingEmail(bool value) { assign(this, knowledge_.isDraftingEmail, value, &AppState::isDraftingEmailChanged); }

void AppState::setChatInput(std::string value) { assign(this, knowledge_.chatInput, std::move(value), &AppState::chatInputChanged); }

void AppState::setChatByRecording(ByRecording<std::vector<ChatMessage>> value)
{
    assign(this, knowledge_.chatByRecording, std::move(value), &AppState::chatByRecordingChanged);
}

void AppState::setAudioLevels(std::vector<float> value)
{
    // The meter draws the last 30 levels.
    if (value.size() > 30)
        value.erase(value.begin(), value.end() - 30);
    assign(this, live_.audioLevels, std::move(value), &AppState::audioLevelsChanged);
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
    library_->load();
    mergeBuiltInRecipes();
    if (!onboarding_->hasCompletedOnboarding())
        return;
    calendar_->loadCalendarsAtLaunch();
    ai_->loadAPIKeys();
    ai_->restoreActiveModel();
}

MenuBarModel* AppState::menuBar()
{
    if (!menuBar_)
        menuBar_ = new MenuBarModel(*this, environment_->clock, this);
    return menuBar_;
}

bool AppState::waitForBackgroundWork(std::chrono::milliseconds timeout)
{
    return background_->waitUntilIdle(timeout);
}

} // namespace vondrel
