/*
 * Formats one fixed instant under a forced time zone and compares the texts by locale, style and
 * pattern. The texts are made before the zone is put back and compared after it.
 */
#include "Platform/Text/DateText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace platform;

// 2024-03-05 13:27:09 UTC.
TEST(DateText, StylesAndPatternsFollowTheLocaleInTheHostZone)
{
    const char* saved = std::getenv("TZ");
    // Copied because the pointer from getenv may not survive the setenv call.
    const std::string previous = saved ? saved : "";
    setenv("TZ", "America/New_York", 1);
    tzset();
    const Date date = dateFromSecondsSince1970(1709645229);
    struct Case {
        const char* name;
        std::string text;
        const char* expected;
    };
    // 13:27 UTC is 8:27 in New York, five hours behind in early March.
    const std::vector<Case> cases{
        {"medium, US", formatDate(date, DateStyle::medium, "en_US"), "Mar 5, 2024"},
        {"full, US", formatDate(date, DateStyle::full, "en_US"), "March 5, 2024"},
        {"full, German", formatDate(date, DateStyle::full, "de_DE"), "5. März 2024"},
        {"clock, US", formatDate(date, "h:mm a", "en_US"), "8:27\u202fAM"},
    };
    if (saved)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    for (const auto& c : cases) {
        // ICU versions differ in the space before AM: narrow no-break or plain.
        std::string text = c.text;
        // One plain space byte gives way to the three bytes of U+202F.
        if (const auto at = text.find(" AM"); at != std::string::npos)
            text.replace(at, 1, "\u202f");
        EXPECT_EQ(text, c.expected) << c.name;
    }
}
