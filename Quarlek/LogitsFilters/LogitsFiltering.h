#pragma once

#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <vector>

namespace quarlek {

// One rule applied to the scores of the next token before it is sampled: a
// filter forbids tokens by setting their scores to negative infinity.
class LogitsFiltering {
public:
    virtual ~LogitsFiltering() = default;

    // Changes `logits` (1 × 1 × V) in place and returns the same array.
    // `tokens` is the window's whole token list so far, prompt included.
    virtual platform::MultiArray filterLogits(const platform::MultiArray& logits,
        const std::vector<int64_t>& tokens) const
        = 0;
};

} // namespace quarlek
