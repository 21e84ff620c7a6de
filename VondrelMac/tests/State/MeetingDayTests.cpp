/*
 * Checks how a meeting's date is put into words relative to a given present moment, and how that
 * text joins the stored clock time. Both moments are passed in, so nothing depends on the day the
 * tests run. They are built as local times because the day borders are local midnights, and the
 * fixture fixes the language so that weekday and month names are predictable.
 */
#include "VondrelMac/Records/MeetingDay.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

namespace vondrel {
namespace {

// A local wall time, whatever the machine's zone.
platform::Date local(int year, int month, int day, int hour, int minute)
{
    // A QDateTime built without a zone is taken as local time, then converted to milliseconds
    // since 1970.
    return platform::dateFromMillisecondsSince1970(double(QDateTime(QDate(year, month, day), QTime(hour, minute)).toMSecsSinceEpoch()));
}

// previous_ is constructed with the fixture, before SetUp() runs, so it holds the default locale
// found there. TearDown() puts it back for the tests that follow.
class MeetingDayTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

// Days are calendar days, not spans of 24 hours: a meeting late yesterday
// is yesterday's at 8 the next morning, and an early one today is today's.
TEST_F(MeetingDayTest, TellsTheDayAgainstToday)
{
    struct Case {
        const char* name;
        platform::Date date;
        platform::Date now;
        const char* day;
    };
    // December 29, 2026 is a Tuesday. The 23rd, six days back, is still told by its weekday; the
    // 22nd, seven days back, would read as Tuesday as well, so it gets a date.
    const Case cases[] = {
        {"earlier today", local(2026, 12, 29, 0, 5), local(2026, 12, 29, 23, 50), "Today"},
        {"later today", local(2026, 12, 29, 23, 50), local(2026, 12, 29, 0, 5), "Today"},
        {"late yesterday", local(2026, 12, 28, 23, 55), local(2026, 12, 29, 8, 0), "Yesterday"},
        {"two days ago", local(2026, 12, 27, 9, 0), local(2026, 12, 29, 8, 0), "Sunday"},
        {"six days ago", local(2026, 12, 23, 9, 0), local(2026, 12, 29, 8, 0), "Wednesday"},
        {"a week ago, the same weekday", local(2026, 12, 22, 9, 0), local(2026, 12, 29, 8, 0), "Dec 22"},
        {"beyond, this year", local(2026, 3, 5, 9, 0), local(2026, 12, 29, 8, 0), "Mar 5"},
        {"yesterday across the new year", local(2026, 12, 31, 23, 30), local(2027, 1, 1, 8, 0), "Yesterday"},
        {"within a week across the new year", local(2026, 12, 30, 10, 0), local(2027, 1, 2, 8, 0), "Wednesday"},
        {"beyond, last year", local(2026, 12, 20, 10, 0), local(2027, 1, 2, 8, 0), "Dec 20, 2026"},
        {"tomorrow", local(2026, 12, 30, 9, 0), local(2026, 12, 29, 8, 0), "Dec 30"},
        {"next year", local(2027, 1, 3, 9, 0), local(2026, 12, 29, 8, 0), "Jan 3, 2027"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MeetingDay::dayText(c.date, c.now), c.day) << c.name;
}

TEST_F(MeetingDayTest, TheTimeShownKeepsTheStoredClockTimeAfterTheDay)
{
    const platform::Date now = local(2026, 12, 29, 8, 0);
    EXPECT_EQ(MeetingDay::whenText("6:34 AM", local(2026, 12, 29, 6, 34), now), "6:34 AM");
    EXPECT_EQ(MeetingDay::whenText("6:34 AM", local(2026, 12, 28, 6, 34), now), "Yesterday, 6:34 AM");
    EXPECT_EQ(MeetingDay::whenText("6:34 AM", local(2026, 12, 21, 6, 34), now), "Dec 21, 6:34 AM");
    // Without a clock time the day stands alone, with no trailing comma.
    EXPECT_EQ(MeetingDay::whenText("", local(2026, 12, 26, 6, 34), now), "Saturday");
    EXPECT_EQ(MeetingDay::dayNumber(local(2026, 12, 29, 0, 0)), MeetingDay::dayNumber(local(2026, 12, 29, 23, 59)));
    // One minute apart but across midnight, the numbers differ by one.
    EXPECT_EQ(MeetingDay::dayNumber(local(2026, 12, 29, 0, 0)), MeetingDay::dayNumber(local(2026, 12, 28, 23, 59)) + 1);
}

} // namespace
} // namespace vondrel
