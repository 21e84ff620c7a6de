#pragma once

#include "Quarlek/LogitsFilters/LogitsFiltering.h"

#include <set>
#include <utility>

namespace quarlek {

// Leaves only the language tokens selectable, for language detection. The
// forbidden ids (nearly the whole vocabulary) are worked out once, as runs.
class LanguageLogitsFilter : public LogitsFiltering {
public:
    LanguageLogitsFilter(std::set<int64_t> allLanguageTokens, int64_t logitsDim, int64_t sampleBegin);

    const std::set<int64_t> allLanguageTokens;
    const int64_t logitsDim;
    const int64_t sampleBegin;
    // Half-open runs of the ids in [0, logitsDim) that are no language token.
    const std::vector<std::pair<int64_t, int64_t>> nonLanguageTokenRanges;

    platform::MultiArray filterLogits(const platform::MultiArray& logits,
        const std::vector<int64_t>& tokens) const override;
};

} // namespace quarlek
