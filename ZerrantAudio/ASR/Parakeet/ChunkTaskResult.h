#pragma once

#include "ZerrantAudio/ASR/Parakeet/ChunkToken.h"

#include <cstdint>
#include <vector>

namespace zerrant {

// What one decoded window hands back: its number (from 0 in launch order),
// its tokens and the pool position of the worker that decoded it.
struct ChunkTaskResult {
    int64_t index = 0;
    std::vector<ChunkToken> tokens;
    int64_t workerIndex = 0;
};

} // namespace zerrant
