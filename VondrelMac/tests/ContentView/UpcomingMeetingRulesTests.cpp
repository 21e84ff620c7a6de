/*
 * Checks the rules that turn a meeting's start and attendees into what is shown: whether it starts
 * soon, how its clock time reads and which addresses are named. Each test runs a table against
 * fixed dates and times, so the results do not depend on when it is run.
 */
#include "VondrelMac/ContentView/UpcomingMeetingRules.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace vondrel;

namespace {

// Sets the default locale for one test and puts the previous one back.
class ScopedDefaultLocale {
public:
    // The member is built before this body runs, and a default-constructed QLocale takes the
    // default of that moment. The old locale is thus kept before it is replaced.
    explicit ScopedDefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedDefaultLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

} // namespace

TEST(UpcomingMeetingRules, StartingSoonIsFromNowToFiveMinutesAheadBothEndsIncluded)
{
    const QDateTime now(QDate(2026, 3, 5), QTime(9, 30));
    const struct {
        const char* name;
        // Offset from now, negative once the meeting has begun. Whole seconds would be too coarse:
        // 300'001 must be refused, yet it comes to 300 s when cut.
        qint64 startInMs;
        bool soon;
    } cases[] = {
        {"starting now", 0, true},
        {"in a minute", 60'000, true},
        {"exactly 300 s ahead", 300'000, true},
        {"300.001 s ahead", 300'001, false},
        {"301 s ahead", 301'000, false},
        {"began a millisecond ago", -1, false},
        {"running for ten minutes", -600'000, false},
        {"tomorrow", 86'400'000, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpcomingMeetingRules::startsSoon(now.addMSecs(c.startInMs), now), c.soon) << c.name;
    // An invalid time on either side means not soon.
    EXPECT_FALSE(UpcomingMeetingRules::startsSoon(QDateTime(), now)) << "no start";
    EXPECT_FALSE(UpcomingMeetingRules::startsSoon(now, QDateTime())) << "no now";
}

TEST(UpcomingMeetingRules, ClockTimesUseTwelveHoursInEveryLocale)
{
    const struct {
        QLocale locale;
        QTime time;
        // Seconds are dropped, not rounded: 23:59:59 stays at 11:59 PM. Midnight reads as 12, not
        // 0.
        const char* text;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), QTime(9, 5), "9:05 AM"},
        {QLocale(QLocale::English, QLocale::UnitedStates), QTime(0, 0), "12:00 AM"},
        {QLocale(QLocale::English, QLocale::UnitedStates), QTime(12, 30), "12:30 PM"},
        {QLocale(QLocale::English, QLocale::UnitedStates), QTime(23, 59, 59), "11:59 PM"},
        // A 24-hour locale still gets the 12-hour pattern.
        {QLocale(QLocale::German, QLocale::Germany), QTime(17, 45), "5:45 PM"},
    };
    for (const auto& c : cases) {
        // Lives for one pass of the loop, so each case starts from the original default.
        ScopedDefaultLocale scoped(c.locale);
        EXPECT_EQ(UpcomingMeetingRules::clockTime(QDateTime(QDate(2026, 3, 5), c.time)), c.text) << c.locale.name().toStdString();
    }
    EXPECT_EQ(UpcomingMeetingRules::clockTime(QDateTime()), "");
}

TEST(UpcomingMeetingRules, AttendeeLineNamesTheFirstThreeInOrder)
{
    // The list in reverse alphabetical order shows that the addresses are not sorted, and that the
    // fourth and fifth vanish without any mark.
    const struct {
        QStringList emails;
        const char* line;
    } cases[] = {
        {{}, ""},
        {{"ana@example.com"}, "ana@example.com"},
        {{"ana@example.com", "bo@example.com", "cy@example.com"}, "ana@example.com, bo@example.com, cy@example.com"},
        {{"e@x.org", "d@x.org", "c@x.org", "b@x.org", "a@x.org"}, "e@x.org, d@x.org, c@x.org"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpcomingMeetingRules::attendeeLine(c.emails), c.line) << c.emails.join(' ').toStdString();
    EXPECT_EQ(UpcomingMeetingRules::shownMeetings(), 3);
}
