/*
 * Feeds the same progress values to the percent text and the bar fill, whose handling of
 * out-of-range values differs.
 */
#include "VondrelCore/Design/ProgressText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace vondrel;

TEST(ProgressText, PercentagesAreTruncatedTowardZeroAndFillsClampedToTheTrack)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double progress;
        std::string text;
        double fraction;
    };
    // The text runs on past the track, 150% over a full bar, and saturates at the 64-bit integer
    // limits. Infinities are not treated as large numbers: like NaN they give 0% and an empty bar,
    // where 1e300 gives a full one.
    const std::vector<Case> cases{
        {0, "0%", 0},
        {0.425, "42%", 0.425},
        {0.999, "99%", 0.999},
        {1, "100%", 1},
        // 0.29 * 100 is just under 29 in doubles.
        {0.29, "28%", 0.29},
        // A negative value keeps its sign in the text and draws an empty bar.
        {-0.05, "-5%", 0},
        {-0.001, "0%", 0},
        {1.5, "150%", 1},
        {1e300, "9223372036854775807%", 1},
        {-1e300, "-9223372036854775808%", 0},
        {std::numeric_limits<double>::quiet_NaN(), "0%", 0},
        {infinity, "0%", 0},
        {-infinity, "0%", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProgressText::percentText(c.progress), c.text) << c.progress;
        EXPECT_DOUBLE_EQ(ProgressText::clampedFraction(c.progress), c.fraction) << c.progress;
    }
}
