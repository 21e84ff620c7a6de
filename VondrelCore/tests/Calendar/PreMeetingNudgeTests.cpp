#include "VondrelCore/Calendar/PreMeetingNudge.h"
#include "VondrelCore/Calendar/StubCalendarSource.h"

#include "Platform/Concurrency/ManualClock.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace vondrel {
namespace {

using namespace std::chrono;
using TimePoint = CalendarEvent::TimePoint;

const TimePoint pollBase = sys_days{2026y / 3 / 20} + hours(9);
const std::string joinLink = "https://acme.zoom.us/j/1";

CalendarEvent meeting(std::string id, milliseconds fromBase, std::optional<std::string> url = joinLink)
{
    return {id, "Title " + id, pollBase + fromBase, pollBase + fromBase + minutes(30), false, {}, {}, std::move(url)};
}

// The stub's answers, counted, or a failure while `failing` is set.
class CountingSource final : public CalendarEventSource {
public:
    explicit CountingSource(std::shared_ptr<platform::Clock> clock)
        : stub({}, CalendarAuthorization::authorized, true, std::move(clock))
    {
    }
    CalendarAuthorization authorizationStatus() override { return stub.authorizationStatus(); }
    bool requestAccess() override { return stub.requestAccess(); }
    std::vector<CalendarInfo> calendars() override { return stub.calendars(); }
    std::vector<CalendarEvent> events(const CalendarIDs& ids, double within) override
    {
        ++queries;
        if (failing)
            throw std::runtime_error("calendar unavailable");
        return stub.events(ids, within);
    }

    StubCalendarSource stub;
    std::atomic<int> queries = 0;
    std::atomic<bool> failing = false;
};

class PreMeetingNudgeTest : public ::testing::Test {
protected:
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>(pollBase);
    std::shared_ptr<CountingSource> source = std::make_shared<CountingSource>(clock);
    PreMeetingNudge nudge{std::make_shared<CalendarObserver>(source), 600, clock};

    std::optional<std::string> currentID() const
    {
        return nudge.current() ? std::optional(nudge.current()->id) : std::nullopt;
    }
};

TEST_F(PreMeetingNudgeTest, OneAnnouncementPerPollWithinExactBounds)
{
    source->stub.stubEvents = {meeting("noLink", seconds(1), std::nullopt), meeting("atNow", seconds(0)),
                               meeting("atEnd", seconds(600)), meeting("beyond", milliseconds(600001))};
    struct Step {
        const char* name;
        std::optional<std::string> id;
        int64_t seconds;
    };
    for (const Step& step : std::vector<Step>{{"starts at the poll", "atNow", 0},
                                              {"starts at the window's end", "atEnd", 600},
                                              {"nothing new keeps the last", "atEnd", 600}}) {
        nudge.poll(pollBase);
        EXPECT_EQ(currentID(), step.id) << step.name;
        EXPECT_EQ(nudge.current()->secondsUntilStart, step.seconds) << step.name;
    }
    EXPECT_EQ(nudge.current()->event, source->stub.stubEvents[2]);
    EXPECT_EQ(nudge.current()->title, "Title atEnd");

    // Truncated toward zero, never negative.
    source->stub.stubEvents = {meeting("soon", milliseconds(90900))};
    nudge.poll(pollBase + milliseconds(200));
    EXPECT_EQ(nudge.current()->secondsUntilStart, 90);
}

TEST_F(PreMeetingNudgeTest, DismissKeepsFiredUntilReset)
{
    source->stub.stubEvents = {meeting("a", minutes(5))};
    nudge.poll(pollBase);
    ASSERT_EQ(currentID(), "a");
    nudge.dismiss();
    EXPECT_EQ(currentID(), std::nullopt);
    nudge.poll(pollBase);
    EXPECT_EQ(currentID(), std::nullopt) << "a dismissed meeting is not announced again";
    nudge.resetFired();
    EXPECT_EQ(currentID(), std::nullopt) << "resetting announces nothing by itself";
    nudge.poll(pollBase);
    EXPECT_EQ(currentID(), "a");

    source->failing = true;
    nudge.dismiss();
    nudge.resetFired();
    nudge.poll(pollBase);
    EXPECT_EQ(currentID(), std::nullopt) << "a failed query skips the poll";
}

TEST_F(PreMeetingNudgeTest, StartingTwiceLeavesOneLoop)
{
    int argc = 1;
    char name[] = "tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);

    for (const double bad : {-1.0, std::numeric_limits<double>::infinity(), std::nan(""), 1e12})
        EXPECT_THROW(nudge.start(bad), std::invalid_argument) << bad;
    EXPECT_FALSE(nudge.isRunning());
    nudge.stop();

    source->stub.stubEvents = {meeting("a", minutes(5)), meeting("b", minutes(6))};
    nudge.start(60);
    nudge.start(60);
    ASSERT_TRUE(clock->waitForSleepers(1));
    EXPECT_EQ(clock->sleepers(), 1);
    EXPECT_EQ(source->queries, 2);
    QCoreApplication::processEvents();
    // The replaced loop polled once before it ended: two polls, two announcements.
    EXPECT_EQ(currentID(), "b");
    nudge.dismiss();
    source->stub.stubEvents.push_back(meeting("c", minutes(7)));

    clock->advance(seconds(60));
    const auto deadline = steady_clock::now() + seconds(5);
    while (source->queries < 3 && steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(5));
    ASSERT_TRUE(clock->waitForSleepers(1));
    EXPECT_EQ(source->queries, 3) << "one loop polls once per interval";
    QCoreApplication::processEvents();
    EXPECT_EQ(currentID(), "c");

    nudge.stop();
    EXPECT_FALSE(nudge.isRunning());
    EXPECT_EQ(clock->sleepers(), 0);
}

} // namespace
} // namespace vondrel
