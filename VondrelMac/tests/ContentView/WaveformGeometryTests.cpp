/*
 * Checks how a list of audio levels is laid out as waveform bars for a given width, in a compact
 * and a regular style. The first test compares position, size and opacity of the leading bars, the
 * second looks at the right end of the row. Both turn on the same choice: bars spread to fill the
 * width, or keep a fixed stride and are cut at the edge when the gaps would get too small.
 */
#include "VondrelMac/ContentView/WaveformGeometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vondrel {
namespace {

using Bar = WaveformGeometry::Bar;

TEST(WaveformGeometryTests, Rows)
{
    struct Case {
        std::string name;
        std::vector<float> levels;
        double width;
        bool isPaused;
        const WaveformGeometry::Style* style;
        // Checked bar by bar: the first ones and the count.
        std::vector<Bar> leading;
        size_t count;
    };
    const std::vector<float> zeros(30, 0.0f);
    // Height and opacity follow the level. In compact, level 1 gives 72 and 0.5 gives 36, with
    // opacities 1.0 and 0.7; level 0 keeps a stub of 3 at 0.4. When spread, thirty bars at 294
    // stand (294 - 4) / 29 = 10 apart.
    const std::vector<Case> cases{
        {"no levels", {}, 300, false, &WaveformGeometry::compact, {}, 0},
        {"one level stands at 0", {0.5f}, 300, false, &WaveformGeometry::compact, {{0, 22, 4, 36, 0.7}}, 1},
        {"one level, regular", {0.5f}, 300, false, &WaveformGeometry::regular, {{0, 23, 3, 34, 0.65}}, 1},
        {"thirty zeros are centred stubs", zeros, 294, false, &WaveformGeometry::compact,
            {{0, 38.5, 4, 3, 0.4}, {10, 38.5, 4, 3, 0.4}}, 30},
        // 30·4 + 29·2 = 178: gaps of exactly 2 spread the row.
        {"compact at 178 spreads", zeros, 178, false, &WaveformGeometry::compact,
            {{0, 38.5, 4, 3, 0.4}, {6, 38.5, 4, 3, 0.4}, {12, 38.5, 4, 3, 0.4}}, 30},
        // Gaps under 2 fall back to stride 6; past 177 the bars are cut.
        {"compact at 177 falls back", zeros, 177, false, &WaveformGeometry::compact,
            {{0, 38.5, 4, 3, 0.4}, {6, 38.5, 4, 3, 0.4}}, 30},
        {"regular at 148 spreads", zeros, 148, false, &WaveformGeometry::regular,
            {{0, 38.5, 3, 3, 0.4}, {5, 38.5, 3, 3, 0.4}}, 30},
        {"regular at 147 falls back", zeros, 147, false, &WaveformGeometry::regular,
            {{0, 38.5, 3, 3, 0.4}, {5, 38.5, 3, 3, 0.4}}, 30},
        {"level 1, compact", {1.0f, 1.0f}, 100, false, &WaveformGeometry::compact,
            {{0, 4, 4, 72, 1.0}, {96, 4, 4, 72, 1.0}}, 2},
        {"level 1, regular", {1.0f, 1.0f}, 100, false, &WaveformGeometry::regular,
            {{0, 6, 3, 68, 0.9}, {97, 6, 3, 68, 0.9}}, 2},
        {"paused keeps heights, not opacities", {1.0f, 0.0f}, 100, true, &WaveformGeometry::compact,
            {{0, 4, 4, 72, 0.4}, {96, 38.5, 4, 3, 0.4}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row is 80 high in every case and bars are centred in it: one of height 36 starts at
        // (80 - 36) / 2 = 22.
        const auto bars = WaveformGeometry::bars(c.levels, c.width, 80, c.isPaused, *c.style);
        // Has to stop the test on a mismatch, because the loop below indexes the bars.
        ASSERT_EQ(bars.size(), c.count);
        for (size_t i = 0; i < c.leading.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_DOUBLE_EQ(bars[i].x, c.leading[i].x);
            EXPECT_DOUBLE_EQ(bars[i].y, c.leading[i].y);
            EXPECT_DOUBLE_EQ(bars[i].width, c.leading[i].width);
            EXPECT_DOUBLE_EQ(bars[i].height, c.leading[i].height);
            EXPECT_DOUBLE_EQ(bars[i].opacity, c.leading[i].opacity);
        }
    }
}

// Where the spread row ends and where the fallback row is cut.
TEST(WaveformGeometryTests, RowEnds)
{
    struct Case {
        const WaveformGeometry::Style* style;
        double width;
        size_t count;
        double lastX;
        double lastWidth;
    };
    // Equal levels throughout, since only the horizontal layout is compared here.
    const std::vector<float> levels(30, 0.5f);
    // In the fallback a bar that would start at or past the edge is left out. Regular at 50 has
    // bars at 0, 5 and so on to 45; the next would start at 50, so 10 remain. Compact at 98 keeps
    // the bar at 96 with only 2 of its 4 points.
    const std::vector<Case> cases{
        {&WaveformGeometry::compact, 178, 30, 174, 4},
        // Stride 6 would need 178: bar 29 at 174 loses a point.
        {&WaveformGeometry::compact, 177, 30, 174, 3},
        {&WaveformGeometry::compact, 100, 17, 96, 4},
        {&WaveformGeometry::compact, 98, 17, 96, 2},
        // Wide rows reach the right edge exactly.
        {&WaveformGeometry::compact, 294, 30, 290, 4},
        {&WaveformGeometry::regular, 148, 30, 145, 3},
        {&WaveformGeometry::regular, 147, 30, 145, 2},
        {&WaveformGeometry::regular, 50, 10, 45, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const auto bars = WaveformGeometry::bars(levels, c.width, 56, false, *c.style);
        ASSERT_EQ(bars.size(), c.count);
        EXPECT_DOUBLE_EQ(bars.back().x, c.lastX);
        EXPECT_DOUBLE_EQ(bars.back().width, c.lastWidth);
        // Holds for each bar of the row, not just the last one.
        for (const auto& bar : bars)
            EXPECT_LE(bar.x + bar.width, c.width);
    }
}

} // namespace
} // namespace vondrel
