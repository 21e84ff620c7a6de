#pragma once

#include "ZerrantAudio/ASR/Parakeet/ChunkToken.h"

#include <cstdint>

namespace zerrant {

// A token of one window's overlap zone: its position in that window's list
// and its span in seconds (start = frame × 0.08, end = start + 0.08).
struct ChunkIndexedToken {
    int64_t index = 0;
    ChunkToken token;
    double start = 0;
    double end = 0;
};

} // namespace zerrant
