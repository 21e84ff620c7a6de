#pragma once

#include "Platform/Concurrency/Task.h"
#include "Platform/Values/Date.h"
#include "VondrelCore/Calendar/CalendarEvent.h"
#include "VondrelCore/Calendar/CalendarInfo.h"
#include "VondrelCore/Retrieval/RAGContext.h"
#include "VondrelMac/Calendar/CalendarBannerPhase.h"
#include "VondrelMac/Areas/AreaSupport.h"
#include "VondrelMac/Records/MeetingBrief.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vondrel {

class AIArea;
class CalendarEventListModel;
class CalendarEventSource;
class CalendarListModel;
class CalendarObserver;
class LibraryArea;
class MeetingPopupPanel;

// The user's calendars and the meetings listed from them, and what those
// lead to: the permission banners, the enabled calendars, the auto-record
// mark, the minute loop, pre-meeting briefs and the meeting popup.
class CalendarArea : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached as AppState.calendar")
    Q_MOC_INCLUDE("VondrelMac/Calendar/CalendarEventListModel.h")
    Q_MOC_INCLUDE("VondrelMac/Calendar/CalendarListModel.h")
    Q_MOC_INCLUDE("VondrelMac/Calendar/MeetingPopupPanel.h")
    Q_PROPERTY(bool calendarAuthorized READ calendarAuthorized NOTIFY calendarAuthorizedChanged)
    // "ask", "pick" or empty.
    Q_PROPERTY(QString calendarBannerPhase READ calendarBannerPhaseText NOTIFY calendarBannerPhaseChanged)
    Q_PROPERTY(QStringList enabledCalendarIDs READ enabledCalendarIDsForQml NOTIFY enabledCalendarIDsChanged)
    Q_PROPERTY(QString autoRecordEventID READ autoRecordEventIDText NOTIFY autoRecordEventIDChanged)
    // Follow upcomingEvents() and availableCalendars() row by row.
    Q_PROPERTY(vondrel::CalendarEventListModel* upcomingEvents READ upcomingEventList CONSTANT)
    Q_PROPERTY(vondrel::CalendarListModel* availableCalendars READ calendarList CONSTANT)
    // Decides between the pick card's "Deselect All" and "Select All".
    Q_PROPERTY(bool allCalendarsSelected READ allCalendarsSelected NOTIFY allCalendarsSelectedChanged)
    Q_PROPERTY(QVariantMap activeBrief READ activeBriefForQml NOTIFY activeBriefChanged)
    Q_PROPERTY(bool hasActiveBrief READ hasActiveBrief NOTIFY activeBriefChanged)
    Q_PROPERTY(bool isGeneratingBrief READ isGeneratingBrief NOTIFY isGeneratingBriefChanged)
    Q_PROPERTY(vondrel::MeetingPopupPanel* meetingPopup READ meetingPopupPanel NOTIFY meetingPopupPanelChanged)

public:
    // Finds the retrieval index's chunks for a query: the `topK` nearest, at
    // most `chunksPerSource` of one recording. Blocks: runs in background work.
    using IndexSearch = std::function<RAGContext(std::string_view query, int64_t topK, size_t chunksPerSource)>;

    // What the calendar needs of the areas around it.
    struct Neighbours {
        // A recording is running.
        std::function<bool()> isRecording;
        // Starts a recording for the event; nothing while one runs or a
        // start or a stop is under way. Says whether it began one.
        std::function<bool(const CalendarEvent&)> startRecording;
        // The retrieval index as a search, taken on the GUI thread when
        // retrieval indexing is on.
        std::function<IndexSearch()> indexSearch;
        // The "Auto-record meetings" setting.
        std::function<bool()> autoRecordMeetings;
        // The id of the calendar event the running recording is made for;
        // none while nothing records or the recording has no event.
        std::function<std::optional<std::string>()> recordingEventID;
        // Stops the running recording.
        std::function<void()> stopRecording;
    };

    CalendarArea(AreaServices services, LibraryArea& library, AIArea& ai, std::shared_ptr<CalendarEventSource> source,
        Neighbours neighbours, QObject* parent = nullptr);
    ~CalendarArea() override;

    // ---- Published values ------------------------------------------------------------
    bool calendarAuthorized() const { return authorized_; }
    void setCalendarAuthorized(bool value);
    const std::optional<CalendarBannerPhase>& calendarBannerPhase() const { return bannerPhase_; }
    void setCalendarBannerPhase(std::optional<CalendarBannerPhase> value);
    const std::optional<std::set<std::string>>& enabledCalendarIDs() const { return enabledIDs_; }
    // Writes the ids under "Vondrel.enabledCalendarIDs"; none removes the key.
    void setEnabledCalendarIDs(std::optional<std::set<std::string>> value);
    void loadEnabledCalendarIDs();
    const std::optional<std::string>& autoRecordEventID() const { return autoRecordEventID_; }
    void setAutoRecordEventID(std::optional<std::string> value);
    // The calendar panel's auto-record button: clears the mark when it names
    // `eventID`, else marks that event in place of any other.
    Q_INVOKABLE void toggleAutoRecord(const QString& eventID);
    // The events that have had their popup, among those listed.
    const std::set<std::string>& shownPopupEventIDs() const { return shownPopupEventIDs_; }
    void setShownPopupEventIDs(std::set<std::string> value) { shownPopupEventIDs_ = std::move(value); }

    // ---- Calendars and events ----------------------------------------------------------
    // The only way to the calendar; made with the area, never replaced.
    CalendarObserver& calendarObserver() { return *observer_; }
    // The events of the next 12 hours, running ones included, by start.
    const std::vector<CalendarEvent>& upcomingEvents() const { return upcomingEvents_; }
    void setUpcomingEvents(std::vector<CalendarEvent> value);
    // The listed event a recording at `at` belongs to: the first that starts
    // less than 5 minutes from `at` or runs at it, in list order. All-day
    // events count like the others: starting at midnight, one that spans
    // `at` comes before any timed meeting.
    std::optional<CalendarEvent> currentCalendarEvent(platform::Date at) const;
    const std::vector<CalendarInfo>& availableCalendars() const { return availableCalendars_; }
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
    // Every listed calendar is enabled. Compares ids, not counts: a stored id
    // of a calendar that is gone must not stand in for an unchecked one.
    bool allCalendarsSelected() const;
    // Select All (every listed id) or Deselect All (an empty set, which is
    // stored, unlike none). Stores only; the next refresh follows it.
    Q_INVOKABLE void setAllCalendarsEnabled(bool enabled);
    // The card's close button. In the pick phase it finishes the selection
    // as Done does, so granted access lists meetings now rather than after
    // a restart; in the ask phase it hides the card for good: later launches
    // do not show it again (access stays unasked).
    Q_INVOKABLE void closeCalendarCard();
    // Starts a recording for the listed event `eventID`; nothing for an id
    // that is not listed. Says whether it began one.
    Q_INVOKABLE bool startRecording(const QString& eventID);
    // Fetches the events in background work and lists them on the GUI
    // thread; a failed query lists none. Of overlapping refreshes the one
    // started last wins. Nothing without access.
    void refreshCalendarEvents();

    // ---- The loop and its checks ---------------------------------------------------------
    // Every 60 s on the clock: a refresh, then the auto-record, brief and
    // popup checks on the GUI thread. Replaces a running loop.
    void startCalendarLoop();
    // Stops the loop and waits for it.
    void stopCalendarLoop();
    bool isCalendarLoopRunning() const { return calendarRefreshTask_.isValid(); }
    // Starts the brief of the first timed meeting starting within 120 s;
    // the brief runs on its own, the pass does not wait for it.
    void checkPreMeetingBrief();
    // Starts the marked meeting at the first pass less than 30 s before its
    // start, or at any later pass until its end; the mark goes only with a
    // recording that began. Without a mark and with
    // the auto-record setting on, the earliest timed meeting in that window
    // counts as marked, unless this run has started it once already (a
    // recording stopped mid-meeting stays stopped).
    void checkAutoRecord();
    // One popup per event, for the first timed meeting starting less than
    // 60 s from now; none while recording.
    void checkMeetingPopup();
    // Shows the one popup panel (made on first use) for `event`: record
    // starts its recording (or stops it while it records), join opens its link.
    void showMeetingPopup(const CalendarEvent& event);
    // Tells the popup what records now; the state calls it whenever a
    // recording starts or stops.
    void followRecordingInMeetingPopup();
    MeetingPopupPanel* meetingPopupPanel() const { return meetingPopupPanel_; }
    // Opens the event's join link with the desktop's handler; nothing without one.
    void openMeetingLink(const CalendarEvent& event);

    // ---- Briefs ---------------------------------------------------------------------------
    const std::optional<MeetingBrief>& activeBrief() const { return activeBrief_; }
    bool hasActiveBrief() const { return activeBrief_.has_value(); }
    void setActiveBrief(std::optional<MeetingBrief> value);
    // The brief card's dismiss button: the brief goes; the event keeps its
    // "made once" mark, so it is not made again.
    Q_INVOKABLE void dismissBrief() { setActiveBrief(std::nullopt); }
    // The shown brief's age is read again (on the window's minute tick).
    void tellBriefAge();
    bool isGeneratingBrief() const { return isGeneratingBrief_; }
    void setIsGeneratingBrief(bool value);
    // The event whose brief was made last: a brief is made once per event.
    // A failed one does not count: the Brief button asks again.
    const std::optional<std::string>& briefGeneratedForEventID() const { return briefGeneratedForEventID_; }
    // The event whose last brief failed; the loop does not ask again for it.
    const std::optional<std::string>& briefFailedForEventID() const { return briefFailedForEventID_; }
    // Builds the brief of `event` in background work and stores it in
    // activeBrief. Once per event unless it failed; dropped while another
    // brief is being made.
    void generatePreMeetingBrief(const CalendarEvent& event);
    // The Brief button: the brief made for the event before (dismissed, or
    // replaced by another event's) is shown again; else one is made.
    void showPreMeetingBrief(const CalendarEvent& event);
    // showPreMeetingBrief for the listed event `eventID`; nothing for an id that is not listed.
    Q_INVOKABLE void generatePreMeetingBrief(const QString& eventID);

    // ---- QML forms ------------------------------------------------------------------------
    QString calendarBannerPhaseText() const;
    QStringList enabledCalendarIDsForQml() const;
    QString autoRecordEventIDText() const;
    CalendarEventListModel* upcomingEventList() const { return upcomingEventList_; }
    CalendarListModel* calendarList() const { return calendarList_; }
    // The brief for the card: meetingTitle, attendees, secondsSinceGenerated,
    // content, pastMeetingCount, pastMeetingTitles, failed; empty without a brief.
    QVariantMap activeBriefForQml() const;

signals:
    void calendarAuthorizedChanged();
    void calendarBannerPhaseChanged();
    void enabledCalendarIDsChanged();
    void autoRecordEventIDChanged();
    void upcomingEventsChanged();
    void availableCalendarsChanged();
    void activeBriefChanged();
    void isGeneratingBriefChanged();
    void meetingPopupPanelChanged();
    void allCalendarsSelectedChanged();
    // A pass of the calendar loop has run its checks (tests observe it).
    void calendarPassFinished();

private:
    const CalendarEvent* upcomingEvent(const QString& eventID) const;
    void listCalendarEvents(uint64_t refresh, std::vector<CalendarEvent> events);
    void storeBrief(const CalendarEvent& event, std::string content, std::vector<std::string> pastMeetingTitles,
        bool failed = false);
    // The failure notice with `reason` under it, made from `pastMeetingTitles`.
    void storeFailedBrief(const CalendarEvent& event, std::string_view reason, std::vector<std::string> pastMeetingTitles);

    AreaServices services_;
    LibraryArea& library_;
    AIArea& ai_;
    Neighbours neighbours_;
    std::shared_ptr<CalendarObserver> observer_;

    bool authorized_ = false;
    std::optional<CalendarBannerPhase> bannerPhase_;
    std::optional<std::set<std::string>> enabledIDs_;
    std::optional<std::string> autoRecordEventID_;
    std::set<std::string> shownPopupEventIDs_;
    std::set<std::string> autoStartedEventIDs_;
    std::vector<CalendarEvent> upcomingEvents_;
    std::vector<CalendarInfo> availableCalendars_;
    // Of overlapping refreshes only the one started last lists its events.
    uint64_t refreshesStarted_ = 0;
    uint64_t refreshListed_ = 0;

    std::optional<MeetingBrief> activeBrief_;
    bool isGeneratingBrief_ = false;
    std::optional<std::string> briefGeneratedForEventID_;
    std::optional<std::string> briefFailedForEventID_;
    // Every brief made in this run, by event; a failed one is not kept.
    std::map<std::string, MeetingBrief> madeBriefs_;

    // Children of the area; the popup is made on first use.
    CalendarEventListModel* upcomingEventList_ = nullptr;
    CalendarListModel* calendarList_ = nullptr;
    MeetingPopupPanel* meetingPopupPanel_ = nullptr;

    // The loop; declared last so that it stops first.
    platform::Task calendarRefreshTask_;
};

} // namespace vondrel
