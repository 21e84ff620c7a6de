/*
 * Supplies the cosine and sine rows of rotary position embedding. The constructor precomputes a
 * row for each position below the cache length, and lookups copy from those tables or, outside
 * them, compute the row with the same function. Nothing changes after construction.
 */
#include "ZerrantAudio/ASR/Qwen3/Qwen3RoPE.h"

#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrConfig.h"

#include <algorithm>
#include <cmath>

namespace zerrant {

namespace {

// Both halves of a row hold the cosines (sines) of invFreq[i] × position.
void computeRotaryRow(const std::vector<float>& invFreq, int64_t position, float* cos, float* sin)
{
    const size_t half = invFreq.size();
    for (size_t i = 0; i < half; ++i) {
        const float angle = invFreq[i] * float(position);
        // The halves repeat as blocks rather than in pairs: with two frequencies a row reads c0,
        // c1, c0, c1.
        cos[i] = cos[i + half] = std::cos(angle);
        sin[i] = sin[i + half] = std::sin(angle);
    }
}

} // namespace

Qwen3RoPE::Qwen3RoPE()
    : invFreq(Qwen3AsrConfig::headDim / 2)
    , headDim(Qwen3AsrConfig::headDim)
    , cosTable(size_t(Qwen3AsrConfig::maxCacheSeqLen) * Qwen3AsrConfig::headDim)
    , sinTable(size_t(Qwen3AsrConfig::maxCacheSeqLen) * Qwen3AsrConfig::headDim)
    , maxPosition(Qwen3AsrConfig::maxCacheSeqLen)
{
    const auto theta = float(Qwen3AsrConfig::ropeTheta);
    // Frequencies fall from 1 at i = 0 as theta to the power -2i / headDim, so early columns turn
    // fastest with position.
    for (size_t i = 0; i < invFreq.size(); ++i)
        invFreq[i] = 1.0f / std::pow(theta, float(2 * i) / float(headDim));
    for (int p = 0; p < maxPosition; ++p)
        computeRotaryRow(invFreq, p, cosTable.data() + size_t(p) * headDim, sinTable.data() + size_t(p) * headDim);
}

// Both spans must hold at least headDim floats; their sizes are not checked.
void Qwen3RoPE::fill(int64_t position, std::span<float> cos, std::span<float> sin) const
{
    const auto width = size_t(headDim);
    if (position >= 0 && position < maxPosition) {
        std::copy_n(cosTable.data() + size_t(position) * width, width, cos.data());
        std::copy_n(sinTable.data() + size_t(position) * width, width, sin.data());
        return;
    }
    computeRotaryRow(invFreq, position, cos.data(), sin.data());
}

// Rows lie one after another, so position start + i begins at i × headDim in each vector. The
// first vector holds cosines, the second sines; a count of 0 gives two empty ones, and a negative
// count is not allowed.
std::pair<std::vector<float>, std::vector<float>> Qwen3RoPE::positions(int64_t start, int64_t count) const
{
    const auto width = size_t(headDim);
    std::pair<std::vector<float>, std::vector<float>> tables{std::vector<float>(size_t(count) * width),
        std::vector<float>(size_t(count) * width)};
    for (int64_t i = 0; i < count; ++i)
        fill(start + i, std::span<float>(tables.first.data() + size_t(i) * width, width),
            std::span<float>(tables.second.data() + size_t(i) * width, width));
    return tables;
}

std::pair<std::vector<float>, std::vector<float>> Qwen3RoPE::values(int64_t position) const
{
    return positions(position, 1);
}

} // namespace zerrant
