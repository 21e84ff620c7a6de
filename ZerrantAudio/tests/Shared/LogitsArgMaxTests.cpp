/*
 * Two tables of edge cases check a search for the first largest score, under two rules for NaN,
 * and a test of whether a double can be truncated to int64_t. The rows are independent, and a
 * failure names its row or value.
 */
#include "ZerrantAudio/Shared/Int64Range.h"
#include "ZerrantAudio/Shared/LogitsArgMax.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zerrant {
namespace {

TEST(LogitsArgMax, TheFirstMaximumWinsAndEachNaNRuleKeepsItsOwnAnswer)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        std::vector<float> scores;
        // The two answers differ in one row: in {nan, 1, 2} the leading NaN keeps its place under
        // compared, since no comparison with NaN is true, while lowest lets 2 win at index 2.
        int64_t compared;
        int64_t lowest;
    } cases[] = {
        {"no scores", {}, 0, 0},
        {"one score", {-3}, 0, 0},
        {"largest in the middle", {1, 5, 2}, 1, 1},
        {"largest last", {1, 2, 7}, 2, 2},
        {"ties keep the first", {1, 4, 4, 0, 4}, 1, 1},
        {"all negative", {-5, -1, -3}, 1, 1},
        {"infinities", {-inf, inf, 3}, 1, 1},
        {"NaN later never wins", {1, nan, 0.5f}, 0, 0},
        {"NaN first stays only when compared", {nan, 1, 2}, 0, 2},
        {"NaN first against minus infinity", {nan, -inf}, 0, 0},
        {"all NaN", {nan, nan}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(firstArgMax(c.scores, ArgMaxNaN::compared), c.compared);
        EXPECT_EQ(firstArgMax(c.scores, ArgMaxNaN::lowest), c.lowest);
    }
}

TEST(Int64Range, OnlyValuesWhoseTruncationIsAnInt64Fit)
{
    // 2^63 is exact as a double and one above the largest int64_t, so -2^63 fits and 2^63 does
    // not; nextafter probes the doubles beside them, 2^63 - 1024 and -2^63 - 2048.
    const double twoTo63 = std::ldexp(1.0, 63);
    const struct {
        double value;
        bool fits;
    } cases[] = {
        {0, true},
        {-0.5, true},
        {-twoTo63, true},
        {std::nextafter(twoTo63, 0.0), true},
        {twoTo63, false},
        {std::nextafter(-twoTo63, -1e300), false},
        {std::numeric_limits<double>::infinity(), false},
        {-std::numeric_limits<double>::infinity(), false},
        {std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitsInt64(c.value), c.fits) << c.value;
}

} // namespace
} // namespace zerrant
