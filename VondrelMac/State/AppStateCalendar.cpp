/*
 * Keeps the list of upcoming calendar events current and, about once a minute, uses it to start a
 * marked recording, prepare a brief or show a meeting popup. Calendar queries run in background
 * work or in the loop's task, and their results go to the main thread, where calendar_ is changed.
 * Each events query takes a number on the main thread before it starts, and listCalendarEvents()
 * uses that number to drop late results. The loop starts from loadCalendarsAtLaunch() when access
 * already exists, or from finishCalendarSelection() after the user has picked calendars.
 */
#include "VondrelMac/State/AppState.h"
#include "VondrelMac/Recording/RecordingArea.h"

#include "Platform/Concurrency/CancellationError.h"
#include "VondrelCore/AI/URLOpening.h"
#include "VondrelCore/Calendar/CalendarObserver.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThreadCall.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/State/AppStateInternals.h"
#include "VondrelMac/Popup/MeetingPopupPanel.h"
#include "VondrelMac/Tray/MenuBarModel.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace vondrel {

using appstate::assign;
using appstate::logger;

namespace {

constexpr double kEventWindow = 43200;
constexpr auto kLoopPause = std::chrono::seconds(60);
// In seconds: how early a marked event may start recording, and how long after its start it still
// may if it has already ended.
constexpr double kAutoRecordLead = 30;
constexpr double kBriefLead = 120;
// Seconds on either side of the start. The window is almost two minutes wide, so passes a minute
// apart do not step over it.
constexpr double kPopupTolerance = 60;
constexpr double kCurrentEventTolerance = 300;

double secondsBetween(platform::Date from, platform::Date to)
{
    // Positive when `to` is the later date: 10:00:00 to 10:00:30 gives 30, the reverse gives -30.
    // Fractions of a second are kept.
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
        // Cancellation must leave the function; treated as a failed query, it would let a
        // cancelled task carry on with an empty list.
        throw;
    } catch (const std::exception& error) {
        logger().warning(std::string("Calendar query failed: ") + error.what());
    }
    // The checks below take the first match in the list, so this order is what makes them pick the
    // earliest meeting.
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

// ---- Published calendar state --------------------------------------------------------------

void AppState::setUpcomingEvents(std::vector<CalendarEvent> value)
{
    assign(this, calendar_.upcomingEvents, std::move(value), &AppState::upcomingEventsChanged);
}

void AppState::setAvailableCalendars(std::vector<CalendarInfo> value)
{
    assign(this, calendar_.availableCalendars, std::move(value), &AppState::availableCalendarsChanged);
}

// A timed event wins over an all-day one, which is returned only when no timed event matches.
// Among several timed matches the first in the list wins: at 9:56, with meetings at 9:00-10:00 and
// 10:00-11:00, both match and the 9:00 one is returned. The result is a copy, so it outlives a
// later replacement of the list.
std::optional<CalendarEvent> AppState::currentCalendarEvent(platform::Date at) const
{
    // The first test admits an event just under five minutes before its start, and a very short
    // one for as long after it. The second covers the whole run, both ends included.
    const auto isCurrent = [at](const CalendarEvent& event) {
        return std::abs(secondsBetween(at, event.startDate)) < kCurrentEventTolerance
            || (event.startDate <= at && at <= event.endDate);
    };
    const CalendarEvent* allDay = nullptr;
    for (const CalendarEvent& event : calendar_.upcomingEvents) {
        if (!isCurrent(event))
            continue;
        if (!event.isAllDay)
            return event;
        if (!allDay)
            allDay = &event;
    }
    if (allDay)
        return *allDay;
    return std::nullopt;
}

// ---- Permission, calendars and the enabled set ---------------------------------------------

void AppState::loadCalendarsAtLaunch()
{
    // With no answer from the user yet, only the banner changes; with access refused, only the
    // flag does. The calendars, events and loop follow only when access is already granted.
    background_->start("Loading the calendars", [this, observer = calendar_.observer] {
        const CalendarAuthorization status = observer->authorizationStatus();
        if (status == CalendarAuthorization::notDetermined) {
            callOnMainThread(this, [this] { setCalendarBannerPhase(CalendarBannerPhase::ask); });
            return;
        }
        const bool authorized = status == CalendarAuthorization::authorized;
        callOnMainThread(this, [this, authorized] { setCalendarAuthorized(authorized); });
        if (!authorized)
            return;
        auto calendars = fetchCalendars(*observer);
        // The stored choice has to be loaded before enabledIDs is copied, or the first query would
        // ignore it. Number and IDs are taken in one call, so no change on the main thread can
        // come between them.
        const auto [refresh, ids] = callOnMainThread(this, [this, &calendars] {
            setAvailableCalendars(std::move(calendars));
            loadEnabledCalendarIDs();
            return std::pair(++calendar_.refreshesStarted, calendar_.enabledIDs);
        });
        auto events = fetchEvents(*observer, ids);
        callOnMainThread(this, [this, refresh, &events] {
            listCalendarEvents(refresh, std::move(events));
            startCalendarLoop();
        });
    });
}

// A request that throws counts as a refusal. A grant enables all listed calendars and moves the
// banner on to picking; events and the loop wait for finishCalendarSelection().
void AppState::requestCalendarAccess()
{
    background_->start("Asking for calendar access", [this, observer = calendar_.observer] {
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
                setCalendarBannerPhase(std::nullopt);
                return;
            }
            std::set<std::string> all;
            // The IDs are collected before the list is moved away below.
            for (const CalendarInfo& calendar : calendars)
                all.insert(calendar.id);
            setAvailableCalendars(std::move(calendars));
            setEnabledCalendarIDs(std::move(all));
            setCalendarBannerPhase(CalendarBannerPhase::pick);
        });
    });
}

// Saves the set as it stands, so accepting the preselected calendars unchanged works too. It
// queries like refreshCalendarEvents() but also starts the loop, once the events are listed.
void AppState::finishCalendarSelection()
{
    setCalendarBannerPhase(std::nullopt);
    setEnabledCalendarIDs(calendar_.enabledIDs);
    if (!calendar_.authorized)
        return;
    // Numbered when asked for, not when finished, so a slow query keeps its earlier place in the
    // order.
    const uint64_t refresh = ++calendar_.refreshesStarted;
    background_->start("Refreshing calendar events", [this, observer = calendar_.observer, ids = calendar_.enabledIDs, refresh] {
        auto events = fetchEvents(*observer, ids);
        callOnMainThread(this, [this, refresh, &events] {
            listCalendarEvents(refresh, std::move(events));
            startCalendarLoop();
        });
    });
}

// No set means that all calendars are enabled. With calendars A, B and C and no set, toggling B
// stores A and C; toggling B again stores A, B and C as an explicit set, not as the absence of
// one.
void AppState::toggleCalendar(const QString& calendarID)
{
    const std::string id = calendarID.toStdString();
    std::set<std::string> ids;
    if (!calendar_.enabledIDs) {
        for (const CalendarInfo& calendar : calendar_.availableCalendars)
            if (calendar.id != id)
                ids.insert(calendar.id);
    } else {
        ids = *calendar_.enabledIDs;
        // erase() returns how many elements it removed, so zero means that the calendar was off
        // and is now switched on.
        if (!ids.erase(id))
            ids.insert(id);
    }
    // The set must be in place first, because the refresh copies it when it starts.
    setEnabledCalendarIDs(std::move(ids));
    refreshCalendarEvents();
}

// ---- Refresh and the monitoring loop -------------------------------------------------------

void AppState::refreshCalendarEvents()
{
    if (!calendar_.authorized)
        return;
    const uint64_t refresh = ++calendar_.refreshesStarted;
    // The IDs are copied into the task, which therefore never reads calendar_ while the main
    // thread may be changing it.
    background_->start("Refreshing calendar events", [this, observer = calendar_.observer, ids = calendar_.enabledIDs, refresh] {
        auto events = fetchEvents(*observer, ids);
        callOnMainThread(this, [this, refresh, &events] { listCalendarEvents(refresh, std::move(events)); });
    });
}

// If refresh 4 has been listed and refresh 3 arrives afterwards, 3 is dropped and the newer list
// stays.
void AppState::listCalendarEvents(uint64_t refresh, std::vector<CalendarEvent> events)
{
    // A refresh that finishes after a later one would list stale events.
    if (refresh < calendar_.refreshListed)
        return;
    calendar_.refreshListed = refresh;
    // Forgets popups of events that have left the list, so the set cannot grow without end. An
    // event that returns later can be announced again. This reads `events`, so it has to precede
    // the move below.
    std::erase_if(shownPopupEventIDs, [&events](const std::string& id) {
        return std::none_of(events.begin(), events.end(), [&id](const CalendarEvent& event) { return event.id == id; });
    });
    setUpcomingEvents(std::move(events));
}

void AppState::startCalendarLoop()
{
    // Replacing the task cancels the old loop and waits for it; its pause
    // and its hops to this thread both end at once on cancellation.
    calendarRefreshTask_ = platform::Task(
        [this, observer = calendar_.observer, clock = environment_->clock] {
            for (;;) {
                // The pause comes first because the callers have just listed events. Restarting
                // the loop therefore also restarts the wait.
                clock->sleepFor(kLoopPause);
                const auto [refresh, ids, authorized] = callOnMainThread(this, [this] {
                    // Without access no number is used up; the 0 is never passed on, since
                    // `events` then stays empty.
                    return std::tuple(calendar_.authorized ? ++calendar_.refreshesStarted : 0, calendar_.enabledIDs,
                        calendar_.authorized);
                });
                // Empty means that nothing was queried and the old list stays. An empty vector
                // means that the query brought no events, and it clears the list.
                std::optional<std::vector<CalendarEvent>> events;
                if (authorized)
                    events = fetchEvents(*observer, ids);
                // New events are listed before the checks so that these see them. The checks run
                // on the existing list when there was no query. Auto-record comes before the
                // popup, whose check gives up while a recording runs.
                callOnMainThread(this, [this, refresh = refresh, &events] {
                    if (events)
                        listCalendarEvents(refresh, std::move(*events));
                    checkAutoRecord();
                    checkPreMeetingBrief();
                    checkMeetingPopup();
                    emit calendarPassFinished();
                });
            }
        },
        "Calendar loop");
}

// ---- The checks of a pass ------------------------------------------------------------------

void AppState::checkAutoRecord()
{
    // A running recording leaves the mark in place, so a later pass can still act on it.
    if (!calendar_.autoRecordEventID || recording_->isRecording())
        return;
    const auto marked = std::find_if(calendar_.upcomingEvents.begin(), calendar_.upcomingEvents.end(),
        [this](const CalendarEvent& event) { return event.id == *calendar_.autoRecordEventID; });
    if (marked == calendar_.upcomingEvents.end())
        return;
    // For a marked meeting at 10:00-10:30: at 9:59:20 it starts in 40 seconds, so the pass waits;
    // at 10:00:20 it records; at 10:12 it has not ended, so it records late; at 10:31 it is over
    // and nothing starts.
    const double startsIn = secondsBetween(environment_->clock->wallNow(), marked->startDate);
    const double endsIn = secondsBetween(environment_->clock->wallNow(), marked->endDate);
    // Passes are a minute apart, so one that misses the minute around the
    // start still catches a meeting that runs.
    if (startsIn > kAutoRecordLead || (endsIn <= 0 && std::abs(startsIn) >= kAutoRecordLead))
        return;
    const CalendarEvent event = *marked;
    // Cleared before recording starts, so one mark starts one recording. The copy above keeps the
    // event usable whatever happens to the list meanwhile.
    setAutoRecordEventID(std::nullopt);
    recording_->startRecording(event);
}

// Only one event is marked at a time: choosing another moves the mark, choosing the same one again
// removes it.
void AppState::toggleAutoRecord(const QString& eventID)
{
    if (eventID.isEmpty())
        return;
    const std::string id = eventID.toStdString();
    setAutoRecordEventID(calendar_.autoRecordEventID == id ? std::nullopt : std::optional(id));
}

// Shows at most one popup per pass. If two meetings start at 10:00, the second is left for the
// next pass, provided that still falls within the tolerance.
void AppState::checkMeetingPopup()
{
    if (recording_->isRecording())
        return;
    const auto now = environment_->clock->wallNow();
    const auto due = std::find_if(calendar_.upcomingEvents.begin(), calendar_.upcomingEvents.end(), [this, now](const CalendarEvent& event) {
        return !event.isAllDay && std::abs(secondsBetween(now, event.startDate)) < kPopupTolerance
            && !shownPopupEventIDs.contains(event.id);
    });
    if (due == calendar_.upcomingEvents.end())
        return;
    // Two passes can fall inside the window, say 40 seconds before the start and 20 after; this
    // entry keeps the second from showing the popup again.
    shownPopupEventIDs.insert(due->id);
    showMeetingPopup(*due);
}

// Only the first timed event starting within two minutes is considered. With meetings at 10:00 and
// 10:01, the second gets its turn once the first has begun.
void AppState::checkPreMeetingBrief()
{
    const auto now = environment_->clock->wallNow();
    const auto due = std::find_if(calendar_.upcomingEvents.begin(), calendar_.upcomingEvents.end(), [now](const CalendarEvent& event) {
        const double startsIn = secondsBetween(now, event.startDate);
        return !event.isAllDay && startsIn >= 0 && startsIn <= kBriefLead;
    });
    if (due == calendar_.upcomingEvents.end() || calendar_.briefGeneratedForEventID == due->id)
        return;
    generatePreMeetingBrief(*due);
}

void AppState::showMeetingPopup(const CalendarEvent& event)
{
    if (!calendar_.meetingPopupPanel) {
        calendar_.meetingPopupPanel = new MeetingPopupPanel(environment_->clock, this);
        emit meetingPopupPanelChanged();
    }
    // The callbacks may run long after this call. The QPointer turns null if the state is
    // destroyed first, and the event is captured by copy because the list may be replaced while
    // the popup is open.
    QPointer<AppState> self(this);
    calendar_.meetingPopupPanel->show(
        event,
        [self, event] {
            if (self)
                self->recording().startRecording(event);
        },
        [self, event] {
            if (self)
                self->openMeetingLink(event);
        },
        [] {});
}

MenuBarModel* AppState::menuBar()
{
    if (!calendar_.menuBar)
        calendar_.menuBar = new MenuBarModel(*this, environment_->clock, this);
    return calendar_.menuBar;
}

void AppState::openMeetingLink(const CalendarEvent& event)
{
    if (!event.meetingURL)
        return;
    const std::string url = *event.meetingURL;
    // The task holds its own copies of the opener and the link, so it needs neither the event nor
    // this object while it runs.
    background_->start("Opening a meeting link", [opener = environment_->urlOpener, url] {
        if (!opener->open(url))
            logger().info("No application took the meeting link");
    });
}

} // namespace vondrel
