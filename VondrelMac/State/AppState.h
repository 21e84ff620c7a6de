#pragma once

#include "Platform/Concurrency/Task.h"
#include "Platform/Values/Date.h"
#include "Platform/Values/Uuid.h"
#include "VondrelCore/Calendar/CalendarEvent.h"
#include "VondrelCore/Calendar/CalendarInfo.h"
#include "VondrelCore/Onboarding/RecordingMode.h"
#include "VondrelCore/Onboarding/TranscriptionTier.h"
#include "VondrelMac/Records/MeetingBrief.h"
#include "VondrelMac/Records/SpeakerMap.h"
#include "VondrelMac/Records/SpeakerRenameTarget.h"
#include "VondrelMac/State/CalendarState.h"
#include "VondrelMac/State/LiveState.h"
#include "VondrelMac/State/RecordingSessionState.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class QJSEngine;
class QQmlEngine;

namespace vondrel {

class ApiKeyStore;
class AudioDeviceManager;
class BackgroundTasks;
class CalendarObserver;
class ClaudeClient;
class EmailDraftService;
class EnhanceService;
class KnowledgeArea;
class LibraryArea;
class ProcessingArea;
class LiveTranscriber;
class LocalInferenceServer;
class LocalModelManager;
class MenuBarModel;
class MeetingPopupPanel;
class MacMicCapture;
class MacSystemAudioCapture;
class NetworkActivityStore;
class OnboardingFlow;
class OpenAIClient;
class AIArea;
struct AreaServices;
class OnboardingArea;
class PlaybackArea;
class SettingsArea;
class SheetsArea;
class RecordingListModel;
class SettingsStore;
class SoundServerCapture;
class StreamingDiarizer;
class TextGenerationProvider;
class TranscriptionEngine;
struct AppStateEnvironment;
struct LearnedSpeaker;
struct LiveSuggestion;
struct NotesContent;
struct PersonDisplay;
struct PersonalDictionary;
struct RecordingDisplay;
struct RecordingFolder;
struct TranscribedSegment;
struct SearchResult;
struct TranscriptTurn;

// The application's single state object: it makes the areas (settings,
// sheets, AI, onboarding, playback: objects of their own, each in its folder)
// and wires them, and still holds the library, recording, processing,
// knowledge and calendar areas itself. Lives on the GUI thread for the whole
// process; background work reaches it only through the GUI thread.
//
// Every published property has a C++ accessor and a NOTIFY signal; QML sees
// simple values directly, enumerations as their raw values, optional texts
// as text that is empty when absent, optional ids as upper-case UUID text
// (empty when absent), the recordings as a list model, and other lists as
// lists of maps. QML reaches the state as the singleton AppState of the
// VondrelMac module: the instance the program provided to its engine.
//
// The areas still held here keep their state in a record each (LiveState,
// CalendarState, …) and their definitions in a file each: AppState.cpp
// (construction, plain properties), AppStateLive.cpp, AppStateCalendar.cpp,
// … and AppStateQml.cpp (the forms QML sees).
class AppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_MOC_INCLUDE("VondrelMac/Capture/AudioDeviceManager.h")
    Q_MOC_INCLUDE("VondrelCore/Onboarding/OnboardingFlow.h")
    Q_MOC_INCLUDE("VondrelMac/Library/LibraryArea.h")
    Q_MOC_INCLUDE("VondrelMac/Processing/ProcessingArea.h")
    Q_MOC_INCLUDE("VondrelMac/Knowledge/KnowledgeArea.h")
    Q_MOC_INCLUDE("VondrelCore/Network/NetworkActivityStore.h")
    Q_MOC_INCLUDE("VondrelMac/Tray/MenuBarModel.h")
    Q_MOC_INCLUDE("VondrelMac/Popup/MeetingPopupPanel.h")
    Q_MOC_INCLUDE("VondrelMac/AI/AIArea.h")
    Q_MOC_INCLUDE("VondrelMac/Onboarding/OnboardingArea.h")
    Q_MOC_INCLUDE("VondrelMac/Playback/PlaybackArea.h")
    Q_MOC_INCLUDE("VondrelMac/Settings/SettingsArea.h")
    Q_MOC_INCLUDE("VondrelMac/Sheets/SheetsArea.h")

    // The areas of the state.
    Q_PROPERTY(vondrel::LibraryArea* library READ libraryArea CONSTANT)
    Q_PROPERTY(vondrel::ProcessingArea* processing READ processingArea CONSTANT)
    Q_PROPERTY(vondrel::KnowledgeArea* knowledge READ knowledgeArea CONSTANT)
    Q_PROPERTY(vondrel::PlaybackArea* playback READ playbackArea CONSTANT)
    Q_PROPERTY(vondrel::SheetsArea* sheets READ sheetsArea CONSTANT)
    Q_PROPERTY(vondrel::SettingsArea* settings READ settingsArea CONSTANT)
    Q_PROPERTY(vondrel::AIArea* ai READ aiArea CONSTANT)
    Q_PROPERTY(vondrel::OnboardingArea* onboarding READ onboardingArea CONSTANT)
    // The network activity log, for the network activity screen.
    Q_PROPERTY(vondrel::NetworkActivityStore* networkLog READ networkActivityLog CONSTANT)

    // Recording (the recording pipeline drives these).
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY isPausedChanged)
    Q_PROPERTY(qint64 recordingElapsedSeconds READ recordingElapsedSeconds NOTIFY recordingElapsedSecondsChanged)
    Q_PROPERTY(qint64 currentLiveSpeakerID READ currentLiveSpeakerID NOTIFY currentLiveSpeakerIDChanged)
    Q_PROPERTY(QVariantList liveSuggestions READ liveSuggestionsForQml NOTIFY liveSuggestionsChanged)
    Q_PROPERTY(bool isGeneratingSuggestions READ isGeneratingSuggestions NOTIFY isGeneratingSuggestionsChanged)
    Q_PROPERTY(QString captureMode READ captureModeRaw WRITE setCaptureModeRaw NOTIFY captureModeChanged)
    // The input-device list and the picker's choice (AudioDeviceManager).
    Q_PROPERTY(vondrel::AudioDeviceManager* audioDevices READ audioDevicesObject CONSTANT)

    // Briefs.
    Q_PROPERTY(bool hasActiveBrief READ hasActiveBrief NOTIFY activeBriefChanged)
    Q_PROPERTY(bool isGeneratingBrief READ isGeneratingBrief NOTIFY isGeneratingBriefChanged)

    // Calendar.
    Q_PROPERTY(bool calendarAuthorized READ calendarAuthorized NOTIFY calendarAuthorizedChanged)
    Q_PROPERTY(QString calendarBannerPhase READ calendarBannerPhaseText NOTIFY calendarBannerPhaseChanged)
    Q_PROPERTY(QStringList enabledCalendarIDs READ enabledCalendarIDsForQml NOTIFY enabledCalendarIDsChanged)
    Q_PROPERTY(QString autoRecordEventID READ autoRecordEventIDText NOTIFY autoRecordEventIDChanged)

    // Calendar loop, briefs and the menu-bar extra.
    Q_PROPERTY(QVariantMap activeBrief READ activeBriefForQml NOTIFY activeBriefChanged)
    Q_PROPERTY(vondrel::MenuBarModel* menuBar READ menuBar CONSTANT)
    Q_PROPERTY(vondrel::MeetingPopupPanel* meetingPopup READ meetingPopupPanel NOTIFY meetingPopupPanelChanged)

    // The input meter.
    Q_PROPERTY(QVariantList audioLevels READ audioLevelsForQml NOTIFY audioLevelsChanged)

public:
    template <typename Value>
    using ByRecording = std::map<platform::Uuid, Value>;

    // The program's own environment. No default constructor: QML would make
    // a state of its own with one rather than ask create().
    explicit AppState(QObject* parent);
    explicit AppState(AppStateEnvironment environment, QObject* parent = nullptr);
    ~AppState() override;

    // QML's instance: the state the program provided to `engine`.
    static AppState* create(QQmlEngine* engine, QJSEngine*);

    // The areas.
    LibraryArea& library() { return *library_; }
    const LibraryArea& library() const { return *library_; }
    LibraryArea* libraryArea() const { return library_.get(); }
    ProcessingArea& processing() { return *processing_; }
    const ProcessingArea& processing() const { return *processing_; }
    ProcessingArea* processingArea() const { return processing_.get(); }
    KnowledgeArea& knowledge() { return *knowledge_; }
    const KnowledgeArea& knowledge() const { return *knowledge_; }
    KnowledgeArea* knowledgeArea() const { return knowledge_.get(); }
    PlaybackArea& playback() { return *playback_; }
    const PlaybackArea& playback() const { return *playback_; }
    PlaybackArea* playbackArea() const { return playback_.get(); }
    SheetsArea& sheets() { return *sheets_; }
    const SheetsArea& sheets() const { return *sheets_; }
    SheetsArea* sheetsArea() const { return sheets_.get(); }
    SettingsArea& settings() { return *settings_; }
    const SettingsArea& settings() const { return *settings_; }
    SettingsArea* settingsArea() const { return settings_.get(); }
    AIArea& ai() { return *ai_; }
    const AIArea& ai() const { return *ai_; }
    AIArea* aiArea() const { return ai_.get(); }
    OnboardingArea& onboarding() { return *onboarding_; }
    const OnboardingArea& onboarding() const { return *onboarding_; }
    OnboardingArea* onboardingArea() const { return onboarding_.get(); }

    // The areas' records, for what the published properties do not show.
    LiveState& live() { return live_; }
    const LiveState& live() const { return live_; }
    const CalendarState& calendar() const { return calendar_; }
    const RecordingSessionState& recordingSession() const { return recording_; }

    // ---- Recording (driven by the recording pipeline) -----------------------------
    bool isRecording() const { return recording_.isRecording; }
    void setIsRecording(bool value);
    bool isPaused() const { return recording_.isPaused; }
    void setIsPaused(bool value);
    int64_t recordingElapsedSeconds() const { return recording_.elapsedSeconds; }
    void setRecordingElapsedSeconds(int64_t value);
    int64_t currentLiveSpeakerID() const { return live_.currentSpeakerID; }
    void setCurrentLiveSpeakerID(int64_t value);
    const std::vector<LiveSuggestion>& liveSuggestions() const { return live_.suggestions; }
    void setLiveSuggestions(std::vector<LiveSuggestion> value);
    bool isGeneratingSuggestions() const { return live_.isGeneratingSuggestions; }
    void setIsGeneratingSuggestions(bool value);
    CaptureMode captureMode() const { return recording_.captureMode; }
    void setCaptureMode(CaptureMode value);

    // ---- Briefs -------------------------------------------------------------------
    const std::optional<MeetingBrief>& activeBrief() const { return calendar_.activeBrief; }
    bool hasActiveBrief() const { return calendar_.activeBrief.has_value(); }
    void setActiveBrief(std::optional<MeetingBrief> value);
    bool isGeneratingBrief() const { return calendar_.isGeneratingBrief; }
    void setIsGeneratingBrief(bool value);

    // ---- Services owned for the life of the state ---------------------------------
    const std::shared_ptr<NetworkActivityStore>& networkActivityStore() const { return networkActivityStore_; }
    NetworkActivityStore* networkActivityLog() const;
    // The capture sources and the input-device list of the recording pipeline
    // plug in here: the device list's change signal is forwarded as
    // inputDevicesChanged() so that every screen observing the state redraws.
    template <typename DeviceList, typename... Arguments>
    void forwardInputDeviceChanges(const DeviceList* deviceList, void (DeviceList::*changeSignal)(Arguments...))
    {
        connect(deviceList, changeSignal, this, &AppState::inputDevicesChanged);
    }


    // ---- Calendar (the calendar loop fills these) ---------------------------------
    bool calendarAuthorized() const { return calendar_.authorized; }
    void setCalendarAuthorized(bool value);
    const std::optional<CalendarBannerPhase>& calendarBannerPhase() const { return calendar_.bannerPhase; }
    void setCalendarBannerPhase(std::optional<CalendarBannerPhase> value);
    const std::optional<std::set<std::string>>& enabledCalendarIDs() const { return calendar_.enabledIDs; }
    // Writes the ids under "Vondrel.enabledCalendarIDs"; none removes the key.
    void setEnabledCalendarIDs(std::optional<std::set<std::string>> value);
    void loadEnabledCalendarIDs();
    const std::optional<std::string>& autoRecordEventID() const { return calendar_.autoRecordEventID; }
    void setAutoRecordEventID(std::optional<std::string> value);
    // The calendar panel's auto-record button: clears the mark when it names
    // `eventID`, else marks that event in place of any other.
    Q_INVOKABLE void toggleAutoRecord(const QString& eventID);
    std::set<std::string> shownPopupEventIDs;

    // ---- Calendar loop, briefs, meeting popup and menu-bar extra -----------------
    // (AppStateCalendar.cpp, AppStateBriefs.cpp)
    // The only way to the calendar; made with the state, never replaced.
    CalendarObserver& calendarObserver() { return *calendar_.observer; }
    // The events of the next 12 hours, running ones included, by start.
    const std::vector<CalendarEvent>& upcomingEvents() const { return calendar_.upcomingEvents; }
    void setUpcomingEvents(std::vector<CalendarEvent> value);
    // The listed event a recording at `at` belongs to: the first that starts
    // less than 5 minutes from `at` or runs at it. An all-day event counts
    // only when no timed one does, so a day off never names a recording.
    std::optional<CalendarEvent> currentCalendarEvent(platform::Date at) const;
    const std::vector<CalendarInfo>& availableCalendars() const { return calendar_.availableCalendars; }
    void setAvailableCalendars(std::vector<CalendarInfo> value);
    // Start-up and the end of onboarding: the permission (asking through the
    // banner when nobody decided yet), the calendars, the enabled set, a
    // first fetch, then the monitoring loop. Queries run in background work.
    void loadCalendarsAtLaunch();
    // The ask banner's allow button: on consent every calendar starts
    // enabled and the pick banner shows; nothing is fetched yet.
    Q_INVOKABLE void requestCalendarAccess();
    // The pick banner's confirm button: stores the selection, fetches, then
    // (re)starts the loop.
    Q_INVOKABLE void finishCalendarSelection();
    // Switches one calendar on or off and fetches again.
    Q_INVOKABLE void toggleCalendar(const QString& calendarID);
    // Fetches the events in background work and lists them on the GUI
    // thread; a failed query lists none. Of overlapping refreshes the one
    // started last wins. Nothing without access.
    void refreshCalendarEvents();
    // Every 60 s on the state's clock: a refresh, then the auto-record, brief
    // and popup checks on the GUI thread. Replaces a running loop.
    void startCalendarLoop();
    bool isCalendarLoopRunning() const { return calendarRefreshTask_.isValid(); }
    // Starts the brief of the first timed meeting starting within 120 s;
    // the brief runs on its own, the pass does not wait for it.
    void checkPreMeetingBrief();
    // Starts the marked meeting from 30 s before its start until its end.
    void checkAutoRecord();
    // One popup per event, for the first timed meeting starting less than
    // 60 s from now; none while recording.
    void checkMeetingPopup();
    // Shows the one popup panel (made on first use) for `event`: record
    // starts its recording, join opens its link.
    void showMeetingPopup(const CalendarEvent& event);
    MeetingPopupPanel* meetingPopupPanel() const { return calendar_.meetingPopupPanel; }
    // Builds the brief of `event` in background work and stores it in
    // activeBrief. Once per event; dropped while another brief is being made.
    void generatePreMeetingBrief(const CalendarEvent& event);
    // The brief for the card: meetingTitle, attendees, secondsSinceGenerated,
    // content, pastMeetingCount, pastMeetingTitles; empty without a brief.
    QVariantMap activeBriefForQml() const;
    // What the tray shows, made on first use.
    MenuBarModel* menuBar();
    // Opens the event's join link with the desktop's handler; nothing without one.
    void openMeetingLink(const CalendarEvent& event);

    // ---- Capture ------------------------------------------------------------------
    // The two capture sources and the input-device list, made once with the state.
    MacMicCapture& micCapture() { return *recording_.micCapture; }
    MacSystemAudioCapture& systemCapture() { return *recording_.systemCapture; }
    AudioDeviceManager& audioDevices() { return *recording_.audioDevices; }
    AudioDeviceManager* audioDevicesObject();
    // The capture source of the running recording; none between recordings.
    SoundServerCapture* activeCapture() const { return recording_.activeCapture; }
    // Starts the capture mode's source writing a new file in the recordings
    // folder and makes it the active capture; returns the file. Throws what
    // the source throws, leaving nothing running.
    std::filesystem::path startCapture(const std::string& title, platform::Date startedAt);
    // Stops the active capture and returns its file, complete; none when no
    // capture runs. Throws what the source's stop throws.
    std::optional<std::filesystem::path> stopCapture();

    // ---- Recording timing (driven by the recording pipeline) -----------------------
    std::optional<platform::Date> recordingStartedAt;
    std::optional<platform::Date> pausedAt;
    double totalPausedDuration = 0;
    std::optional<platform::Uuid> liveRecordingID;


    // ---- Live transcription and speaker detection ---------------------------------
    // (AppStateLive.cpp, AppStateLiveSuggestions.cpp)
    // The one live speaker detection adapter, made with the state.
    const std::shared_ptr<StreamingDiarizer>& streamingDiarizer() const { return live_.streamingDiarizer; }
    // The transcriber of the recording in progress; none between recordings.
    const std::shared_ptr<LiveTranscriber>& liveTranscriber() const { return live_.transcriber; }
    // Sets the live path of the running recording going over `engine` (a
    // loaded model); a transcriber set before is dropped unfinished.
    void startLiveTranscription(std::shared_ptr<TranscriptionEngine> engine, const platform::Uuid& recordingID);
    // The live start of a recording: at once when a model is loaded,
    // otherwise after loadTranscriptionModel() and only while the same
    // recording is still in progress.
    void beginLiveTranscription(const platform::Uuid& recordingID);
    // Appends live turns (the current live speaker's) to the recording's
    // transcript; dropped for a recording no longer in the library.
    void applyLiveSegments(const std::vector<TranscribedSegment>& segments, const platform::Uuid& recordingID);
    void applyLiveSpeaker(int64_t slot);
    // Keeps the newest 30 levels.
    void applyAudioLevels(float level);
    // Starts the live speaker model's preparation and mirrors its status into
    // modelDownloadStatus every 0.5 s until loading has ended.
    void prepareLiveSpeakerDetection();
    // Finishes the live transcriber off this thread (it waits for the window
    // in flight and transcribes the rest) and then runs `then` here, after
    // the last window's turns; at once when there is no transcriber.
    void finishLiveTranscription(std::function<void()> then);
    // Resets the live path after a stop or a discard; leaves liveRecordingID
    // and audioLevels alone.
    void tearDownLiveState();
    // The level of one mono buffer: 8 × its RMS, capped at 1; 0 when empty.
    static float audioLevel(const std::vector<float>& mono);

    // Asks for live insights when at least 4 live turns arrived since the
    // last request, none is running and the provider may be asked (no cloud
    // model while offline).
    void generateLiveSuggestionsIfDue();

    // ---- Input levels ---------------------------------------------------------------
    // The last 30 input levels, oldest first.
    const std::vector<float>& audioLevels() const { return live_.audioLevels; }
    void setAudioLevels(std::vector<float> value);



    // ---- Recording lifecycle and post-recording processing ------------------------
    // Stops the running recording, else starts one (with the calendar's
    // current event). Ignored while a start or a stop is under way.
    Q_INVOKABLE void toggleRecording();
    // Makes the library entry and starts the capture in background work; a
    // failed start removes the entry again. Callers check isRecording and
    // isStartingOrStopping themselves.
    void beginRecording(std::optional<CalendarEvent> event);
    // The calendar's start: nothing while recording or starting or stopping.
    void startRecording(const CalendarEvent& event);
    // Stops the source and finishes the live transcriber in background work,
    // then tears the live state down and hands an existing file to
    // processing. A failing stop is reported and still processes the file.
    Q_INVOKABLE void stopRecording();
    // Pauses or resumes a running recording, keeping the paused time: the
    // capture sources write nothing while paused.
    Q_INVOKABLE void togglePause();
    // Ends the recording in progress like the stop, then removes its file,
    // entry and maps and saves. Says nothing, also when the stop fails.
    Q_INVOKABLE void discardRecording();
    bool isStartingOrStopping() const { return recording_.lifecycleBusy; }
    // Cancels the task in `member` (without waiting) and runs `operation` in
    // a new one, which it keeps there. The operation runs off the GUI thread
    // and reaches the state through callOnMainThread and the pointer, which
    // is null once the state is gone.
    void replaceTask(platform::Task& member, std::function<void(QPointer<AppState>)> operation);
    // The calendar event a recording of this run started with: its attendees
    // name the speakers and prime the recogniser, whatever is current later.
    std::optional<CalendarEvent> recordingEvent(const platform::Uuid& recordingID) const;
    void setRecordingEvent(const platform::Uuid& recordingID, std::optional<CalendarEvent> event);


    // ---- Start-up -----------------------------------------------------------------
    // Runs once per process, when the main window first appears: loads the
    // library, merges the built-in recipes and, once onboarding is finished,
    // starts the calendar, loads the API keys and restores the active model.
    Q_INVOKABLE void startUp();
    bool hasStartedUp() const { return startedUp_; }

    // Runs the GUI thread's events until the background work started so far
    // has finished; false on timeout. For tests and an orderly quit.
    bool waitForBackgroundWork(std::chrono::milliseconds timeout);


    // ---- QML forms ----------------------------------------------------------------
    QVariantList liveSuggestionsForQml() const;
    QString captureModeRaw() const;
    void setCaptureModeRaw(const QString& raw);
    QString calendarBannerPhaseText() const;
    QStringList enabledCalendarIDsForQml() const;
    QString autoRecordEventIDText() const;
    QVariantList audioLevelsForQml() const;

signals:
    void isRecordingChanged();
    void isPausedChanged();
    void recordingElapsedSecondsChanged();
    void currentLiveSpeakerIDChanged();
    void liveSuggestionsChanged();
    void isGeneratingSuggestionsChanged();
    void captureModeChanged();
    void activeBriefChanged();
    void isGeneratingBriefChanged();
    void calendarAuthorizedChanged();
    void calendarBannerPhaseChanged();
    void enabledCalendarIDsChanged();
    void autoRecordEventIDChanged();
    void upcomingEventsChanged();
    void availableCalendarsChanged();
    // A pass of the calendar loop has run its checks (tests observe it).
    void calendarPassFinished();
    void meetingPopupPanelChanged();
    void audioLevelsChanged();
    // The input-device list or its selection changed.
    void inputDevicesChanged();
    // The active capture broke off and was stopped; its file is complete.
    void captureInterrupted(const QString& file, const QString& reason);

private:
    void readSettings();
    void makeCaptureServices();
    void captureFailed(SoundServerCapture* source, const std::string& reason);
    void setCapturesPaused(bool paused);
    void makeAreas();
    AreaServices areaServices();

    // Calendar loop and briefs (AppStateCalendar.cpp, AppStateBriefs.cpp).
    void listCalendarEvents(uint64_t refresh, std::vector<CalendarEvent> events);
    void storeBrief(const CalendarEvent& event, std::string content, std::vector<std::string> pastMeetingTitles);

    // Live transcription and speaker detection.
    void makeLiveServices();
    void generateLiveSuggestions(std::vector<TranscriptTurn> turns, platform::Uuid recordingID);

    // Recording lifecycle.
    SoundServerCapture* prepareCaptureSource();
    void finishStart(const platform::Uuid& id, SoundServerCapture* source, platform::Date startedAt,
        const std::optional<std::string>& failure);
    void endRecording(bool discard, std::optional<std::string> interruption);
    void finishEnd(SoundServerCapture* source, const std::optional<std::string>& stopFailure, bool discard,
        const std::optional<std::string>& interruption);
    void startElapsedTimer();

    void finishRecordingAtQuit();

    // Members are destroyed bottom up: the capture sources before the live
    // services they feed, those before the engines and the calendar, and all
    // of it before the background work and the environment.
    std::unique_ptr<AppStateEnvironment> environment_;
    std::unique_ptr<BackgroundTasks> background_;
    std::shared_ptr<NetworkActivityStore> networkActivityStore_;
    // Children of the state, destroyed before the background work they use.
    std::unique_ptr<SheetsArea> sheets_;
    std::unique_ptr<SettingsArea> settings_;
    std::unique_ptr<AIArea> ai_;
    std::unique_ptr<OnboardingArea> onboarding_;
    std::unique_ptr<PlaybackArea> playback_;
    std::unique_ptr<LibraryArea> library_;
    std::unique_ptr<ProcessingArea> processing_;
    std::unique_ptr<KnowledgeArea> knowledge_;

    CalendarState calendar_;
    LiveState live_;
    RecordingSessionState recording_;
    bool isEnhancing_ = false;


    bool startedUp_ = false;

    // The calendar loop; declared last so that it stops first.
    platform::Task calendarRefreshTask_;
};

} // namespace vondrel
