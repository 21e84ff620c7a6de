#pragma once

#include <cstdint>
#include <vector>

namespace zerrant {

// The text encoder's fixed-size input: 256 ids (the real ones, ending with
// the end-of-sequence id, then zeros) and the matching mask.
struct MagpieTokenizedText {
    std::vector<int32_t> paddedIds;
    std::vector<float> mask;
    int64_t realLength = 0;

    friend bool operator==(const MagpieTokenizedText&, const MagpieTokenizedText&) = default;
};

} // namespace zerrant
