#include "VondrelCore/Calendar/CalendarObserver.h"
#include "VondrelCore/Calendar/StubCalendarSource.h"

#include "Platform/Concurrency/ManualClock.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vondrel {
namespace {

using namespace std::chrono;
using TimePoint = CalendarEvent::TimePoint;

const TimePoint base = sys_days{2026y / 3 / 20} + hours(9);

CalendarEvent makeEvent(std::string id, TimePoint start, std::optional<std::string> link,
                        milliseconds length = minutes(30))
{
    return {std::move(id), "Meeting " + id, start, start + length, false, {}, {}, std::move(link)};
}

TEST(CalendarEventTest, DurationAndStartWindow)
{
    struct Case {
        milliseconds length;
        int64_t minutes;
    };
    for (const Case& c : std::vector<Case>{{seconds(59), 0}, {seconds(60), 1}, {seconds(89), 1}, {seconds(-90), -1},
                                           {seconds(-59), 0}, {hours(2), 120}}) {
        EXPECT_EQ(makeEvent("e", base, std::nullopt, c.length).durationMinutes(), c.minutes) << c.length.count();
    }
    const CalendarEvent event = makeEvent("e", base, std::nullopt);
    EXPECT_TRUE(event.startsWithin(0, base));
    EXPECT_TRUE(event.startsWithin(600, base - seconds(600)));
    EXPECT_FALSE(event.startsWithin(600, base - milliseconds(600001)));
    EXPECT_FALSE(event.startsWithin(600, base + milliseconds(1)));
    EXPECT_FALSE(event.hasMeetingLink());
    EXPECT_TRUE(makeEvent("e", base, "https://x.zoom.us/j/1").hasMeetingLink());
}

TEST(CalendarAuthorizationTest, RawValuesAreExact)
{
    for (const CalendarAuthorization value : platform::allCases<CalendarAuthorization>)
        EXPECT_EQ(platform::fromRawValue<CalendarAuthorization>(rawValue(value)), value);
    EXPECT_EQ(platform::fromRawValue<CalendarAuthorization>("unknown"), CalendarAuthorization::unknown);
    EXPECT_EQ(platform::fromRawValue<CalendarAuthorization>("Authorized"), std::nullopt);
    EXPECT_EQ(platform::fromRawValue<CalendarAuthorization>(""), std::nullopt);
}

class CalendarObserverTest : public ::testing::Test {
protected:
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>(base);
    std::shared_ptr<StubCalendarSource> stub =
        std::make_shared<StubCalendarSource>(std::vector<CalendarEvent>{}, CalendarAuthorization::authorized, true, clock);
    CalendarObserver observer{stub};

    static std::vector<std::string> ids(const std::vector<CalendarEvent>& events)
    {
        std::vector<std::string> result;
        for (const CalendarEvent& event : events)
            result.push_back(event.id);
        return result;
    }
};

TEST_F(CalendarObserverTest, UpcomingMeetingsKeepLinkedEventsWithinInclusiveBounds)
{
    const std::string link = "https://meet.google.com/abc-defg-hij";
    stub->stubEvents = {
        makeEvent("atNow", base, link),
        makeEvent("noLink", base + minutes(1), std::nullopt),
        makeEvent("atWindowEnd", base + minutes(10), link),
        makeEvent("justBefore", base - milliseconds(1), link, hours(1)),
        makeEvent("pastWindow", base + minutes(10) + milliseconds(1), link),
    };
    EXPECT_EQ(ids(observer.upcomingMeetings(base, std::nullopt, 600)), (std::vector<std::string>{"atNow", "atWindowEnd"}));
    // The reference time is applied again after the source's own window.
    EXPECT_EQ(ids(observer.upcomingMeetings(base + minutes(5), std::nullopt, 600)),
              (std::vector<std::string>{"atWindowEnd"}));
}

TEST_F(CalendarObserverTest, StubAnswersFromItsFields)
{
    stub->stubEvents = {makeEvent("late", base + hours(3), std::nullopt), makeEvent("soon", base + minutes(5), std::nullopt),
                        makeEvent("past", base - minutes(1), std::nullopt)};
    EXPECT_TRUE(observer.calendars().empty());
    const std::set<std::string> none;
    EXPECT_EQ(ids(observer.events(none, 4 * 3600)), (std::vector<std::string>{"late", "soon"}));
    EXPECT_EQ(ids(observer.events(std::nullopt, 600)), (std::vector<std::string>{"soon"}));
    clock->advance(minutes(10));
    EXPECT_EQ(ids(observer.events(std::nullopt, 600)), (std::vector<std::string>{}));

    EXPECT_EQ(observer.authorizationStatus(), CalendarAuthorization::authorized);
    stub->auth = CalendarAuthorization::restricted;
    EXPECT_EQ(observer.authorizationStatus(), CalendarAuthorization::restricted);
    EXPECT_TRUE(observer.requestAccess());
    stub->requestResult = false;
    EXPECT_FALSE(observer.requestAccess());
    const auto refusal = std::make_exception_ptr(std::runtime_error("no calendar for you"));
    stub->requestResult = refusal;
    try {
        observer.requestAccess();
        FAIL() << "requestAccess should throw the stored error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "no calendar for you");
    }
}

} // namespace
} // namespace vondrel
