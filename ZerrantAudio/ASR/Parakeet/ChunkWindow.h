#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace zerrant {

// One window to decode: its samples as read from `readStart` (left context
// or warm-up audio included), how many of them are left context, and where
// the decoder may start emitting.
struct ChunkWindow {
    int64_t index = 0;
    std::vector<float> samples;
    int64_t readStart = 0;
    int64_t contextSamples = 0;
    bool isLastChunk = false;
    // With warm-up audio: the global frame of the window's own start; the
    // decoder then decodes from the window's first frame but keeps no token
    // before this one.
    std::optional<int64_t> emitFromGlobalFrame;
};

} // namespace zerrant
