#include "VondrelCore/Network/OnDeviceBadgeRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vondrel {
namespace {

TEST(OnDeviceBadgeRulesTests, FormattedTime)
{
    struct Case {
        double seconds;
        const char* text;
    };
    const std::vector<Case> cases{
        {0.25, "250 ms"},
        {0.9996, "1000 ms"}, // rounds up, still below one second
        {-0.5, "-500 ms"},
        {1.0, "1.0 seconds"},
        {2.34, "2.3 seconds"},
        {59.96, "60.0 seconds"}, // rounds up, still below a minute
        {60, "1m 0s"},
        {125.7, "2m 5s"},
        {3600, "60m 0s"}, // no hours unit
        {std::nan(""), ""},
        {std::numeric_limits<double>::infinity(), ""},
        {1e19, ""}, // whole seconds beyond 64 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(OnDeviceBadgeRules::formattedTime(c.seconds).toStdString(), c.text) << c.seconds;
}

} // namespace
} // namespace vondrel
