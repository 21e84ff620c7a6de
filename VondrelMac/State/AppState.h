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
class BackgroundTasks;
class CalendarObserver;
class ClaudeClient;
class EmailDraftService;
class EnhanceService;
class KnowledgeArea;
class LibraryArea;
class ProcessingArea;
class RecordingArea;
class LocalInferenceServer;
class LocalModelManager;
class MenuBarModel;
class MeetingPopupPanel;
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
class TextGenerationProvider;
class TranscriptionEngine;
struct AppStateEnvironment;
struct LearnedSpeaker;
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
// and wires them, and still holds the library, processing,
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
// The areas still held here keep their state in a record each (ProcessingState,
// CalendarState, …) and their definitions in a file each: AppState.cpp
// (construction, plain properties), AppStateProcessing.cpp, AppStateCalendar.cpp,
// … and AppStateQml.cpp (the forms QML sees).
class AppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_MOC_INCLUDE("VondrelCore/Onboarding/OnboardingFlow.h")
    Q_MOC_INCLUDE("VondrelMac/Library/LibraryArea.h")
    Q_MOC_INCLUDE("VondrelMac/Processing/ProcessingArea.h")
    Q_MOC_INCLUDE("VondrelMac/Knowledge/KnowledgeArea.h")
    Q_MOC_INCLUDE("VondrelMac/Recording/RecordingArea.h")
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
    Q_PROPERTY(vondrel::RecordingArea* recording READ recordingArea CONSTANT)
    Q_PROPERTY(vondrel::PlaybackArea* playback READ playbackArea CONSTANT)
    Q_PROPERTY(vondrel::SheetsArea* sheets READ sheetsArea CONSTANT)
    Q_PROPERTY(vondrel::SettingsArea* settings READ settingsArea CONSTANT)
    Q_PROPERTY(vondrel::AIArea* ai READ aiArea CONSTANT)
    Q_PROPERTY(vondrel::OnboardingArea* onboarding READ onboardingArea CONSTANT)
    // The network activity log, for the network activity screen.
    Q_PROPERTY(vondrel::NetworkActivityStore* networkLog READ networkActivityLog CONSTANT)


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
    RecordingArea& recording() { return *recording_; }
    const RecordingArea& recording() const { return *recording_; }
    RecordingArea* recordingArea() const { return recording_.get(); }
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
    const CalendarState& calendar() const { return calendar_; }

    // ---- Recording (driven by the recording pipeline) -----------------------------

    // ---- Briefs -------------------------------------------------------------------
    const std::optional<MeetingBrief>& activeBrief() const { return calendar_.activeBrief; }
    bool hasActiveBrief() const { return calendar_.activeBrief.has_value(); }
    void setActiveBrief(std::optional<MeetingBrief> value);
    bool isGeneratingBrief() const { return calendar_.isGeneratingBrief; }
    void setIsGeneratingBrief(bool value);

    // ---- Services owned for the life of the state ---------------------------------
    const std::shared_ptr<NetworkActivityStore>& networkActivityStore() const { return networkActivityStore_; }
    NetworkActivityStore* networkActivityLog() const;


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




    // ---- Recording lifecycle and post-recording processing ------------------------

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
    QString calendarBannerPhaseText() const;
    QStringList enabledCalendarIDsForQml() const;
    QString autoRecordEventIDText() const;

signals:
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

private:
    void readSettings();
    void makeAreas();
    AreaServices areaServices();

    // Calendar loop and briefs (AppStateCalendar.cpp, AppStateBriefs.cpp).
    void listCalendarEvents(uint64_t refresh, std::vector<CalendarEvent> events);
    void storeBrief(const CalendarEvent& event, std::string content, std::vector<std::string> pastMeetingTitles);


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
    std::unique_ptr<RecordingArea> recording_;

    CalendarState calendar_;


    bool startedUp_ = false;

    // The calendar loop; declared last so that it stops first.
    platform::Task calendarRefreshTask_;
};

} // namespace vondrel
