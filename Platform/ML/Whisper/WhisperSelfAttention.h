#pragma once

#include <cstdint>

namespace platform::whisper_checkpoint {

// The caller's cache of one layer: width rows of keys (or values), a
// position per column, `stride` columns a row.
struct CacheRows {
    const float* keys;
    const float* values;
    int64_t stride;
};

void softmaxInPlace(float* values, int64_t count);

// The self-attention of one token over the positions below `position` in the
// cache and over its own key and value (q, k, v: width each), head by head
// in plain loops: the products are too small for BLAS to pay for waking its
// threads. Writes width values to `out`.
void selfAttend(const float* q, const float* k, const float* v, const CacheRows& cache, int64_t position,
    int64_t heads, int64_t width, float* out);

} // namespace platform::whisper_checkpoint
