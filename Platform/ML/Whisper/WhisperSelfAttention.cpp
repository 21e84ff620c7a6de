/*
 * Computes one token's self-attention and spreads the heads over ATen's worker threads. For each
 * head, selfAttend scores the cached keys and the token's own key against the query, passes the
 * scores through softmaxInPlace, and sums the values by the resulting weights. Heads write
 * disjoint runs of `out`, so they share no mutable state.
 */
#include "Platform/ML/Whisper/WhisperSelfAttention.h"

#include <ATen/Parallel.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace platform::whisper_checkpoint {

// Subtracting the largest value first makes the largest exponential 1, so nothing overflows and
// the total is at least 1: {1000, 1000} becomes {0.5, 0.5}.
void softmaxInPlace(float* values, int64_t count)
{
    float largest = -std::numeric_limits<float>::infinity();
    for (int64_t i = 0; i < count; ++i)
        largest = std::max(largest, values[i]);
    float total = 0;
    for (int64_t i = 0; i < count; ++i)
        total += (values[i] = std::exp(values[i] - largest));
    for (int64_t i = 0; i < count; ++i)
        values[i] /= total;
}

void selfAttend(const float* q, const float* k, const float* v, const CacheRows& cache, int64_t position,
    int64_t heads, int64_t width, float* out)
{
    const int64_t size = width / heads;
    const float scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(size)));
    at::parallel_for(0, heads, 1, [&](int64_t first, int64_t last) {
        // One weight per cached position plus a last one for the token itself; at position 0 the
        // cache is not read and `out` equals v.
        std::vector<float> weights(static_cast<size_t>(position + 1));
        for (int64_t h = first; h < last; ++h) {
            std::fill(weights.begin(), weights.end(), 0.0f);
            float own = 0;
            // Channels are the outer loop because a cache row holds one channel over all
            // positions, which keeps the inner loop's reads contiguous.
            for (int64_t c = h * size; c < (h + 1) * size; ++c) {
                const float* row = cache.keys + c * cache.stride;
                for (int64_t j = 0; j < position; ++j)
                    weights[j] += q[c] * row[j];
                own += q[c] * k[c];
            }
            weights[position] = own;
            for (auto& w : weights)
                w *= scale;
            softmaxInPlace(weights.data(), position + 1);
            for (int64_t c = h * size; c < (h + 1) * size; ++c) {
                const float* row = cache.values + c * cache.stride;
                float sum = weights[position] * v[c];
                for (int64_t j = 0; j < position; ++j)
                    sum += weights[j] * row[j];
                out[c] = sum;
            }
        }
    });
}

} // namespace platform::whisper_checkpoint
