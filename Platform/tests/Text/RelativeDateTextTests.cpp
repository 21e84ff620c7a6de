/*
 * Compares relative wording for offsets from a fixed moment, with the time zone held at UTC while
 * the test runs.
 */
#include "Platform/Text/RelativeDateText.h"

#include "Platform/Testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(RelativeDateText, NamesTheLargestUnitAndNamedDaysInUSEnglish)
{
    const testsupport::ScopedEnvironment zone("TZ", "UTC");
    // 2024-03-05 13:27:09 UTC.
    const Date now = dateFromSecondsSince1970(1709645229);
    // Negative seconds lie in the past.
    const auto at = [&](double seconds) { return relativeDateText(dateFromSecondsSince1970(1709645229 + seconds), now, "en_US"); };
    struct Case {
        const char* name;
        std::string text;
        const char* expected;
    };
    const double hour = 3600, day = 86400;
    // A day and a half back is 01:27 on 4 March, hence "yesterday". Fifteen days hold two whole
    // weeks, and the odd day is dropped.
    const std::vector<Case> cases{
        {"now", at(0), "now"},
        {"one hour", at(-hour), "1 hour ago"},
        {"a day and a half", at(-1.5 * day), "yesterday"},
        {"three days and a bit", at(-3 * day - 5 * hour), "3 days ago"},
        {"tomorrow", at(day), "tomorrow"},
        {"two weeks", at(-15 * day), "2 weeks ago"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected) << c.name;
}
