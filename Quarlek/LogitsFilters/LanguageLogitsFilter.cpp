/*
 * Masks the ids below logitsDim that are not language tokens, using runs computed once at
 * construction.
 */
#include "Quarlek/LogitsFilters/LanguageLogitsFilter.h"

#include "Quarlek/LogitsFilters/LogitsAccess.h"

#include <limits>

namespace quarlek {
namespace {

std::vector<std::pair<int64_t, int64_t>> rangesBetween(const std::set<int64_t>& kept, int64_t size)
{
    std::vector<std::pair<int64_t, int64_t>> ranges;
    int64_t begin = 0;
    // The set is sorted, so one pass finds the gaps: kept {2, 3, 6} with size 8 gives [0, 2), [4,
    // 6) and [7, 8).
    for (const auto token : kept) {
        if (token >= size)
            break;
        if (token > begin)
            ranges.emplace_back(begin, token);
        begin = std::max(begin, token + 1);
    }
    if (begin < size)
        ranges.emplace_back(begin, size);
    return ranges;
}

} // namespace

// The runs are built from this->allLanguageTokens because the parameter has been moved from; that
// member must stay declared before nonLanguageTokenRanges.
LanguageLogitsFilter::LanguageLogitsFilter(std::set<int64_t> allLanguageTokens, int64_t logitsDim,
    int64_t sampleBegin)
    : allLanguageTokens(std::move(allLanguageTokens))
    , logitsDim(logitsDim)
    , sampleBegin(sampleBegin)
    , nonLanguageTokenRanges(rangesBetween(this->allLanguageTokens, logitsDim))
{
}

platform::MultiArray LanguageLogitsFilter::filterLogits(const platform::MultiArray& logits,
    const std::vector<int64_t>& tokens) const
{
    // A list shorter than sampleBegin leaves the scores untouched.
    if (int64_t(tokens.size()) < sampleBegin)
        return logits;
    LogitsAccess scores(logits);
    for (const auto& [begin, end] : nonLanguageTokenRanges)
        scores.fill(begin, end, -std::numeric_limits<float>::infinity());
    return logits;
}

} // namespace quarlek
