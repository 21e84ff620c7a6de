#pragma once

#include <cstdint>

namespace zerrant {

// Where a run of the older sequence repeats in the newer one.
struct SequenceMatch {
    int64_t leftStartIndex = 0; // start in the older sequence
    int64_t rightStartIndex = 0; // start in the newer sequence
    int64_t length = 0;

    bool operator==(const SequenceMatch&) const = default;
};

} // namespace zerrant
