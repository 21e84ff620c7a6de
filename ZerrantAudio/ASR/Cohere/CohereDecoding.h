#pragma once

#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <span>
#include <vector>

// The pieces of the Cohere pipeline's greedy decoding, each on its own.
namespace zerrant::CohereDecoding {

// The blocked value of attention masks.
inline constexpr float maskedValue = -10000.0f;

// The element type the decoder declares for "k_cache_0", float16 when it
// declares none.
platform::MultiArrayDataType cacheDataType(const platform::CompiledModel& decoder);

// [1, 1, 1, sequenceLength]: 0 below min(validLength, sequenceLength), masked after.
platform::MultiArray makeCrossAttentionMask(int64_t encoderSequenceLength, int64_t validLength,
    platform::MultiArrayDataType dataType);
// fullLength: [1, 1, 1, 108], 0 up to and including the position, masked
// after. Otherwise [1, 1, 1, position + 1], all 0.
platform::MultiArray makeAttentionMask(int64_t position, bool fullLength, platform::MultiArrayDataType dataType);
// Writes `value` at the linear index of a dense mask through its element type.
void setMaskValue(platform::MultiArray& mask, int64_t index, float value);

// The encoder positions that carry audio: ⌈featureLength × encoderFrames /
// melFrames⌉, within 1 … encoderSeqLen.
int64_t encoderValidFrames(int64_t featureLength, int64_t encoderSeqLen, int64_t melFrames, int64_t encoderFrames);

// The whole array as floats, in row-major order.
std::vector<float> logitsToFloats(const platform::MultiArray& logits);

// Each distinct history id's score divided by the penalty when not
// negative, else multiplied by it; nothing for a penalty of exactly 1.
void applyRepetitionPenalty(std::span<float> scores, std::span<const int64_t> history, float penalty);
// Bans (−1e9) every id that would repeat an n-gram of the history; with
// n = 1 every id of the history.
void applyNoRepeatNgram(std::span<float> scores, std::span<const int64_t> history, int n);

// previous, then next without the run its head shares with previous's tail
// (the longest common run within `window` ids, at least minOverlap long).
std::vector<int64_t> mergeOverlapping(const std::vector<int64_t>& previous, const std::vector<int64_t>& next, int64_t window,
    int64_t minOverlap);

} // namespace zerrant::CohereDecoding
