#pragma once

#include "ZerrantAudio/ASR/Parakeet/ChunkToken.h"

#include <cstdint>
#include <vector>

namespace zerrant {

// What one chunk plan decoded over the probe chunks: a token list per probe
// chunk in chunk order, their token count and their confidences summed
// token by token in list order (in single precision, as the choice compares
// them).
struct DualDecodeTally {
    std::vector<std::vector<ChunkToken>> chunks;
    int64_t count = 0;
    float confidenceSum = 0;

    void add(std::vector<ChunkToken> chunk)
    {
        count += static_cast<int64_t>(chunk.size());
        for (const auto& token : chunk)
            confidenceSum += token.confidence;
        chunks.push_back(std::move(chunk));
    }
};

} // namespace zerrant
