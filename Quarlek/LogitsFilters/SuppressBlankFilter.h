#pragma once

#include "Quarlek/LogitsFilters/LogitsFiltering.h"
#include "Quarlek/Tokenizer/SpecialTokens.h"

namespace quarlek {

// Keeps a window from opening with a blank or ending at once: forbids the
// whitespace and end-of-text tokens when the first output token is sampled
// (the token list is `sampleBegin` long).
class SuppressBlankFilter : public LogitsFiltering {
public:
    SuppressBlankFilter(SpecialTokens specialTokens, int64_t sampleBegin);

    const SpecialTokens specialTokens;
    const int64_t sampleBegin;

    platform::MultiArray filterLogits(const platform::MultiArray& logits,
        const std::vector<int64_t>& tokens) const override;
};

} // namespace quarlek
