/*
 * Writes negative infinity over a fixed list of token scores in place, whatever tokens came
 * before.
 */
#include "Quarlek/LogitsFilters/SuppressTokensFilter.h"

#include "Quarlek/LogitsFilters/LogitsAccess.h"

#include <limits>

namespace quarlek {

SuppressTokensFilter::SuppressTokensFilter(std::vector<int64_t> suppressTokens)
    : suppressTokens(std::move(suppressTokens))
{
}

platform::MultiArray SuppressTokensFilter::filterLogits(const platform::MultiArray& logits,
    const std::vector<int64_t>&) const
{
    // Constructed even for an empty list, so an array of the wrong shape or type still throws.
    LogitsAccess scores(logits);
    for (const auto token : suppressTokens)
        scores.set(token, -std::numeric_limits<float>::infinity());
    return logits;
}

} // namespace quarlek
