#include "VondrelMac/State/AppState.h"

#include "VondrelCore/Network/NetworkActivityStore.h"
#include "VondrelCore/Onboarding/OnboardingFlow.h"
#include "VondrelCore/Records/PersonDisplay.h"
#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "Platform/Concurrency/Task.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelMac/Capture/MacPermissionResolver.h"
#include "VondrelMac/Keys/ApiKeyStore.h"
#include "VondrelMac/Knowledge/KnowledgeArea.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Recording/RecordingArea.h"
#include "VondrelMac/Calendar/CalendarArea.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"
#include "VondrelCore/Retrieval/RAGAssembler.h"
#include "VondrelMac/Knowledge/RAGIndexing.h"
#include "VondrelMac/Tray/MenuBarModel.h"
#include "VondrelMac/LocalModels/LocalInferenceServer.h"
#include "VondrelMac/LocalModels/LocalModelManager.h"
#include "VondrelMac/Network/NetworkInterceptor.h"
#include "VondrelMac/AI/AIArea.h"
#include "VondrelMac/Onboarding/OnboardingArea.h"
#include "VondrelMac/Playback/PlaybackArea.h"
#include "VondrelMac/Processing/ProcessingArea.h"
#include "VondrelMac/Settings/SettingsArea.h"
#include "VondrelMac/Sheets/SheetsArea.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelCore/Qml/QmlSingletonInstances.h"
#include "VondrelMac/AI/TextGenerationBackend.h"

#include "Platform/Net/Url.h"

#include <QTimer>

#include <sstream>
#include <stdexcept>

namespace vondrel {

using platform::Uuid;

// ---- Construction --------------------------------------------------------------------------

static_assert(!std::is_default_constructible_v<AppState>, "QML would make its own state rather than call create()");

AppState* AppState::create(QQmlEngine* engine, QJSEngine*)
{
    return QmlSingletonInstances::instance<AppState>(engine);
}

AppState::AppState(AppStateEnvironment environment, QObject* parent)
    : QObject(parent)
    , environment_(std::make_unique<AppStateEnvironment>(std::move(environment)))
    , background_(std::make_unique<BackgroundTasks>())
{
    if (const auto empty = environment_->emptyMembers(); !empty.empty()) {
        std::string names;
        for (const auto name : empty)
            names += (names.empty() ? "" : ", ") + std::string(name);
        throw std::invalid_argument("The application state's environment lacks " + names);
    }
    makeAreas();
    readSettings();
    auto* minuteTimer = new QTimer(this);
    minuteTimer->setInterval(std::chrono::minutes(1));
    connect(minuteTimer, &QTimer::timeout, this, &AppState::minuteTick);
    connect(this, &AppState::minuteTick, library_.get(), &LibraryArea::followTheDay);
    minuteTimer->start();
    // The brief card's "Generated 5 min ago" moves with the minutes.
    connect(this, &AppState::minuteTick, calendar_.get(), &CalendarArea::tellBriefAge);
}

AppState::~AppState()
{
    calendar_->stopCalendarLoop();
    recording_->stopElapsedTimer();
    playback_.reset();
    // Starts and stops under way end first; the recording still running
    // ends as a stop ends it and is saved, to be processed at the next start.
    background_->close();
    recording_->finishRecordingAtQuit();
    processing_.reset();
    // The library saves notes typed in the last two seconds as it goes; it
    // goes first, while the state it reports to is whole.
    library_.reset();
}

AreaServices AppState::areaServices()
{
    return {*environment_, *background_,
        [this](std::optional<std::string> message) { sheets_->setAlertMessage(std::move(message)); },
        [this](std::string message) { sheets_->setNotice(std::move(message)); },
        [this](Problem problem) { sheets_->tell(std::move(problem)); }, [this](std::string_view cause) { sheets_->mend(cause); }};
}

void AppState::makeAreas()
{
    sheets_ = std::make_unique<SheetsArea>(this);
    const AreaServices services = areaServices();
    settings_ = std::make_unique<SettingsArea>(services, this);
    // A recording still being written or transcribed is not deleted.
    LibraryArea::Neighbours libraryNeighbours;
    libraryNeighbours.isRecordingInUse = [this](const Uuid& id) {
        return (recording_ && recording_->liveRecordingID() == id) || (processing_ && processing_->isTranscribing(id));
    };
    library_ = std::make_unique<LibraryArea>(services, std::move(libraryNeighbours), this);
    // What a deletion or a discard asks of the other areas.
    connect(library_.get(), &LibraryArea::recordingDeleting, this, [this](const Uuid& id) {
        // The player lets go of the deleted recording's file, and of what it
        // shows for the selection when that is the one deleted.
        if (playback_->playbackRecordingID() == id || library_->activeRecordingID() == id)
            playback_->release();
    });
    connect(library_.get(), &LibraryArea::recordingRemoved, this, [this](const Uuid& id, bool alsoChat) {
        if (alsoChat) {
            auto chats = knowledge_->chatByRecording();
            chats.erase(id);
            knowledge_->setChatByRecording(std::move(chats));
        }
        recording_->setRecordingEvent(id, std::nullopt);
    });
    connect(library_.get(), &LibraryArea::recordingDeleted, this, [this](const Uuid& id) {
        if (environment_->retrievalIndexing)
            knowledge_->removeRecordingFromRAGIndex(id);
    });
    connect(library_.get(), &LibraryArea::recordingContentEdited, this, [this](const Uuid& id) {
        if (environment_->retrievalIndexing)
            knowledge_->reindexRecordingForRAG(id);
    });
    playback_ = std::make_unique<PlaybackArea>(services,
        PlaybackArea::Selection{[this]() -> std::optional<std::filesystem::path> {
            const auto& selected = library_->activeRecordingID();
            return selected ? library_->recordingFile(*selected) : std::nullopt;
        },
            [this] { return library_->activeRecordingID(); }},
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
    settings_->setRecordingsFolderAccess({
        .current = [this] { return library_->recordingsDirectory(); },
        .change = [this](const std::filesystem::path& folder) { return library_->changeRecordingsFolder(folder); },
    });

    ai_ = std::make_unique<AIArea>(areaServices(), *settings_, this);

    // Knowledge: chat, recipes, e-mail, exports and the retrieval index over the library.
    KnowledgeArea::Neighbours knowledgeNeighbours;
    knowledgeNeighbours.hasUsableTranscript = [this](const Uuid& id) { return processing_->hasUsableTranscript(id); };
    knowledgeNeighbours.calendarEventAt = [this](platform::Date at) { return calendar_->currentCalendarEvent(at); };
    knowledge_ = std::make_unique<KnowledgeArea>(areaServices(), *library_, *ai_, *settings_, std::move(knowledgeNeighbours), this);
    // After each load, in this order: what a quit or a crash kept from a
    // discard goes before anything indexes or processes it; then what a
    // quit or a crash left unprocessed goes on.
    connect(library_.get(), &LibraryArea::loaded, this, [this] {
        recording_->carryOutMarkedDiscards();
        knowledge_->mergeBuiltInRecipes();
        if (environment_->retrievalIndexing)
            knowledge_->backfillRAGIndex();
        processing_->processUntranscribed();
    });

    // Processing: the steps after a recording, and folder imports.
    ProcessingArea::Neighbours processingNeighbours;
    processingNeighbours.recordingEvent = [this](const Uuid& id) { return recording_->recordingEvent(id); };
    processingNeighbours.indexRecordingForRAG = [this](IndexJob job) { knowledge_->indexRecordingForRAG(std::move(job)); };
    processingNeighbours.captureMode = [this] { return recording_->captureMode(); };
    processingNeighbours.isBeingRecorded = [this](const Uuid& id) { return recording_ && recording_->liveRecordingID() == id; };
    processingNeighbours.isRecording = [this] { return recording_ && recording_->liveRecordingID().has_value(); };
    processing_ = std::make_unique<ProcessingArea>(areaServices(), *library_, *settings_, *ai_, std::move(processingNeighbours), this);

    // The recording: a stopped file goes on to processing.
    RecordingArea::Neighbours recordingNeighbours;
    recordingNeighbours.finalizeRecordingEntry = [this](const Uuid& id, const std::filesystem::path& file) {
        processing_->finalizeRecordingEntry(id, file);
    };
    recordingNeighbours.processRecording = [this](const Uuid& id, const std::filesystem::path& file, RecordingMode mode) {
        processing_->processRecording(id, file, mode);
    };
    recordingNeighbours.transcriptionEngine = [this]() -> std::shared_ptr<TranscriptionEngine> { return processing_->whisper(); };
    recordingNeighbours.transcriptionModelLoaded = [this] { return processing_->whisperLoaded(); };
    recordingNeighbours.loadTranscriptionModel = [this](std::function<void()> then) {
        processing_->loadTranscriptionModel(std::move(then));
    };
    recordingNeighbours.setModelDownloadStatus = [this](std::optional<std::string> status) {
        processing_->setModelDownloadStatus(std::move(status));
    };
    recordingNeighbours.currentCalendarEvent = [this](platform::Date at) { return calendar_->currentCalendarEvent(at); };
    recordingNeighbours.removeDiscardedRecording = [this](const Uuid& id) {
        library_->deleteRecordingFile(id);
        library_->removeRecording(id, false);
    };
    recording_ = std::make_unique<RecordingArea>(areaServices(), *library_, *settings_, *ai_, std::move(recordingNeighbours), this);
    // A player that opened the file while it was being written reads its length again once it is done.
    connect(recording_.get(), &RecordingArea::liveRecordingIDChanged, playback_.get(), &PlaybackArea::readLengthAgain);
    const auto calendarSource = environment_->makeCalendarSource();

    // The calendar: its loop starts recordings and its briefs search the index.
    CalendarArea::Neighbours calendarNeighbours;
    calendarNeighbours.isRecording = [this] { return recording_->isRecording(); };
    calendarNeighbours.startRecording = [this](const CalendarEvent& event) { return recording_->startRecording(event); };
    calendarNeighbours.autoRecordMeetings = [this] { return settings_->autoRecordMeetings(); };
    calendarNeighbours.recordingEventID = [this]() -> std::optional<std::string> {
        const auto id = recording_->liveRecordingID();
        const auto event = id ? recording_->recordingEvent(*id) : std::nullopt;
        return event ? std::optional(event->id) : std::nullopt;
    };
    calendarNeighbours.stopRecording = [this] { recording_->stopRecording(); };
    calendarNeighbours.indexSearch = [this]() -> CalendarArea::IndexSearch {
        return [index = knowledge_->ragIndex()](std::string_view query, int64_t topK, size_t chunksPerSource) {
            index.embeddingService->loadModel();
            return RAGAssembler::retrieve(
                query, *index.embeddingService, *index.vectorStore, *index.chunkStore, topK, chunksPerSource);
        };
    };
    calendar_ = std::make_unique<CalendarArea>(
        areaServices(), *library_, *ai_, calendarSource, std::move(calendarNeighbours), this);
    // The meeting popup's record button follows what records.
    for (auto signal : {&RecordingArea::isRecordingChanged, &RecordingArea::liveRecordingIDChanged})
        connect(recording_.get(), signal, calendar_.get(), &CalendarArea::followRecordingInMeetingPopup);

    OnboardingArea::Neighbours neighbours;
    neighbours.changeRecordingsFolder = [this](const std::filesystem::path& folder) { library_->changeRecordingsFolder(folder); };
    neighbours.transcriptionEngine = [this] { return processing_->transcriptionEngine(); };
    neighbours.forgetTranscriptionEngine = [this] { processing_->forgetTranscriptionEngine(); };
    neighbours.startCalendar = [this] { calendar_->loadCalendarsAtLaunch(); };
    onboarding_ = std::make_unique<OnboardingArea>(areaServices(), *settings_, *ai_, calendarSource, std::move(neighbours), this);
    // The set-up page tells, as the settings do, why the speaker models failed and what to do.
    const auto followSpeakerModels = [this] { onboarding_->flow().setSpeakerModelsAdvice(processing_->speakerModelsAdviceText()); };
    connect(processing_.get(), &ProcessingArea::speakerModelsFailureChanged, this, followSpeakerModels);
    followSpeakerModels();

    // What follows the settings.
    const auto followOfflineMode = [this] {
        // The interceptor follows every change, so that no switch leaves the two apart.
        NetworkInterceptor::setOfflineMode(settings_->isOfflineMode());
    };
    connect(settings_.get(), &SettingsArea::isOfflineModeChanged, this, followOfflineMode);
    followOfflineMode();
}

NetworkActivityStore* AppState::networkActivityLog() const
{
    return networkActivityStore_.get();
}

// ---- Plain published properties ------------------------------------------------------------




// ---- Operations of later subsystems that the menus reach -----------------------------------

// ---- Start-up ------------------------------------------------------------------------------

void AppState::startUp()
{
    // Once per process: a second run would reload the library over unsaved state.
    if (startedUp_)
        return;
    startedUp_ = true;
    settings_->repairLoginItem();
    library_->load();
    knowledge_->mergeBuiltInRecipes();
    if (!onboarding_->hasCompletedOnboarding())
        return;
    calendar_->loadCalendarsAtLaunch();
    ai_->loadAPIKeys();
    ai_->restoreActiveModel();
}

MenuBarModel* AppState::menuBar()
{
    if (menuBar_)
        return menuBar_;
    // The tray shows the calendar's next meeting and the running recording, and starts or stops one.
    menuBar_ = new MenuBarModel(
        {
            .upcomingEvents = [this]() -> const std::vector<CalendarEvent>& { return calendar_->upcomingEvents(); },
            .isRecording = [this] { return recording_->isRecording(); },
            .recordingElapsedSeconds = [this] { return recording_->recordingElapsedSeconds(); },
            .liveRecordingTitle = [this]() -> std::optional<std::string> {
                const auto& live = recording_->liveRecordingID();
                const auto entry = live ? library_->recording(*live) : nullptr;
                return entry ? std::optional(entry->title) : std::nullopt;
            },
            .toggleRecording = [this] { recording_->toggleRecording(); },
            .startRecording = [this](const CalendarEvent& event) { recording_->startRecording(event); },
            .openMeetingLink = [this](const CalendarEvent& event) { calendar_->openMeetingLink(event); },
        },
        environment_->clock, this);
    connect(calendar_.get(), &CalendarArea::upcomingEventsChanged, menuBar_, &MenuBarModel::changed);
    for (auto signal : {&RecordingArea::isRecordingChanged, &RecordingArea::recordingElapsedSecondsChanged,
             &RecordingArea::liveRecordingIDChanged})
        connect(recording_.get(), signal, menuBar_, &MenuBarModel::changed);
    connect(library_.get(), &LibraryArea::allRecordingsChanged, menuBar_, &MenuBarModel::changed);
    return menuBar_;
}

bool AppState::waitForBackgroundWork(std::chrono::milliseconds timeout)
{
    return background_->waitUntilIdle(timeout);
}

QDateTime AppState::now() const
{
    const auto since = environment_->clock->wallNow().time_since_epoch();
    return QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

} // namespace vondrel
