#pragma once

#include "Platform/DSP/HalfMatrixVector.h"

#include <cstdint>

namespace platform {

// One attention head over single-precision rows, on the calling thread: its
// callers split heads and row blocks among their own threads, so no product
// here waits on another thread. Keys and values are packed once per head
// into panels of 16 columns; query rows then go through in blocks of
// kBlockRows, scores, softmax and the weighted sum of values staying in the
// caller's scratch.
class HeadAttention {
public:
    static constexpr int64_t kBlockRows = 48;

    // count keys and values of `size` columns each, rows `stride` floats apart.
    HeadAttention(int64_t count, int64_t size);

    int64_t count() const { return count_; }
    int64_t size() const { return size_; }
    // Floats a packed head takes, and floats of scratch attend() needs.
    int64_t packedSize() const;
    int64_t scratchSize() const;

    // Packs one head's keys and values (row j at keys + j·stride) into packed.
    void pack(const float* keys, const float* values, int64_t stride, float* packed) const;

    // output[r·outputStride + c] = Σ_j softmax_j(scale · q_r·k_j) · v_j[c] for
    // r < rows, c < size, where q_r = queries + r·queryStride. A NaN in a
    // row's scores gives that row NaNs. Runs through the fastest HalfKernel
    // the processor has, or a given one.
    void attend(const float* queries, int64_t rows, int64_t queryStride, const float* packed, float scale,
        float* output, int64_t outputStride, float* scratch) const;
    void attend(HalfKernel kernel, const float* queries, int64_t rows, int64_t queryStride, const float* packed,
        float scale, float* output, int64_t outputStride, float* scratch) const;

private:
    int64_t count_, size_, countPanels_, sizePanels_;
};

} // namespace platform
