#pragma once

#include <cstdint>
#include <vector>

namespace quarlek {

// A piece of 16 kHz mono audio and the index of its first sample in the whole audio.
struct AudioChunk {
    int64_t seekOffsetIndex = 0;
    std::vector<float> audioSamples;

    bool operator==(const AudioChunk&) const = default;
};

} // namespace quarlek
