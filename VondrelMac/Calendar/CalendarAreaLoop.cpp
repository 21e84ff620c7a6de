/*
 * Keeps the list of calendars and meetings current and acts on it as time passes. Queries run in
 * background work on a copy of the enabled ids, and their results go back to the GUI thread, where
 * the area's members are read and changed. A fetch takes its number from refreshesStarted_ before
 * it queries, and listCalendarEvents() uses that number to keep late results out.
 * startCalendarLoop() then repeats the fetch and the checks about once a minute; the checks read
 * upcomingEvents_, so a pass lists its events before it runs them.
 */
#include "VondrelMac/Calendar/CalendarArea.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Log/Logger.h"
#include "VondrelCore/AI/URLOpening.h"
#include "VondrelCore/Calendar/CalendarObserver.h"
#include "VondrelCore/Settings/SettingsKeys.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelCore/Support/LogSubsystem.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThreadCall.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/Calendar/MeetingPopupPanel.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace vondrel {

using areas::assign;

namespace {

const platform::Logger& logger()
{
    // Built on first use; the language makes that initialisation thread-safe, which matters
    // because background tasks log through it.
    static const platform::Logger value(logSubsystem, "Calendar");
    return value;
}

// In seconds, like the plain numbers below: 12 × 3600.
constexpr double kEventWindow = 43200;
constexpr auto kLoopPause = std::chrono::seconds(60);
constexpr double kAutoRecordLead = 30;
// Two loop pauses long, so a brief dropped because another was being made usually gets a second
// pass before the meeting starts.
constexpr double kBriefLead = 120;
// Applies on both sides of the start, which gives a window of almost two pauses: a pass at 9:58:50
// is too early for a 10:00 meeting, but the next one at about 9:59:50 is within it.
constexpr double kPopupTolerance = 60;
constexpr double kCurrentEventTolerance = 300;

// Positive while `to` lies ahead: from 9:59:30 to 10:00:00 is 30, from 10:00:20 to 10:00:00 is
// -20.
double secondsBetween(platform::Date from, platform::Date to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The events of the window, by start (equal starts keep the source's
// order); a failed query counts as no events.
std::vector<CalendarEvent> fetchEvents(const CalendarObserver& observer, const CalendarEventSource::CalendarIDs& ids)
{
    std::vector<CalendarEvent> events;
    try {
        events = observer.events(ids, kEventWindow);
    } catch (const platform::CancellationError&) {
        // Must not end up as "no events": the loop stops through this exception.
        throw;
    } catch (const std::exception& error) {
        logger().warning(std::string("Calendar query failed: ") + error.what());
    }
    // The popup and brief checks and currentCalendarEvent() take the first match in the list, so
    // this order is what makes them choose the earliest meeting.
    std::stable_sort(events.begin(), events.end(),
        [](const CalendarEvent& a, const CalendarEvent& b) { return a.startDate < b.startDate; });
    return events;
}

std::vector<CalendarInfo> fetchCalendars(const CalendarObserver& observer)
{
    try {
        return observer.calendars();
    } catch (const std::exception& error) {
        logger().warning(std::string("Calendar list failed: ") + error.what());
        return {};
    }
}

} // namespace

// ---- The current event -------------------------------------------------------------------

std::optional<CalendarEvent> CalendarArea::currentCalendarEvent(platform::Date at) const
{
    const auto current = std::find_if(upcomingEvents_.begin(), upcomingEvents_.end(), [at](const CalendarEvent& event) {
        // For a 10:00 meeting, 9:56 is 240 s away and counts, while 9:55 is exactly 300 s away and
        // does not. With one meeting from 9:00 to 10:00 and the next at 10:00, a recording at 9:57
        // goes to the first, which still runs and is listed earlier.
        return std::abs(secondsBetween(at, event.startDate)) < kCurrentEventTolerance
            || (event.startDate <= at && at <= event.endDate);
    });
    if (current == upcomingEvents_.end())
        return std::nullopt;
    return *current;
}

// ---- Permission, calendars and the enabled set ---------------------------------------------

void CalendarArea::loadCalendarsAtLaunch()
{
    // The captured shared_ptr copy lets the task use the observer off the GUI thread without
    // reading the area's member.
    services_.background.start("Loading the calendars", [this, observer = observer_] {
        const CalendarAuthorization status = observer->authorizationStatus();
        if (status == CalendarAuthorization::notDetermined) {
            // A card closed at an earlier start stays closed.
            callOnMainThread(this, [this] {
                if (!services_.environment.settings->boolean(SettingsKeys::calendarCardDismissed))
                    setCalendarBannerPhase(CalendarBannerPhase::ask);
            });
            return;
        }
        // Any other status counts as no access: no banner is raised, nothing is fetched and the
        // loop does not start.
        const bool authorized = status == CalendarAuthorization::authorized;
        callOnMainThread(this, [this, authorized] { setCalendarAuthorized(authorized); });
        if (!authorized)
            return;
        auto calendars = fetchCalendars(*observer);
        const auto [refresh, ids] = callOnMainThread(this, [this, &calendars] {
            setAvailableCalendars(std::move(calendars));
            loadEnabledCalendarIDs();
            // The number and the ids leave in one hop, after the stored set has been loaded, so a
            // later selection change gets a higher number than the fetch made with these ids.
            return std::pair(++refreshesStarted_, enabledIDs_);
        });
        auto events = fetchEvents(*observer, ids);
        callOnMainThread(this, [this, refresh, &events] {
            listCalendarEvents(refresh, std::move(events));
            // Started after the listing, because the loop sleeps before its first pass and would
            // otherwise leave the first minute without events.
            startCalendarLoop();
        });
    });
}

void CalendarArea::requestCalendarAccess()
{
    services_.background.start("Asking for calendar access", [this, observer = observer_] {
        // A request that throws counts as refused.
        bool granted = false;
        try {
            granted = observer->requestAccess();
        } catch (const std::exception& error) {
            logger().warning(std::string("Calendar access request failed: ") + error.what());
        }
        auto calendars = granted ? fetchCalendars(*observer) : std::vector<CalendarInfo>{};
        callOnMainThread(this, [this, granted, &calendars] {
            setCalendarAuthorized(granted);
            if (!granted) {
                // A refusal takes the ask card away without setting calendarCardDismissed; that is
                // left to closeCalendarCard().
                setCalendarBannerPhase(std::nullopt);
                return;
            }
            // The ids are collected before the list is moved into the area just below.
            std::set<std::string> all;
            for (const CalendarInfo& calendar : calendars)
                all.insert(calendar.id);
            setAvailableCalendars(std::move(calendars));
            setEnabledCalendarIDs(std::move(all));
            setCalendarBannerPhase(CalendarBannerPhase::pick);
        });
    });
}

void CalendarArea::finishCalendarSelection()
{
    setCalendarBannerPhase(std::nullopt);
    // Stores the selection as it stands, also when the user changed nothing on the card; this
    // happens before the access check, so it is kept either way.
    setEnabledCalendarIDs(enabledIDs_);
    if (!authorized_)
        return;
    // Same fetch as refreshCalendarEvents(), but the loop has to start in the hop that lists the
    // events, after them.
    const uint64_t refresh = ++refreshesStarted_;
    services_.background.start("Refreshing calendar events", [this, observer = observer_, ids = enabledIDs_, refresh] {
        auto events = fetchEvents(*observer, ids);
        callOnMainThread(this, [this, refresh, &events] {
            listCalendarEvents(refresh, std::move(events));
            startCalendarLoop();
        });
    });
}

void CalendarArea::toggleCalendar(const QString& calendarID)
{
    const std::string id = calendarID.toStdString();
    std::set<std::string> ids;
    // No set means that every calendar is on, so the first toggle has to spell out the others:
    // with A, B and C listed, toggling B stores A and C. Toggling B again takes the other branch
    // and adds it back.
    if (!enabledIDs_) {
        for (const CalendarInfo& calendar : availableCalendars_)
            if (calendar.id != id)
                ids.insert(calendar.id);
    } else {
        ids = *enabledIDs_;
        if (!ids.erase(id))
            ids.insert(id);
    }
    setEnabledCalendarIDs(std::move(ids));
    refreshCalendarEvents();
}

bool CalendarArea::allCalendarsSelected() const
{
    // Without a stored set nothing is filtered out. With one, ids are looked up: A and B listed
    // against a stored A and Z gives false, although both sides hold two.
    if (!enabledIDs_)
        return true;
    return std::all_of(availableCalendars_.begin(), availableCalendars_.end(),
        [this](const CalendarInfo& calendar) { return enabledIDs_->contains(calendar.id); });
}

void CalendarArea::setAllCalendarsEnabled(bool enabled)
{
    // Built from the listed calendars alone, so ids stored for calendars no longer listed drop out
    // here.
    std::set<std::string> ids;
    if (enabled)
        for (const CalendarInfo& calendar : availableCalendars_)
            ids.insert(calendar.id);
    setEnabledCalendarIDs(std::move(ids));
}

void CalendarArea::closeCalendarCard()
{
    if (bannerPhase_ == CalendarBannerPhase::pick) {
        finishCalendarSelection();
    } else {
        // Closed before asking: the user chose not to be asked again.
        if (bannerPhase_ == CalendarBannerPhase::ask)
            services_.environment.settings->setBoolean(SettingsKeys::calendarCardDismissed, true);
        setCalendarBannerPhase(std::nullopt);
    }
}

bool CalendarArea::startRecording(const QString& eventID)
{
    const CalendarEvent* event = upcomingEvent(eventID);
    // An unknown id gives a null event and returns false before the neighbour is called.
    return event && neighbours_.startRecording(*event);
}

// ---- Refresh and the monitoring loop -------------------------------------------------------

void CalendarArea::refreshCalendarEvents()
{
    if (!authorized_)
        return;
    // Number and ids are both taken on the calling thread before the task starts, so the order of
    // the numbers follows the order of the requests, not that of the answers.
    const uint64_t refresh = ++refreshesStarted_;
    services_.background.start("Refreshing calendar events", [this, observer = observer_, ids = enabledIDs_, refresh] {
        auto events = fetchEvents(*observer, ids);
        callOnMainThread(this, [this, refresh, &events] { listCalendarEvents(refresh, std::move(events)); });
    });
}

void CalendarArea::listCalendarEvents(uint64_t refresh, std::vector<CalendarEvent> events)
{
    // A refresh that finishes after a later one would list stale events.
    if (refresh < refreshListed_)
        return;
    // If refresh 5 was listed first, refresh 4 is dropped when it arrives. If 4 arrives first it
    // is listed, and 5 replaces it later.
    refreshListed_ = refresh;
    // Popup marks of events that left the list are removed, which keeps the set from growing. This
    // has to read `events` before they are moved away below.
    std::erase_if(shownPopupEventIDs_, [&events](const std::string& id) {
        return std::none_of(events.begin(), events.end(), [&id](const CalendarEvent& event) { return event.id == id; });
    });
    setUpcomingEvents(std::move(events));
}

void CalendarArea::startCalendarLoop()
{
    // Replacing the task cancels the old loop and waits for it; its pause
    // and its hops to this thread both end at once on cancellation.
    calendarRefreshTask_ = platform::Task(
        [this, observer = observer_, clock = services_.environment.clock] {
            for (;;) {
                // Sleeping comes first because callers have just listed a fetch of their own.
                clock->sleepFor(kLoopPause);
                const auto [refresh, ids, authorized] = callOnMainThread(this, [this] {
                    // Without access no number is used up; the 0 is never passed on, since
                    // `events` then stays empty.
                    return std::tuple(authorized_ ? ++refreshesStarted_ : 0, enabledIDs_, authorized_);
                });
                // No value means "not fetched" and leaves the current list alone, whereas an empty
                // vector is a result and clears it.
                std::optional<std::vector<CalendarEvent>> events;
                if (authorized)
                    events = fetchEvents(*observer, ids);
                callOnMainThread(this, [this, refresh = refresh, &events] {
                    if (events)
                        listCalendarEvents(refresh, std::move(*events));
                    // The checks run even when nothing was fetched, on the list as it stands.
                    // Auto-record goes before the popup, which stays away once a recording runs.
                    checkAutoRecord();
                    checkPreMeetingBrief();
                    checkMeetingPopup();
                    emit calendarPassFinished();
                });
            }
        },
        "Calendar loop");
}

void CalendarArea::stopCalendarLoop()
{
    // Assigning an empty task cancels the old one and waits for it, and makes
    // isCalendarLoopRunning() false.
    calendarRefreshTask_ = {};
}

// ---- The checks of a pass ------------------------------------------------------------------

void CalendarArea::checkAutoRecord()
{
    if (neighbours_.isRecording())
        return;
    const auto now = services_.environment.clock->wallNow();
    // Due at a pass less than 30 s from the start, before or after it. Passes
    // are a minute apart, so one may miss that minute: a later pass still
    // catches a meeting that runs.
    const auto due = [now](const CalendarEvent& event) {
        const double startsIn = secondsBetween(now, event.startDate);
        const double endsIn = secondsBetween(now, event.endDate);
        // For a meeting from 10:00 to 11:00, a pass at 9:59:25 is 35 s early and not due; the next
        // at 10:00:25 is, and so is one at 10:40 because the end still lies ahead. The second half
        // of the test covers meetings shorter than the gap: one from 10:00:00 to 10:00:10 is still
        // due at 10:00:25.
        return startsIn < kAutoRecordLead && (endsIn > 0 || std::abs(startsIn) < kAutoRecordLead);
    };
    // Held as a copy rather than a pointer into upcomingEvents_, so its id can still be read after
    // startRecording has run, whatever that does to the list.
    std::optional<CalendarEvent> event;
    // While a mark is set the auto-record setting is not consulted, even if the marked meeting is
    // not due or not listed. A marked event may be an all-day one or one started before; the
    // automatic choice skips both.
    if (autoRecordEventID_) {
        const auto marked = std::find_if(upcomingEvents_.begin(), upcomingEvents_.end(),
            [this](const CalendarEvent& candidate) { return candidate.id == *autoRecordEventID_; });
        if (marked != upcomingEvents_.end() && due(*marked))
            event = *marked;
    } else if (neighbours_.autoRecordMeetings && neighbours_.autoRecordMeetings()) {
        for (const auto& candidate : upcomingEvents_) {
            if (candidate.isAllDay || !due(candidate) || autoStartedEventIDs_.contains(candidate.id))
                continue;
            // Strictly earlier only, so of two meetings with the same start the first listed is
            // kept.
            if (!event || secondsBetween(event->startDate, candidate.startDate) < 0)
                event = candidate;
        }
    }
    if (!event)
        return;
    // A start or a stop under way refuses the meeting: the mark waits for
    // the next pass rather than going with nothing recorded.
    if (!neighbours_.startRecording(*event))
        return;
    // Noted for marked meetings too, so the setting does not start the same one again after the
    // user stops it.
    autoStartedEventIDs_.insert(event->id);
    if (autoRecordEventID_)
        setAutoRecordEventID(std::nullopt);
}

void CalendarArea::checkMeetingPopup()
{
    if (neighbours_.isRecording())
        return;
    const auto now = services_.environment.clock->wallNow();
    // Shown events are passed over inside the search, so of two meetings starting together the
    // second can get its popup at a later pass, if it is still within 60 s.
    const auto due = std::find_if(upcomingEvents_.begin(), upcomingEvents_.end(), [this, now](const CalendarEvent& event) {
        return !event.isAllDay && std::abs(secondsBetween(now, event.startDate)) < kPopupTolerance
            && !shownPopupEventIDs_.contains(event.id);
    });
    if (due == upcomingEvents_.end())
        return;
    shownPopupEventIDs_.insert(due->id);
    showMeetingPopup(*due);
}

void CalendarArea::checkPreMeetingBrief()
{
    const auto now = services_.environment.clock->wallNow();
    const auto due = std::find_if(upcomingEvents_.begin(), upcomingEvents_.end(), [now](const CalendarEvent& event) {
        const double startsIn = secondsBetween(now, event.startDate);
        return !event.isAllDay && startsIn >= 0 && startsIn <= kBriefLead;
    });
    // One try per event: a failed brief waits for the user's Brief button.
    if (due == upcomingEvents_.end() || briefGeneratedForEventID_ == due->id || briefFailedForEventID_ == due->id)
        return;
    generatePreMeetingBrief(*due);
}

void CalendarArea::showMeetingPopup(const CalendarEvent& event)
{
    if (!meetingPopupPanel_) {
        // Parented to the area, which therefore deletes it, and reused for later events.
        meetingPopupPanel_ = new MeetingPopupPanel(services_.environment.clock, this);
        emit meetingPopupPanelChanged();
    }
    // The panel keeps these callbacks, so they hold a guarded pointer that turns null with the
    // area, and their own copy of the event, since a refresh may replace the list it came from.
    QPointer<CalendarArea> self(this);
    meetingPopupPanel_->show(
        event,
        [self, event] {
            if (self)
                self->neighbours_.startRecording(event);
        },
        [self, event] {
            if (self)
                self->openMeetingLink(event);
        },
        [] {});
    // Comes after show(), because it compares against the event the panel now holds.
    followRecordingInMeetingPopup();
}

void CalendarArea::followRecordingInMeetingPopup()
{
    if (!meetingPopupPanel_ || !meetingPopupPanel_->event())
        return;
    using Recording = MeetingPopupPanel::Recording;
    Recording recording = Recording::none;
    if (neighbours_.isRecording()) {
        const auto eventID = neighbours_.recordingEventID ? neighbours_.recordingEventID() : std::nullopt;
        // A recording without an event has no id, which never equals the popup's, so it shows as
        // another meeting.
        recording = eventID == meetingPopupPanel_->event()->id ? Recording::thisMeeting : Recording::anotherMeeting;
    }
    QPointer<CalendarArea> self(this);
    meetingPopupPanel_->followRecording(recording, [self] {
        if (self && self->neighbours_.stopRecording)
            self->neighbours_.stopRecording();
    });
}

void CalendarArea::openMeetingLink(const CalendarEvent& event)
{
    if (!event.meetingURL)
        return;
    const std::string url = *event.meetingURL;
    // Captures only the opener and the copied link, not the area, so the task does not depend on
    // either the area or the event.
    services_.background.start("Opening a meeting link", [opener = services_.environment.urlOpener, url] {
        if (!opener->open(url))
            logger().info("No application took the meeting link");
    });
}

} // namespace vondrel
