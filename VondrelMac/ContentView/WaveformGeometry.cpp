/*
 * Turns levels into bar rectangles in one pass: it first settles a single stride for the row, then
 * places, sizes and shades each bar until the right edge is reached.
 */
#include "VondrelMac/ContentView/WaveformGeometry.h"

#include <algorithm>

namespace vondrel {

std::vector<WaveformGeometry::Bar> WaveformGeometry::bars(const std::vector<float>& levels, double width, double height,
    bool isPaused, const Style& style)
{
    std::vector<Bar> result;
    const size_t count = levels.size();
    if (count == 0)
        return result;
    double stride = style.fallbackStride;
    if (count > 1) {
        // Width 100 with bars of 3: 11 levels give a gap of 6.7 and a stride of 9.7, so the last
        // bar ends exactly at 100. With 21 levels the gap is 1.85, under the minimum, and the
        // fallback stride applies.
        const double gap = (width - double(count) * style.barWidth) / double(count - 1);
        if (gap >= minimumGap)
            stride = gap + style.barWidth;
    }
    result.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const double x = stride * double(i);
        if (x >= width)
            break;
        const double level = levels[i];
        const double barHeight = std::max(height * level * style.heightFactor, minimumBarHeight);
        const double opacity = isPaused ? pausedOpacity : level * style.opacitySlope + baseOpacity;
        result.push_back({x, (height - barHeight) / 2, std::min(style.barWidth, width - x), barHeight, opacity});
    }
    return result;
}

} // namespace vondrel
