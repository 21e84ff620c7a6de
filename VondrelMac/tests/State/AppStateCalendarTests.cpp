#include "VondrelMac/tests/State/CalendarTestSupport.h"

#include "VondrelMac/Calendar/MeetingPopupPanel.h"

using namespace vondrel;
using namespace vondrel::test;

using AppStateCalendar = CalendarStateTest;

TEST_F(AppStateCalendar, CurrentEventIsTheFirstListedWithinFiveMinutesOrRunning)
{
    auto state = makeState();
    struct Case {
        const char* name;
        std::vector<CalendarEvent> events;
        std::optional<std::string> expected;
    };
    // Listed as a refresh lists them: by start. An all-day event starts at
    // midnight, 10 hours before the test clock's now in these cases.
    const std::vector<Case> cases{
        {"nothing listed", {}, std::nullopt},
        {"starts in 299 s", {event("soon", 299)}, "soon"},
        {"starts in 300 s", {event("later", 300)}, std::nullopt},
        {"started 299 s ago, zero length", {event("just", -299, 0)}, "just"},
        {"ended 300 s ago after starting 400 s ago", {event("over", -400, 100)}, std::nullopt},
        {"in progress for an hour", {event("long", -3600, 7200)}, "long"},
        {"ends exactly now", {event("edge", -3600, 3600)}, "edge"},
        {"timed only, the later one qualifying", {event("past", -7200, 600), event("sync", 120)}, "sync"},
        {"all-day only", {event("vacation", -36000, 86400, true)}, "vacation"},
        {"all-day of tomorrow", {event("tomorrow", 50400, 86400, true)}, std::nullopt},
        {"all-day spanning now before a timed meeting",
            {event("vacation", -36000, 86400, true), event("sync", 120)}, "vacation"},
        {"a timed meeting before an all-day one of tomorrow",
            {event("sync", 120), event("tomorrow", 50400, 86400, true)}, "sync"},
        {"overlapping timed: the one running comes first", {event("a", -600, 1800), event("b", 60)}, "a"},
        {"overlapping timed: both about to start", {event("a", -60), event("b", 60)}, "a"},
    };
    for (const auto& c : cases) {
        state->calendar().setUpcomingEvents(c.events);
        const auto current = state->calendar().currentCalendarEvent(clock->wallNow());
        EXPECT_EQ(current ? std::optional(current->id) : std::nullopt, c.expected) << c.name;
    }
}

TEST_F(AppStateCalendar, StartUpFollowsThePermission)
{
    struct Case {
        CalendarAuthorization status;
        bool authorized;
        std::optional<CalendarBannerPhase> banner;
    };
    const std::vector<Case> cases{
        {CalendarAuthorization::denied, false, std::nullopt},
        {CalendarAuthorization::restricted, false, std::nullopt},
        {CalendarAuthorization::unknown, false, std::nullopt},
        {CalendarAuthorization::notDetermined, false, CalendarBannerPhase::ask},
        {CalendarAuthorization::authorized, true, std::nullopt},
    };
    source->calendarList = {{"work", "Work", "#FF0000"}};
    source->set({event("sync", 600)});
    for (const auto& c : cases) {
        const std::string name(rawValue(c.status));
        source->status = c.status;
        auto state = makeState();
        launch(*state);
        EXPECT_EQ(state->calendar().calendarAuthorized(), c.authorized) << name;
        EXPECT_EQ(state->calendar().calendarBannerPhase(), c.banner) << name;
        EXPECT_EQ(state->calendar().isCalendarLoopRunning(), c.authorized) << name;
        EXPECT_EQ(ids(state->calendar().upcomingEvents()), c.authorized ? std::vector<std::string>{"sync"} : std::vector<std::string>{})
            << name;
        EXPECT_EQ(state->calendar().availableCalendars().size(), c.authorized ? 1u : 0u) << name;
        // No stored choice: the query covers every calendar.
        EXPECT_FALSE(state->calendar().enabledCalendarIDs()) << name;
        EXPECT_FALSE(settings->contains("Vondrel.enabledCalendarIDs")) << name;
    }
    EXPECT_EQ(source->queries(), 1u);
    EXPECT_EQ(source->queriedIDs.front(), std::nullopt);
    EXPECT_EQ(source->windows.front(), 43200);
}

TEST_F(AppStateCalendar, StoredSelectionRestrictsTheQuery)
{
    settings->setStringArray("Vondrel.enabledCalendarIDs", {"home"});
    auto state = makeState();
    launch(*state);
    ASSERT_EQ(source->queries(), 1u);
    EXPECT_EQ(source->queriedIDs.front(), std::set<std::string>{"home"});
    EXPECT_EQ(state->calendar().enabledCalendarIDs(), std::set<std::string>{"home"});
}

TEST_F(AppStateCalendar, GrantPicksEveryCalendarAndWaitsForTheConfirmation)
{
    source->status = CalendarAuthorization::notDetermined;
    source->calendarList = {{"home", "Home", "#888888"}, {"work", "Work", "#FF0000"}};
    source->set({event("work/sync", 600)});
    auto state = makeState();
    launch(*state);
    ASSERT_EQ(state->calendar().calendarBannerPhase(), CalendarBannerPhase::ask);

    state->calendar().requestCalendarAccess();
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
    EXPECT_TRUE(state->calendar().calendarAuthorized());
    EXPECT_EQ(state->calendar().calendarBannerPhase(), CalendarBannerPhase::pick);
    const std::set<std::string> all{"home", "work"};
    EXPECT_EQ(state->calendar().enabledCalendarIDs(), all);
    auto stored = settings->stringArray("Vondrel.enabledCalendarIDs");
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::set<std::string>(stored->begin(), stored->end()), all);
    EXPECT_EQ(source->queries(), 0u);
    EXPECT_TRUE(state->calendar().upcomingEvents().empty());
    EXPECT_FALSE(state->calendar().isCalendarLoopRunning());

    state->calendar().finishCalendarSelection();
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
    EXPECT_EQ(state->calendar().calendarBannerPhase(), std::nullopt);
    EXPECT_EQ(ids(state->calendar().upcomingEvents()), std::vector<std::string>{"work/sync"});
    EXPECT_EQ(source->queriedIDs.back(), all);
    EXPECT_TRUE(state->calendar().isCalendarLoopRunning());
}

TEST_F(AppStateCalendar, RefusedOrFailedRequestClosesTheBanner)
{
    for (const bool fails : {false, true}) {
        source->status = CalendarAuthorization::notDetermined;
        source->grant = false;
        source->requestFails = fails;
        auto state = makeState();
        launch(*state);
        state->calendar().requestCalendarAccess();
        ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
        EXPECT_FALSE(state->calendar().calendarAuthorized()) << fails;
        EXPECT_EQ(state->calendar().calendarBannerPhase(), std::nullopt) << fails;
        EXPECT_FALSE(state->calendar().enabledCalendarIDs()) << fails;
        // Without access the refresh does nothing.
        state->calendar().refreshCalendarEvents();
        ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
        EXPECT_EQ(source->queries(), 0u) << fails;
    }
}

TEST_F(AppStateCalendar, TogglesStoreTheSelectionAndRefresh)
{
    source->calendarList = {{"home", "Home", "#888888"}, {"team", "Team", "#888888"}, {"work", "Work", "#FF0000"}};
    source->set({event("work/sync", 600)});
    auto state = makeState();
    launch(*state);
    EXPECT_EQ(state->calendar().upcomingEvents().size(), 1u);

    const auto toggle = [&](const char* id) {
        state->calendar().toggleCalendar(id);
        EXPECT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
        auto stored = settings->stringArray("Vondrel.enabledCalendarIDs");
        EXPECT_TRUE(stored);
        return stored ? std::set<std::string>(stored->begin(), stored->end()) : std::set<std::string>{};
    };
    // With no choice yet, switching one off keeps all the others.
    EXPECT_EQ(toggle("work"), (std::set<std::string>{"home", "team"}));
    EXPECT_EQ(source->queriedIDs.back(), (std::set<std::string>{"home", "team"}));
    EXPECT_TRUE(state->calendar().upcomingEvents().empty());
    EXPECT_EQ(toggle("work"), (std::set<std::string>{"home", "team", "work"}));
    EXPECT_EQ(state->calendar().upcomingEvents().size(), 1u);
    EXPECT_EQ(toggle("home"), (std::set<std::string>{"team", "work"}));

    state->calendar().setEnabledCalendarIDs(std::set<std::string>{});
    EXPECT_EQ(settings->stringArray("Vondrel.enabledCalendarIDs"), std::vector<std::string>{});
    state->calendar().refreshCalendarEvents();
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
    EXPECT_EQ(source->queriedIDs.back(), std::set<std::string>{});
    EXPECT_TRUE(state->calendar().upcomingEvents().empty());
}

TEST_F(AppStateCalendar, LaterRefreshWinsAndPopupMemoryFollowsTheList)
{
    source->set({event("b", 900), event("a", 600), event("c", 900)});
    auto state = makeState();
    launch(*state);
    // Sorted by start; equal starts keep the source's order.
    EXPECT_EQ(ids(state->calendar().upcomingEvents()), (std::vector<std::string>{"a", "b", "c"}));
    state->calendar().setShownPopupEventIDs({"a", "b", "gone"});

    // The first refresh answers late with the old list.
    source->heldQuery = 2;
    state->calendar().refreshCalendarEvents();
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return source->queries() == 2; }));
    source->set({event("b", 900)});
    state->calendar().refreshCalendarEvents();
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return state->calendar().upcomingEvents().size() == 1; }));
    source->setGate(true);
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
    EXPECT_EQ(ids(state->calendar().upcomingEvents()), std::vector<std::string>{"b"});
    EXPECT_EQ(state->calendar().shownPopupEventIDs(), std::set<std::string>{"b"});

    // A failed query lists nothing and forgets every popup.
    source->queryFails = true;
    state->calendar().refreshCalendarEvents();
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
    EXPECT_TRUE(state->calendar().upcomingEvents().empty());
    EXPECT_TRUE(state->calendar().shownPopupEventIDs().empty());
}

TEST_F(AppStateCalendar, LoopRefreshesEveryMinuteOnTheClock)
{
    auto state = makeState();
    launch(*state);
    ASSERT_TRUE(state->calendar().isCalendarLoopRunning());
    EXPECT_EQ(source->queries(), 1u);

    // Nothing happens before the minute is up.
    ASSERT_TRUE(waitForSleepers(1));
    clock->advance(std::chrono::seconds(59));
    source->set({event("sync", 600)});
    EXPECT_TRUE(waitForSleepers(1));
    EXPECT_EQ(source->queries(), 1u);

    pass(*state, std::chrono::seconds(1));
    EXPECT_EQ(source->queries(), 2u);
    EXPECT_EQ(ids(state->calendar().upcomingEvents()), std::vector<std::string>{"sync"});

    // A new start replaces the loop: one sleeper, and passes go on.
    state->calendar().startCalendarLoop();
    ASSERT_TRUE(waitForSleepers(1));
    EXPECT_EQ(clock->sleepers(), 1);
    pass(*state);
    EXPECT_EQ(source->queries(), 3u);
}

TEST_F(AppStateCalendar, AutoRecordButtonMarksOneEventAtATime)
{
    struct Case {
        const char* name;
        std::optional<std::string> before;
        QString toggled;
        std::optional<std::string> after;
    };
    const std::vector<Case> cases{
        {"marks an event", std::nullopt, "work/a", "work/a"},
        {"clears its own mark", "work/a", "work/a", std::nullopt},
        {"replaces another mark", "work/a", "work/b", "work/b"},
        {"an empty id names no event", "work/a", "", "work/a"},
    };
    auto state = makeState();
    for (const Case& c : cases) {
        state->calendar().setAutoRecordEventID(c.before);
        int changes = 0;
        const auto connection = QObject::connect(&state->calendar(), &CalendarArea::autoRecordEventIDChanged, [&] { ++changes; });
        QMetaObject::invokeMethod(&state->calendar(), "toggleAutoRecord", Q_ARG(QString, c.toggled));
        QObject::disconnect(connection);
        EXPECT_EQ(state->calendar().autoRecordEventID(), c.after) << c.name;
        EXPECT_EQ(changes, c.before == c.after ? 0 : 1) << c.name;
    }
}

TEST_F(AppStateCalendar, MarkedMeetingStartsOnAPassLessThanThirtySecondsAheadAndPopsUpOnce)
{
    source->set({event("work/m", 140), event("home/day", -3600, 86400, true)});
    auto state = makeState();
    launch(*state);
    state->calendar().setAutoRecordEventID("work/m");

    // 80 s ahead: left for a later pass.
    pass(*state, std::chrono::seconds(60), false);
    EXPECT_EQ(state->calendar().autoRecordEventID(), "work/m");
    EXPECT_EQ(state->calendar().meetingPopupPanel(), nullptr);

    // 20 s ahead while recording: neither a start nor a popup, and the mark stays.
    state->recording().setIsRecording(true);
    pass(*state, std::chrono::seconds(60), false);
    EXPECT_EQ(state->calendar().autoRecordEventID(), "work/m");
    EXPECT_TRUE(state->calendar().shownPopupEventIDs().empty());
    state->recording().setIsRecording(false);

    // 40 s after the start: the running meeting starts (the mark goes) and
    // pops up; the all-day event never does.
    pass(*state, std::chrono::seconds(60), false);
    EXPECT_EQ(state->calendar().autoRecordEventID(), std::nullopt);
    ASSERT_NE(state->calendar().meetingPopupPanel(), nullptr);
    EXPECT_EQ(state->calendar().shownPopupEventIDs(), std::set<std::string>{"work/m"});
    ASSERT_TRUE(state->calendar().meetingPopupPanel()->event());
    EXPECT_EQ(state->calendar().meetingPopupPanel()->event()->id, "work/m");
}

// A pass starts the marked meeting less than 30 s before its start, or
// later while it runs; a pass 30 s ahead or more leaves it for the next.
TEST_F(AppStateCalendar, AMarkedMeetingStartsLessThanThirtySecondsBeforeItsStartOrLater)
{
    const std::vector<std::pair<double, bool>> cases{
        {45, false}, {30, false}, {29.5, true}, {25, true}, {0, true}, {-25, true}, {-600, true}};
    for (const auto& [startsIn, starts] : cases) {
        source->set({event("work/m", startsIn)});
        auto state = makeState();
        launch(*state);
        state->calendar().setAutoRecordEventID("work/m");
        state->calendar().checkAutoRecord();
        EXPECT_EQ(state->calendar().autoRecordEventID().has_value(), !starts) << startsIn << " s ahead";
        state->waitForBackgroundWork(std::chrono::seconds(20));
    }
}

TEST_F(AppStateCalendar, MarkStartsAMeetingAlreadyRunningButNotOneThatEnded)
{
    source->set({event("work/late", -200, 1800), event("work/over", -900, 600)});
    for (const auto& [mark, starts] : std::vector<std::pair<std::string, bool>>{{"work/late", true}, {"work/over", false}}) {
        auto state = makeState();
        launch(*state);
        state->recording().setIsRecording(true);
        state->calendar().setAutoRecordEventID(mark);
        state->calendar().checkAutoRecord();
        EXPECT_EQ(state->calendar().autoRecordEventID(), mark) << "nothing while recording";
        state->recording().setIsRecording(false);
        state->calendar().checkAutoRecord();
        EXPECT_EQ(state->calendar().autoRecordEventID().has_value(), !starts) << mark;
        state->waitForBackgroundWork(std::chrono::seconds(20));
    }
}

TEST_F(AppStateCalendar, TheAutoRecordSettingStartsATimedMeetingOncePerRun)
{
    struct Case {
        const char* name;
        bool setting;
        std::vector<CalendarEvent> events;
        std::set<std::string> started;
    };
    const std::vector<Case> cases{
        {"on: the earliest timed meeting in the window", true,
            {event("work/over", -900, 600), event("work/m", -100), event("work/later", 600)}, {"work/m"}},
        {"on: an all-day event never", true, {event("home/day", -3600, 86400, true)}, {}},
        {"off: nothing without a mark", false, {event("work/m", -100)}, {}},
    };
    for (const auto& c : cases) {
        source->set(c.events);
        auto state = makeState();
        state->settings().setAutoRecordMeetings(c.setting);
        // Every start adds a library entry titled after its meeting, whether
        // or not the capture then runs.
        std::map<std::string, std::set<std::string>> entries;
        QObject::connect(&state->library(), &LibraryArea::allRecordingsChanged, [&] {
            for (const auto& recording : state->library().allRecordings())
                entries[recording.title].insert(recording.id.toString());
        });
        launch(*state);
        const auto settled = [&] { return !state->recording().isStartingOrStopping(); };
        pass(*state, std::chrono::seconds(60), false);
        ASSERT_TRUE(testsupport::turnEventLoopUntil(settled)) << c.name;
        // The user stops it mid-meeting: the next passes leave it stopped.
        if (state->recording().isRecording()) {
            state->recording().stopRecording();
            ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return settled() && !state->recording().isRecording(); }));
        }
        for (int i = 0; i < 2; ++i) {
            pass(*state, std::chrono::seconds(60), false);
            ASSERT_TRUE(testsupport::turnEventLoopUntil(settled)) << c.name;
        }
        std::set<std::string> started;
        for (const auto& [title, ids] : entries) {
            EXPECT_EQ(ids.size(), 1u) << c.name << ": " << title << " started once";
            started.insert(title);
        }
        EXPECT_EQ(started, c.started) << c.name;
        EXPECT_EQ(state->calendar().autoRecordEventID(), std::nullopt) << c.name;
    }
}
