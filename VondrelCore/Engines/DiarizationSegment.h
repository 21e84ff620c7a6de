#pragma once

#include <cstdint>

namespace vondrel {

// One stretch of audio attributed to one speaker. Speaker numbers are local
// to one recording.
struct DiarizationSegment {
    double startSec = 0;
    double endSec = 0;
    int64_t speakerLocalID = 0;

    friend bool operator==(const DiarizationSegment&, const DiarizationSegment&) = default;
};

} // namespace vondrel
