/*
 * Tests the menu bar from three sides: the static rules that choose an event and format times, the
 * model as it follows the state and a controlled clock, and the placement of the tray panel. The
 * model tests change the calendar, library and recording areas and read the resulting label and
 * panel. The clock moves only when a test advances it, so countdown values are exact. The
 * placement tests need no state and work on plain rectangles.
 */
#include "VondrelMac/tests/State/CalendarTestSupport.h"
#include "VondrelMac/tests/State/MeetingKnowledgeFixture.h"

#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelMac/Tray/MenuBarModel.h"
#include "VondrelMac/Tray/TrayPanelPlacement.h"

using namespace vondrel;
using namespace vondrel::test;

using MenuBar = CalendarStateTest;

TEST_F(MenuBar, WindowsOfThePanelAndTheLabel)
{
    // One moment serves for the whole table; the events' offsets count in seconds from it.
    const auto tick = clock->wallNow();
    struct Case {
        const char* name;
        std::vector<CalendarEvent> events;
        std::optional<std::string> panel;
        std::optional<std::string> label;
        int64_t minutes;
    };
    // The pairs mark the borders. The panel takes an event until 300 s after its start and from
    // less than 7200 s before it; the label begins at 1800 s, inclusive. Minutes round up, so 61 s
    // gives 2 and 60 s gives 1. In the last case the list's order decides: a, at 600 s, wins over
    // b, at 300 s.
    const std::vector<Case> cases{
        {"started 299 s ago", {event("a", -299)}, "a", "a", 0},
        {"started 300 s ago", {event("a", -300)}, std::nullopt, std::nullopt, 0},
        {"in 7199 s", {event("a", 7199)}, "a", std::nullopt, 0},
        {"in 7200 s", {event("a", 7200)}, std::nullopt, std::nullopt, 0},
        {"in 1800 s", {event("a", 1800)}, "a", "a", 30},
        {"in 1801 s", {event("a", 1801)}, "a", std::nullopt, 0},
        {"in 61 s", {event("a", 61)}, "a", "a", 2},
        {"in 60 s", {event("a", 60)}, "a", "a", 1},
        {"all-day skipped", {event("day", -3600, 86400, true), event("b", 600)}, "b", "b", 10},
        {"first of two", {event("a", 600), event("b", 300)}, "a", "a", 10},
    };
    for (const auto& c : cases) {
        const auto panel = MenuBarModel::panelEvent(c.events, tick);
        const auto label = MenuBarModel::labelEvent(c.events, tick);
        // Events are compared by id, with nullopt standing for no event, so a missing event and a
        // wrong one both fail.
        EXPECT_EQ(panel ? std::optional(panel->id) : std::nullopt, c.panel) << c.name;
        EXPECT_EQ(label ? std::optional(label->id) : std::nullopt, c.label) << c.name;
        // Minutes are checked just where the label has an event; the 0 in the other rows is a
        // filler.
        if (label) {
            EXPECT_EQ(MenuBarModel::minutesUntilStart(*label, tick), c.minutes) << c.name;
        }
    }
    // Minutes run on past the hour: 3725 s is 62 times 60 plus 5, shown as 62:05. Seconds are
    // padded to two digits.
    for (const auto& [seconds, text] : std::vector<std::pair<int64_t, std::string>>{{3725, "62:05"}, {59, "0:59"}, {0, "0:00"}})
        EXPECT_EQ(MenuBarModel::elapsedText(seconds), text);
}

TEST_F(MenuBar, LabelAndPanelFollowTheStateAndTheTick)
{
    auto state = makeState();
    MenuBarModel& model = *state->menuBar();
    EXPECT_EQ(model.labelText(), "Vondrel");
    EXPECT_EQ(model.labelKind(), "idle");
    EXPECT_EQ(model.panelSection(), "idle");

    // 255 s is 4.25 minutes, which rounds up to 5m. One step of 15 s later 240 s remain, giving
    // exactly 4m and a bold countdown.
    auto sync = event("sync", 255);
    sync.title = "Weekly sync";
    sync.attendeeNames = {"Ana", "Bo"};
    sync.meetingURL = "https://teams.microsoft.com/l/meetup-join/1";
    state->calendar().setUpcomingEvents({sync});
    EXPECT_EQ(model.labelText(), "5m Weekly sync");
    EXPECT_FALSE(model.countdownBold());
    EXPECT_EQ(model.panelSection(), "meeting");
    EXPECT_EQ(model.meetingAttendees(), "Ana, Bo");
    EXPECT_EQ(model.meetingService(), "Teams");
    EXPECT_TRUE(model.meetingHasLink());

    // The clock moves the label in 15-second steps.
    int changes = 0;
    QObject::connect(&model, &MenuBarModel::changed, [&] { ++changes; });
    // The model's timer must already be asleep on the test clock; otherwise the advance could pass
    // before there is a sleeper to wake.
    ASSERT_TRUE(waitForSleepers(1));
    clock->advance(std::chrono::seconds(15));
    // The change is delivered through the event loop, so the loop has to turn before the new label
    // can be read.
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return changes > 0; }));
    EXPECT_EQ(model.tick(), clock->wallNow());
    EXPECT_EQ(model.labelText(), "4m Weekly sync");
    EXPECT_TRUE(model.countdownBold());

    // A recording wins over the meeting in both.
    const RecordingDisplay running{platform::Uuid::random(), "Budget review", RecordingSource::macSystem, "", "", std::nullopt,
        {}, clock->wallNow()};
    // The recording is in the library but not yet named as the one in progress, so the label shows
    // the elapsed time without a title.
    state->library().setAllRecordings({running});
    state->recording().setIsRecording(true);
    state->recording().setRecordingElapsedSeconds(3725);
    EXPECT_EQ(model.labelKind(), "recording");
    EXPECT_EQ(model.labelText(), "62:05");
    EXPECT_EQ(model.recordingTitle(), "");
    // The title is the recording's in progress, not the selected meeting's.
    state->library().setActiveRecordingID(running.id);
    EXPECT_EQ(model.labelText(), "62:05");
    state->recording().setLiveRecordingID(running.id);
    // With the selection cleared, the title can come from the live recording id alone.
    state->library().setActiveRecordingID(std::nullopt);
    EXPECT_EQ(model.labelText(), "62:05 Budget review");
    EXPECT_EQ(model.recordingTitle(), "Budget review");
    EXPECT_EQ(model.panelSection(), "recording");
}

// The state forwards every change the tray shows to its one signal.
TEST_F(MenuBar, AreaChangesReachTheTray)
{
    auto state = makeState();
    MenuBarModel& model = *state->menuBar();
    int changes = 0;
    QObject::connect(&model, &MenuBarModel::changed, [&] { ++changes; });
    const RecordingDisplay recording{platform::Uuid::random(), "Budget review", RecordingSource::macSystem, "", "", std::nullopt,
        {}, clock->wallNow()};
    // The steps run in this order on one state and add up. The label at the end needs three of
    // them: 12 elapsed seconds, the library entry for the title and the live id that points to it.
    const std::vector<std::pair<const char*, std::function<void()>>> changesSeen{
        {"upcoming events", [&] { state->calendar().setUpcomingEvents({event("sync", 600)}); }},
        {"recording", [&] { state->recording().setIsRecording(true); }},
        {"elapsed", [&] { state->recording().setRecordingElapsedSeconds(12); }},
        {"recordings", [&] { state->library().setAllRecordings({recording}); }},
        {"the recording in progress", [&] { state->recording().setLiveRecordingID(recording.id); }},
    };
    for (const auto& [name, change] : changesSeen) {
        changes = 0;
        change();
        // At least one signal is asked for, not exactly one, since a single change may be
        // forwarded more than once.
        EXPECT_GE(changes, 1) << name;
    }
    EXPECT_EQ(model.labelText(), "0:12 Budget review");
}

TEST_F(MenuBar, ButtonsReachTheStateOperations)
{
    auto opener = std::make_shared<CapturedURLOpener>();
    // Set before the first makeState(), so that the states built below open links through this
    // capturing opener.
    urlOpener = opener;
    auto sync = event("sync", 600);
    sync.title = "Weekly sync";
    sync.meetingURL = "https://zoom.us/j/42";

    // Without a meeting in the panel, start and join have nothing to act on.
    {
        auto state = makeState();
        MenuBarModel& model = *state->menuBar();
        model.startRecording();
        model.joinMeeting();
        // Waiting for background work first makes the empty results meaningful; a link opened late
        // would otherwise go unnoticed.
        ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
        EXPECT_TRUE(state->library().allRecordings().empty());
        EXPECT_TRUE(opener->urlsSoFar().empty());
    }

    // Join opens the shown meeting's link and records nothing.
    {
        auto state = makeState();
        MenuBarModel& model = *state->menuBar();
        state->calendar().setUpcomingEvents({sync});
        model.joinMeeting();
        ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
        EXPECT_EQ(opener->urlsSoFar(), std::vector<std::string>{"https://zoom.us/j/42"});
        EXPECT_TRUE(state->library().allRecordings().empty());
    }

    // Start records the shown meeting; Quick Record starts an untitled recording.
    struct Case {
        const char* name;
        std::vector<CalendarEvent> events;
        void (MenuBarModel::*action)();
        std::string titlePrefix;
    };
    const std::vector<Case> cases{
        {"start recording", {sync}, &MenuBarModel::startRecording, "Weekly sync"},
        {"quick record", {}, &MenuBarModel::quickRecord, "Recording "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A library of its own: the last case's entry was saved as it was listed.
        std::filesystem::remove(libraryFile());
        auto state = makeState();
        MenuBarModel& model = *state->menuBar();
        state->calendar().setUpcomingEvents(c.events);
        (model.*c.action)();
        // The entry is expected right after the call, without waiting: the recording is listed and
        // selected before the button's method returns.
        ASSERT_EQ(state->library().allRecordings().size(), 1u);
        // Comparing the beginning alone leaves open what follows "Recording " in an untitled
        // recording's name.
        EXPECT_TRUE(state->library().allRecordings().front().title.starts_with(c.titlePrefix)) << state->library().allRecordings().front().title;
        EXPECT_EQ(state->library().activeRecordingID(), state->library().allRecordings().front().id);
        // The state ends the start or the recording when it goes.
    }
}

TEST(TrayPanelPlacement, UnderOrAboveTheIconInsideTheFreeArea)
{
    const QSize panel(280, 118);
    const QRect screen(0, 0, 1440, 900);
    struct Case {
        const char* name;
        QRect icon;
        QRect available;
        QPoint corner;
    };
    // The panel is centred on the icon with a 4 px gap, then kept inside the free area. In the
    // first case 1410 - 140 = 1270 would overrun the right edge, so x becomes 1440 - 280 = 1160,
    // and y is 4 + 22 + 4 = 30. At the bottom y is 870 - 4 - 118 = 748; over the dock it is
    // limited to 860 - 118 = 742. An empty icon rectangle gives a corner 16 px from the right and
    // 8 px from the top.
    const std::vector<Case> cases{
        {"a top tray: under the icon, kept off the right edge", {1400, 4, 22, 22}, screen, {1160, 30}},
        {"a bottom tray: above the icon", {700, 870, 22, 22}, screen, {570, 748}},
        {"a bottom tray over a dock's strut", {700, 870, 22, 22}, {0, 0, 1440, 860}, {570, 742}},
        {"a left tray: off the left edge", {2, 400, 22, 22}, screen, {0, 426}},
        {"the bottom right of a second screen", {3300, 1050, 24, 24}, {1440, 0, 1920, 1080}, {3080, 928}},
        {"a tray that does not say where its icon is: the top right", {}, screen, {1144, 8}},
    };
    for (const auto& c : cases) {
        const QPoint corner = trayPanelPosition(c.icon, panel, c.available);
        EXPECT_EQ(corner, c.corner) << c.name;
        // Checks the whole panel and not just its corner, against the free area of the case's own
        // screen.
        EXPECT_TRUE(c.available.contains(QRect(corner, panel))) << c.name;
    }
}
