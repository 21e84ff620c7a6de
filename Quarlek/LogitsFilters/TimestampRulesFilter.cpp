#include "Quarlek/LogitsFilters/TimestampRulesFilter.h"

#include "Quarlek/LogitsFilters/LogitsAccess.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quarlek {
namespace {

constexpr float kForbidden = -std::numeric_limits<float>::infinity();

// Whether all timestamps together outweigh the most probable text token. The
// log-softmax normaliser is common to both sides, so the raw scores compare.
bool timestampProbabilityDominates(const LogitsAccess& scores, int64_t timeTokenBegin)
{
    const auto begin = std::clamp<int64_t>(timeTokenBegin, 0, scores.size());
    const float maxTime = scores.max(begin, scores.size());
    if (maxTime == -std::numeric_limits<float>::infinity())
        return false;
    double sum = 0;
    for (int64_t token = begin; token < scores.size(); ++token)
        sum += std::exp(double(scores[token]) - maxTime);
    const auto timestampLogSum = float(maxTime + std::log(sum));
    return timestampLogSum > scores.max(0, begin);
}

} // namespace

TimestampRulesFilter::TimestampRulesFilter(SpecialTokens specialTokens, int64_t sampleBegin,
    std::optional<int64_t> maxInitialTimestampIndex, bool isModelMultilingual)
    : specialTokens(specialTokens)
    , sampleBegin(sampleBegin)
    , maxInitialTimestampIndex(maxInitialTimestampIndex)
    , isModelMultilingual(isModelMultilingual)
{
}

std::optional<int64_t> TimestampRulesFilter::firstSampledIndex(const std::vector<int64_t>& tokens) const
{
    if (!isModelMultilingual)
        return sampleBegin;
    // A prompt's previous text stands before the start of transcript: the
    // task token is looked for after it, or every prompted window would be
    // decoded without these rules and could run on in timestamps alone.
    const auto start = std::find(tokens.begin(), tokens.end(), specialTokens.startOfTranscriptToken);
    const size_t from = start == tokens.end() ? 0 : size_t(start - tokens.begin());
    for (size_t i = from; i < std::min<size_t>(from + 3, tokens.size()); ++i)
        if (tokens[i] == specialTokens.transcribeToken || tokens[i] == specialTokens.translateToken)
            return std::max<int64_t>(int64_t(i) + 1, sampleBegin);
    return std::nullopt;
}

platform::MultiArray TimestampRulesFilter::filterLogits(const platform::MultiArray& logits,
    const std::vector<int64_t>& tokens) const
{
    const auto first = firstSampledIndex(tokens);
    const auto count = int64_t(tokens.size());
    if (!first || count < *first)
        return logits;
    LogitsAccess scores(logits);
    const auto timeBegin = specialTokens.timeTokenBegin;
    scores.set(specialTokens.noTimestampsToken, kForbidden);

    if (count > *first) {
        const bool lastIsTimestamp = tokens[count - 1] >= timeBegin;
        const bool penultimateIsTimestamp = count - *first == 1 || tokens[count - 2] >= timeBegin;
        bool timestampMustFollow = false;
        if (lastIsTimestamp && penultimateIsTimestamp) {
            scores.fill(timeBegin, scores.size(), kForbidden);
        } else if (lastIsTimestamp) {
            scores.fill(0, specialTokens.endToken, kForbidden);
            timestampMustFollow = true;
        }
        for (auto i = count; i-- > *first;) {
            if (tokens[i] >= timeBegin) {
                // Time never goes back; a timestamp may repeat the last one
                // only as the start of the next segment, right after it.
                scores.fill(timeBegin, timestampMustFollow ? tokens[i] : tokens[i] + 1, kForbidden);
                break;
            }
        }
    }
    if (timestampProbabilityDominates(scores, timeBegin))
        scores.fill(0, timeBegin, kForbidden);
    return logits;
}

} // namespace quarlek
