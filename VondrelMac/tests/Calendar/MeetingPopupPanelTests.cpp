/*
 * Drives the meeting popup without a window or real waiting, and checks the pure rules for its
 * position, service names and time range. A manual clock stands in for the thirty second timer: a
 * test shows a card, waits until the timer sleeps on the clock, moves the clock and turns the
 * event loop so that the timer's result can arrive. Callbacks write the meeting's id into lists,
 * which tell what was called and for which card. The label tests need no panel and work from
 * tables or a single event.
 */
#include "VondrelMac/Calendar/MeetingLabels.h"
#include "VondrelMac/Calendar/MeetingPopupPanel.h"

#include "Platform/Concurrency/ManualClock.h"
#include "Platform/Values/Date.h"
#include "VondrelCore/Testing/TestApplication.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace vondrel;
using namespace std::chrono_literals;

namespace {

class MeetingPopupPanelTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::application<QCoreApplication>(); }

    CalendarEvent meeting(const std::string& id)
    {
        CalendarEvent event;
        event.id = id;
        event.title = "Title " + id;
        event.startDate = clock->wallNow();
        event.endDate = clock->wallNow() + 30min;
        return event;
    }

    void show(const std::string& id)
    {
        // The id is captured by value, so a callback left over from a replaced card would show up
        // under the old id.
        panel.show(meeting(id), [this, id] { records.push_back(id); }, [this, id] { joins.push_back(id); },
            [this, id] { dismissals.push_back(id); });
        // The timer must be asleep on the clock before a test advances it; a step taken earlier
        // would not count towards its thirty seconds.
        ASSERT_TRUE(clock->waitForSleepers(1));
    }

    // Moves the clock and lets a timer that wakes deliver to this thread.
    void advance(std::chrono::seconds step)
    {
        clock->advance(step);
        // The condition is never true, so the loop turns for the full 100 ms. That gives an
        // unwanted dismissal time to show itself.
        testsupport::turnEventLoopUntil([] { return false; }, 100ms);
    }

    // Declared before the panel, whose initialiser uses it: members are built in the order of
    // their declaration.
    std::shared_ptr<platform::ManualClock> clock
        = std::make_shared<platform::ManualClock>(platform::dateFromSecondsSince1970(1709647629));
    MeetingPopupPanel panel{clock};
    std::vector<std::string> records, joins, dismissals;
};

} // namespace

TEST_F(MeetingPopupPanelTest, ASecondShowReplacesTheCardAndRestartsTheThirtySeconds)
{
    int shownChanges = 0;
    QObject::connect(&panel, &MeetingPopupPanel::shownChanged, [&] { ++shownChanges; });
    show("a");
    EXPECT_TRUE(panel.isShown());
    advance(10s);
    show("b");
    EXPECT_EQ(panel.title(), "Title b");
    // The window saw it hidden and shown again, to fade in afresh.
    EXPECT_EQ(shownChanges, 3);
    // 35 seconds after the first show but 25 after the second, so a timer left over from card "a"
    // would have fired by now.
    advance(25s);
    EXPECT_TRUE(panel.isShown());
    EXPECT_TRUE(dismissals.empty());
    // Completes the thirty seconds of card "b". The wait that follows ends as soon as the card is
    // hidden, instead of using up a fixed time.
    clock->advance(5s);
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !panel.isShown(); }));
    EXPECT_EQ(dismissals, std::vector<std::string>{"b"});
    EXPECT_EQ(clock->sleepers(), 0);
}

TEST_F(MeetingPopupPanelTest, ClickDismissesOnceAndTheTimerStaysQuiet)
{
    show("a");
    advance(5s);
    panel.click();
    EXPECT_FALSE(panel.isShown());
    EXPECT_EQ(dismissals, std::vector<std::string>{"a"});
    // Goes well past the thirty seconds, so a timer that outlived the click would add a second
    // dismissal.
    advance(60s);
    EXPECT_EQ(dismissals, std::vector<std::string>{"a"});
    EXPECT_TRUE(records.empty());
}

TEST_F(MeetingPopupPanelTest, RecordDismissesAndJoinDoesNot)
{
    show("a");
    panel.join();
    EXPECT_EQ(joins, std::vector<std::string>{"a"});
    EXPECT_TRUE(panel.isShown());
    // Join left the card up, so the same card can still be used to record.
    panel.record();
    EXPECT_EQ(records, std::vector<std::string>{"a"});
    EXPECT_FALSE(panel.isShown());
    // Recording is not a dismissal by the user.
    EXPECT_TRUE(dismissals.empty());
    advance(60s);
    EXPECT_TRUE(dismissals.empty());
}

// The record button follows what records: its own meeting's recording it
// stops, another meeting's it leaves alone (and stays up).
TEST_F(MeetingPopupPanelTest, TheRecordButtonFollowsWhatRecords)
{
    using Recording = MeetingPopupPanel::Recording;
    struct Case {
        const char* name;
        Recording recording;
        const char* label;
        bool canRecord;
        std::vector<std::string> records;
        int stops;
        bool dismisses;
    };
    const std::vector<Case> cases{
        {"nothing records", Recording::none, "Start Recording", true, {"a"}, 0, true},
        {"its own meeting records", Recording::thisMeeting, "Stop Recording", true, {}, 1, true},
        {"another meeting records", Recording::anotherMeeting, "Recording Another Meeting", false, {}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The panel and the lists are shared by the passes of this loop, so the ids of the pass
        // before have to go.
        records.clear();
        show("a");
        int stops = 0;
        int changes = 0;
        // Connected after the card is shown and cut right after the call, so it counts just the
        // changes made by followRecording. Passing none again makes no change and gives no signal.
        const auto connection = QObject::connect(&panel, &MeetingPopupPanel::recordingChanged, [&] { ++changes; });
        panel.followRecording(c.recording, [&] { ++stops; });
        QObject::disconnect(connection);
        EXPECT_EQ(changes, c.recording != Recording::none ? 1 : 0);
        EXPECT_EQ(panel.recordLabel(), c.label);
        EXPECT_EQ(panel.canRecord(), c.canRecord);
        panel.record();
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(stops, c.stops);
        EXPECT_EQ(panel.isShown(), !c.dismisses);
        // The stop callback refers to this pass's local counter and must be replaced before that
        // goes out of scope. The dismissal is for the third case, whose card is still up.
        panel.followRecording(Recording::none, {});
        panel.dismiss();
    }
}

TEST(MeetingPopupPosition, TopRightOfTheAvailableArea)
{
    // The card keeps 16 pixels from the right edge and 8 from the top: 1920 - 340 - 16 = 1564.
    // With an area that starts at y = 32 the top becomes 32 + 8 = 40. On the left screen x is
    // -1280 + 1280 - 340 - 16 = -356.
    EXPECT_EQ(MeetingPopupPanel::popupPosition(QRect(0, 0, 1920, 1080), QSize(340, 260)), QPoint(1564, 8));
    EXPECT_EQ(MeetingPopupPanel::popupPosition(QRect(0, 32, 1920, 1048), QSize(340, 260)), QPoint(1564, 40));
    // A second screen to the left of the first.
    EXPECT_EQ(MeetingPopupPanel::popupPosition(QRect(-1280, 0, 1280, 1024), QSize(340, 260)), QPoint(-356, 8));
}

TEST(MeetingLabels, ServiceNamesFromTheLinksHost)
{
    using MeetingLabels::TeamsHosts;
    struct Case {
        std::optional<std::string> url;
        std::optional<std::string> popup;
        std::optional<std::string> menu;
    };
    // Hosts match whatever their case, and subdomains such as acme.zoom.us count. A missing link,
    // one without a host and plain text all give no name.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, std::nullopt},
        {"https://acme.zoom.us/j/123", "Zoom", "Zoom"},
        {"https://MEET.GOOGLE.COM/abc-defg-hij", "Google Meet", "Google Meet"},
        {"https://teams.microsoft.com/l/meetup-join/1", "Teams", "Teams"},
        {"https://teams.live.com/meet/1", "Teams", "Teams"},
        // Only the popup calls any host with "teams" in it Teams.
        {"https://myteamsroom.example.com/x", "Teams", std::nullopt},
        {"https://whereby.com/room", std::nullopt, std::nullopt},
        {"mailto:someone@example.com", std::nullopt, std::nullopt},
        {"not a link", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MeetingLabels::serviceName(c.url, TeamsHosts::anyTeams), c.popup) << c.url.value_or("none");
        EXPECT_EQ(MeetingLabels::serviceName(c.url, TeamsHosts::joinLinkHosts), c.menu) << c.url.value_or("none");
    }
}

TEST(MeetingLabels, TimeRangeInTheUsersLocaleAndZone)
{
    // The text is copied at once, because setenv may invalidate the pointer that getenv returned.
    // Afterwards the pointer only tells whether the variable was set at all.
    const char* saved = std::getenv("TZ");
    const std::string previous = saved ? saved : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // The base value is a midnight in UTC, a multiple of 86400, so eight days and eight hours
    // later it is 08:00 UTC.
    CalendarEvent event;
    // 09:00 to 10:30 in Berlin (UTC+1 in January).
    event.startDate = platform::dateFromSecondsSince1970(1704067200 + 8 * 86400 + 8 * 3600);
    event.endDate = event.startDate + 90min;
    std::string text = MeetingLabels::timeRangeText(event);
    // The zone is put back before the expectations; the text was already made under the Berlin
    // zone.
    saved ? setenv("TZ", previous.c_str(), 1) : unsetenv("TZ");
    tzset();
    // The clock pattern keeps its hour, minutes and day period in any locale.
    EXPECT_NE(text.find("9:00"), std::string::npos) << text;
    EXPECT_NE(text.find(" \u2013 "), std::string::npos) << text;
    EXPECT_NE(text.find("10:30"), std::string::npos) << text;
}
