#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace platform {
class MultiArray;
}

// The numeric work between the synthesizer's stages. Matrices are flat,
// row-major: element (r, c) of a rows × cols matrix is at r × cols + c. Sizes
// that do not agree are refused with StyleTTS2Error::invalidTensorShape
// before anything is read.
namespace zerrant::StyleTTS2GlueOps {

struct Alignment {
    std::vector<float> matrix; // tokens × frames, one 1 per column
    int64_t frames = 0;
};

struct MixedStyle {
    std::vector<float> acoustic; // 128
    std::vector<float> prosodic; // 128
};

// One duration per token of logits [1, T, C]: the rounded sum of the
// sigmoids of its C values (halves away from zero), at least 1; a sum that
// is not a number counts as 1. Logits of another rank are refused
// ("duration_logits", "[1, T, C]").
std::vector<int64_t> durations(const platform::MultiArray& logits);
// Token t owns the consecutive frames after those of the tokens before it.
// Negative durations are refused.
Alignment alignment(std::span<const int64_t> durations);
// A (rows × inner) · B (inner × cols), one single-precision product.
std::vector<float> matmul(std::span<const float> a, int64_t rows, int64_t inner, std::span<const float> b, int64_t cols);
std::vector<float> transpose(std::span<const float> matrix, int64_t rows, int64_t cols);
// Column 0 kept, column c takes column c − 1, the last dropped; cols ≥ 1.
std::vector<float> shiftRight(std::span<const float> matrix, int64_t rows, int64_t cols);
// Acoustic half: alpha·predicted + (1 − alpha)·reference over 0 … 127;
// prosodic half: beta·predicted + (1 − beta)·reference over 128 … 255.
// Both vectors hold 256 values.
MixedStyle mixStyles(std::span<const float> predicted, std::span<const float> reference, float alpha, float beta);

} // namespace zerrant::StyleTTS2GlueOps
