/*
 * Supplies the stateless steps around a greedy decoder call: attention masks in the decoder's own
 * element type, score adjustments made before a token is picked, and the joining of id lists from
 * overlapping audio windows. Masks rely on a new MultiArray holding zeros, so just the blocked
 * part is written. The score functions edit the caller's span in place and skip ids outside it.
 */
#include "ZerrantAudio/ASR/Cohere/CohereDecoding.h"

#include "ZerrantAudio/ASR/Cohere/CohereAsrConfig.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace zerrant::CohereDecoding {

using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

constexpr float cohereBannedScore = -1e9f;

// Masks are dense arrays made here, so raw writes reach every element.
void fillCohereMask(MultiArray& mask, int64_t from, int64_t to, float value)
{
    switch (mask.dataType()) {
    case MultiArrayDataType::float16:
        std::fill(mask.data<platform::Float16>() + from, mask.data<platform::Float16>() + to, platform::Float16(value));
        break;
    case MultiArrayDataType::float32:
        std::fill(mask.data<float>() + from, mask.data<float>() + to, value);
        break;
    default:
        // Other element types go through setValue, one element at a time, because no raw pointer
        // type is chosen for them here.
        for (int64_t i = from; i < to; ++i)
            mask.setValue(i, value);
    }
}

} // namespace

MultiArrayDataType cacheDataType(const platform::CompiledModel& decoder)
{
    const auto* input = decoder.modelDescription().input("k_cache_0");
    if (input && input->type == platform::FeatureType::multiArray && input->multiArrayConstraint)
        return input->multiArrayConstraint->dataType;
    return MultiArrayDataType::float16;
}

void setMaskValue(MultiArray& mask, int64_t index, float value) { fillCohereMask(mask, index, index + 1, value); }

MultiArray makeCrossAttentionMask(int64_t encoderSequenceLength, int64_t validLength, MultiArrayDataType dataType)
{
    const int64_t length = std::max<int64_t>(encoderSequenceLength, 0);
    MultiArray mask({1, 1, 1, length}, dataType);
    // Clamping keeps the fill inside the array: a negative validLength masks everything, one
    // beyond the length masks nothing.
    fillCohereMask(mask, std::clamp<int64_t>(validLength, 0, length), length, maskedValue);
    return mask;
}

MultiArray makeAttentionMask(int64_t position, bool fullLength, MultiArrayDataType dataType)
{
    if (!fullLength)
        return MultiArray({1, 1, 1, position + 1}, dataType);
    const int64_t length = CohereAsrConfig::maxSeqLen;
    MultiArray mask({1, 1, 1, length}, dataType);
    fillCohereMask(mask, std::clamp<int64_t>(position + 1, 0, length), length, maskedValue);
    return mask;
}

int64_t encoderValidFrames(int64_t featureLength, int64_t encoderSeqLen, int64_t melFrames, int64_t encoderFrames)
{
    const int64_t scaled = featureLength * encoderFrames;
    // Integer division plus one for a remainder rounds up without floating point: 1000 × 438 /
    // 3500 is 125 remainder 500, so 126. melFrames must not be 0.
    const int64_t ceiling = scaled / melFrames + (scaled % melFrames > 0 ? 1 : 0);
    // The lower bound is applied last, so one position stays open even when encoderSeqLen is 0.
    return std::max<int64_t>(std::min(encoderSeqLen, ceiling), 1);
}

std::vector<float> logitsToFloats(const MultiArray& logits) { return logits.toVector<float>(); }

void applyRepetitionPenalty(std::span<float> scores, std::span<const int64_t> history, float penalty)
{
    if (penalty == 1.0f || history.empty())
        return;
    std::unordered_set<int64_t> seen;
    for (const int64_t id : history) {
        // The range test runs first, and the insert then fails for an id already handled, so a
        // repeated id is penalised once.
        if (id < 0 || id >= static_cast<int64_t>(scores.size()) || !seen.insert(id).second)
            continue;
        float& score = scores[static_cast<size_t>(id)];
        // Both branches lower the score for a penalty above 1: with 2, a score of 3 becomes 1.5
        // and -3 becomes -6.
        score = score >= 0 ? score / penalty : score * penalty;
    }
}

void applyNoRepeatNgram(std::span<float> scores, std::span<const int64_t> history, int n)
{
    const auto length = static_cast<int64_t>(history.size());
    if (n < 1 || length < n - 1)
        return;
    const auto ban = [&](int64_t id) {
        if (id >= 0 && id < static_cast<int64_t>(scores.size()))
            scores[static_cast<size_t>(id)] = cohereBannedScore;
    };
    if (n == 1) {
        for (const int64_t id : history)
            ban(id);
        return;
    }
    // The last n - 1 ids are what a new id would complete into an n-gram. For n = 3 and history 5
    // 7 9 5 7 the suffix is 5 7; it also occurs at index 0, so the 9 that followed it there is
    // banned.
    const auto suffix = history.subspan(static_cast<size_t>(length - (n - 1)));
    for (int64_t i = 0; i + n <= length; ++i)
        if (std::equal(suffix.begin(), suffix.end(), history.begin() + i))
            ban(history[static_cast<size_t>(i + n - 1)]);
}

std::vector<int64_t> mergeOverlapping(const std::vector<int64_t>& previous, const std::vector<int64_t>& next, int64_t window,
    int64_t minOverlap)
{
    if (previous.empty())
        return next;
    if (next.empty())
        return previous;
    const auto tailLength = std::min<size_t>(previous.size(), static_cast<size_t>(std::max<int64_t>(window, 0)));
    const auto headLength = std::min<size_t>(next.size(), static_cast<size_t>(std::max<int64_t>(window, 0)));
    const int64_t* tail = previous.data() + (previous.size() - tailLength);
    // row[j]: the length of the common run ending at tail[i - 1] and next[j - 1].
    std::vector<int64_t> above(headLength + 1, 0);
    std::vector<int64_t> row(headLength + 1, 0);
    int64_t best = 0;
    size_t bestEnd = 0;
    for (size_t i = 1; i <= tailLength; ++i) {
        // Column 0 is never written and stays 0 in both rows, so a run can start at the first id
        // of next.
        for (size_t j = 1; j <= headLength; ++j) {
            row[j] = tail[i - 1] == next[j - 1] ? above[j - 1] + 1 : 0;
            // The strict comparison keeps the first of several equally long runs.
            if (row[j] > best) {
                best = row[j];
                bestEnd = j;
            }
        }
        std::swap(above, row);
    }
    std::vector<int64_t> merged = previous;
    // Ids of next ahead of the run are dropped with it: 1 2 3 4 5 and 9 3 4 5 6 share 3 4 5, so
    // with minOverlap 3 skip is 4 and the result is 1 2 3 4 5 6. A shorter run leaves next whole.
    const size_t skip = best >= minOverlap ? bestEnd : 0;
    merged.insert(merged.end(), next.begin() + static_cast<std::ptrdiff_t>(skip), next.end());
    return merged;
}

} // namespace zerrant::CohereDecoding
