/*
 * Does the array arithmetic of the StyleTTS2 voice: whole durations from logits, a token-by-frame
 * matrix from durations, matrix helpers and the blending of style vectors. The result of durations
 * has the form alignment takes. Matrices are flat and row-major, with their sizes passed beside
 * them, and the helpers that take them call requireMatrix before touching a value. Wrong shapes
 * are thrown as invalidTensorShape with the name of the operation as the stage.
 */
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2GlueOps.h"

#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Constants.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Error.h"

#include "Platform/DSP/Blas.h"
#include "Platform/ML/MultiArray.h"

#include <cmath>
#include <limits>

namespace zerrant::StyleTTS2GlueOps {

namespace {

std::string matrixText(int64_t rows, int64_t cols) { return "[" + std::to_string(rows) + ", " + std::to_string(cols) + "]"; }

// rows × cols values, both dimensions within 32 bits.
void requireMatrix(const char* stage, std::span<const float> values, int64_t rows, int64_t cols)
{
    // gemm takes 32-bit sizes, so this makes the later casts lossless, and it keeps rows * cols
    // within 64 bits. A matrix with a zero dimension passes only when it has no values.
    constexpr int64_t limit = std::numeric_limits<int32_t>::max();
    if (rows < 0 || cols < 0 || rows > limit || cols > limit || (rows != 0 && cols > static_cast<int64_t>(values.size()) / rows)
        || static_cast<int64_t>(values.size()) != rows * cols)
        throw StyleTTS2Error::invalidTensorShape(stage, matrixText(rows, cols), std::to_string(values.size()) + " values");
}

} // namespace

std::vector<int64_t> durations(const platform::MultiArray& logits)
{
    const auto& shape = logits.shape();
    if (shape.size() != 3)
        throw StyleTTS2Error::invalidTensorShape("duration_logits", "[1, T, C]", platform::shapeText(shape));
    const int64_t tokens = shape[1];
    const int64_t channels = shape[2];
    std::vector<int64_t> result;
    result.reserve(static_cast<size_t>(tokens));
    for (int64_t t = 0; t < tokens; ++t) {
        // A token's duration is the sum of the sigmoids of its channels: three logits of 0 give
        // 0.5 each, 1.5 in all, which rounds to 2.
        float sum = 0;
        for (int64_t c = 0; c < channels; ++c) {
            const auto x = static_cast<float>(logits.value(t * channels + c));
            sum += 1.0f / (std::exp(-x) + 1.0f);
        }
        // NaN has no meaningful rounding, so it becomes 1. The lower bound gives each token at
        // least one frame, even when the sum rounds to 0.
        result.push_back(std::isnan(sum) ? 1 : std::max<int64_t>(static_cast<int64_t>(std::lround(sum)), 1));
    }
    return result;
}

Alignment alignment(std::span<const int64_t> durations)
{
    int64_t frames = 0;
    for (const auto d : durations) {
        // A negative value would move start backwards and let rows overlap. Zero is allowed and
        // leaves that token's row all zeros.
        if (d < 0)
            throw StyleTTS2Error::invalidTensorShape("alignment", "durations ≥ 0", std::to_string(d));
        frames += d;
    }
    Alignment result;
    result.frames = frames;
    // Durations 2 and 1 give 3 frames and the rows 1 1 0 and 0 0 1.
    result.matrix.assign(static_cast<size_t>(durations.size()) * static_cast<size_t>(frames), 0.0f);
    int64_t start = 0;
    for (size_t t = 0; t < durations.size(); ++t) {
        float* row = result.matrix.data() + t * static_cast<size_t>(frames);
        for (int64_t f = start; f < start + durations[t]; ++f)
            row[f] = 1.0f;
        // Each row begins where the one before ended, so every frame belongs to exactly one token.
        start += durations[t];
    }
    return result;
}

std::vector<float> matmul(std::span<const float> a, int64_t rows, int64_t inner, std::span<const float> b, int64_t cols)
{
    requireMatrix("matmul.A", a, rows, inner);
    requireMatrix("matmul.B", b, inner, cols);
    std::vector<float> c(static_cast<size_t>(rows * cols), 0.0f);
    // With inner 0 the product is a rows × cols matrix of zeros, which c already is. BLAS does not
    // accept a leading dimension of 0, so these cases must not reach gemm.
    if (rows == 0 || cols == 0 || inner == 0)
        return c;
    using platform::blas::Transpose;
    // The leading dimensions are the row lengths, as the rows lie next to each other without gaps.
    // The final factor of 0 makes gemm overwrite c instead of adding to it.
    platform::blas::gemm(Transpose::no, Transpose::no, static_cast<int32_t>(rows), static_cast<int32_t>(cols),
        static_cast<int32_t>(inner), 1.0f, a.data(), static_cast<int32_t>(inner), b.data(), static_cast<int32_t>(cols), 0.0f,
        c.data(), static_cast<int32_t>(cols));
    return c;
}

std::vector<float> transpose(std::span<const float> matrix, int64_t rows, int64_t cols)
{
    requireMatrix("transpose", matrix, rows, cols);
    std::vector<float> out(matrix.size());
    // In a 2 × 3 matrix the value at row 0, column 1 moves from index 1 to index 1 * 2 + 0 = 2.
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t c = 0; c < cols; ++c)
            out[static_cast<size_t>(c * rows + r)] = matrix[static_cast<size_t>(r * cols + c)];
    return out;
}

std::vector<float> shiftRight(std::span<const float> matrix, int64_t rows, int64_t cols)
{
    requireMatrix("shift_right", matrix, rows, cols);
    // Each row's first value is read below, so a matrix without columns cannot be shifted.
    if (cols < 1)
        throw StyleTTS2Error::invalidTensorShape("shift_right", "at least one column", matrixText(rows, cols));
    std::vector<float> out(matrix.size());
    for (int64_t r = 0; r < rows; ++r) {
        const float* in = matrix.data() + r * cols;
        float* row = out.data() + r * cols;
        // The first column is repeated rather than filled with zero, and the last one drops out: 1
        // 2 3 becomes 1 1 2.
        row[0] = in[0];
        for (int64_t c = 1; c < cols; ++c)
            row[c] = in[c - 1];
    }
    return out;
}

MixedStyle mixStyles(std::span<const float> predicted, std::span<const float> reference, float alpha, float beta)
{
    constexpr auto dim = static_cast<size_t>(StyleTTS2Constants::styleDim);
    constexpr auto half = static_cast<size_t>(StyleTTS2Constants::styleHalfDim);
    // The loop reads both halves of both vectors up to index 255, so the sizes must match exactly.
    if (predicted.size() != dim)
        throw StyleTTS2Error::invalidTensorShape("mix_styles.predicted", "[256]", "[" + std::to_string(predicted.size()) + "]");
    if (reference.size() != dim)
        throw StyleTTS2Error::invalidTensorShape("mix_styles.reference", "[256]", "[" + std::to_string(reference.size()) + "]");
    MixedStyle mixed;
    mixed.acoustic.resize(half);
    mixed.prosodic.resize(half);
    // The first half is acoustic and weighted by alpha, the second prosodic and weighted by beta.
    // A weight of 1 takes the prediction, 0 the reference; alpha 0.3 with values 2 and 1 gives 0.6
    // + 0.7 = 1.3.
    for (size_t i = 0; i < half; ++i) {
        mixed.acoustic[i] = alpha * predicted[i] + (1.0f - alpha) * reference[i];
        mixed.prosodic[i] = beta * predicted[half + i] + (1.0f - beta) * reference[half + i];
    }
    return mixed;
}

} // namespace zerrant::StyleTTS2GlueOps
