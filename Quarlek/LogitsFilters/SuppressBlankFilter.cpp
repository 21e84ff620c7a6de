/*
 * Masks two tokens at exactly one point of a window, the first sampled position.
 */
#include "Quarlek/LogitsFilters/SuppressBlankFilter.h"

#include "Quarlek/LogitsFilters/LogitsAccess.h"

#include <limits>

namespace quarlek {

SuppressBlankFilter::SuppressBlankFilter(SpecialTokens specialTokens, int64_t sampleBegin)
    : specialTokens(specialTokens)
    , sampleBegin(sampleBegin)
{
}

platform::MultiArray SuppressBlankFilter::filterLogits(const platform::MultiArray& logits,
    const std::vector<int64_t>& tokens) const
{
    // Equality limits this to one length: with sampleBegin 4, lists of 3 or 5 tokens pass through
    // unchanged.
    if (int64_t(tokens.size()) != sampleBegin)
        return logits;
    LogitsAccess scores(logits);
    scores.set(specialTokens.whitespaceToken, -std::numeric_limits<float>::infinity());
    scores.set(specialTokens.endToken, -std::numeric_limits<float>::infinity());
    return logits;
}

} // namespace quarlek
