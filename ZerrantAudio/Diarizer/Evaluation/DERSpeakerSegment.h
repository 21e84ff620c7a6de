#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace zerrant {

// One speaker turn of a reference or a hypothesis, times in seconds.
struct DERSpeakerSegment {
    std::string speaker;
    double start = 0.0;
    double end = 0.0;

    bool operator==(const DERSpeakerSegment&) const = default;
};

} // namespace zerrant

template <>
struct std::hash<zerrant::DERSpeakerSegment> {
    size_t operator()(const zerrant::DERSpeakerSegment& segment) const noexcept
    {
        // Adding 0.0 turns -0.0 into 0.0, which compares equal to it.
        size_t seed = std::hash<std::string>{}(segment.speaker);
        for (const double time : {segment.start + 0.0, segment.end + 0.0})
            seed ^= std::hash<double>{}(time) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        return seed;
    }
};
