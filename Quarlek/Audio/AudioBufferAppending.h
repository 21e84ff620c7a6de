#pragma once

#include "Platform/Audio/AudioBuffer.h"

#include <cstdint>

namespace quarlek {

// Appends `frameCount` frames of `source` from `startingFrame` to
// `destination`, which has room for `frameCapacity` frames; a count past that
// room is reduced to fit (possibly to nothing). Every channel is copied.
// False, with nothing appended, when the formats differ, the source lacks
// those frames, or a buffer has no channels.
bool appendFrames(platform::AudioBuffer& destination, int64_t frameCapacity, const platform::AudioBuffer& source,
    int64_t startingFrame, uint32_t frameCount);

} // namespace quarlek
