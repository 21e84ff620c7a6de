#pragma once

#include <vector>

namespace vondrel {

// Where the bars of an input-level row stand, one bar per level, newest on
// the right. The large and the compact waveform share it with their own
// constants.
class WaveformGeometry {
public:
    struct Style {
        double barWidth;
        // The step between bars when the width leaves gaps under minimumGap.
        double fallbackStride;
        // The share of the height a level of 1 fills.
        double heightFactor;
        double cornerSize;
        // Opacity gained per unit of level above baseOpacity.
        double opacitySlope;
        double backgroundRadius;

        bool operator==(const Style&) const = default;
    };

    struct Bar {
        double x;
        double y;
        double width;
        double height;
        double opacity;

        bool operator==(const Bar&) const = default;
    };

    static constexpr double minimumGap = 2;
    static constexpr double minimumBarHeight = 3;
    static constexpr double baseOpacity = 0.4;
    static constexpr double pausedOpacity = 0.4;

    // The recording bar's row.
    static constexpr Style compact{4, 6, 0.9, 2, 0.6, 12};
    // The live recording page's and card's row.
    static constexpr Style regular{3, 5, 0.85, 1.5, 0.5, 10};

    // The bars for a width × height row. With one level the bar stands at
    // x 0 (there is no gap to share out); bars that start at or past the right
    // edge are left out and one that crosses it is cut there.
    static std::vector<Bar> bars(const std::vector<float>& levels, double width, double height, bool isPaused,
        const Style& style);
};

} // namespace vondrel
