#pragma once

#include "Quarlek/LogitsFilters/LogitsFiltering.h"

namespace quarlek {

// Forbids a fixed list of tokens at every step. Ids outside the vocabulary
// are ignored.
class SuppressTokensFilter : public LogitsFiltering {
public:
    explicit SuppressTokensFilter(std::vector<int64_t> suppressTokens);

    const std::vector<int64_t> suppressTokens;

    platform::MultiArray filterLogits(const platform::MultiArray& logits,
        const std::vector<int64_t>& tokens) const override;
};

} // namespace quarlek
