/*
 * Pairs a piece of text with its estimated length and the silence to follow it.
 */
#pragma once

#include <cstdint>
#include <string>

namespace zerrant {

struct MagpieTextChunk {
    std::string text; // never empty, trimmed
    int64_t estimatedCodes = 0;
    int64_t pauseAfterMs = 0;

    friend bool operator==(const MagpieTextChunk&, const MagpieTextChunk&) = default;
};

} // namespace zerrant
