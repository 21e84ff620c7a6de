/*
 * Holds a weight matrix in one of two precisions and multiplies ranges of its rows, and normalises
 * single vectors. StepMatrix::of fills either `half` or `full`, and the other methods choose their
 * kernel by whether `half` is empty, so the two must not be filled together. Products take a row
 * range and write from the start of `y`, which lets callers split one matrix among threads.
 */
#include "Platform/ML/Whisper/WhisperStepMatrix.h"

#include "Platform/DSP/HalfMatrixVector.h"
#include "Platform/ML/Float16.h"

#include <algorithm>
#include <cmath>

namespace platform::whisper_checkpoint {

namespace {

// Largest magnitude a half-precision number holds.
constexpr float kHalfLargest = 65504.0f;
constexpr double kNormEpsilon = 1e-5;

} // namespace

StepMatrix StepMatrix::of(const float* weights, int64_t out, int64_t in, const float* bias, bool halfPrecision)
{
    StepMatrix matrix;
    matrix.out = out;
    matrix.in = in;
    const auto count = static_cast<size_t>(out * in);
    if (bias)
        matrix.bias.assign(bias, bias + out);
    // One weight beyond the range keeps the whole matrix in float32, since a half would turn it
    // into infinity. A NaN fails the comparison too and has the same effect.
    const bool fits = std::all_of(weights, weights + count, [](float w) { return std::fabs(w) <= kHalfLargest; });
    if (halfPrecision && fits) {
        matrix.half.resize(count);
        convertFloatToHalf(weights, matrix.half.data(), count);
    } else {
        matrix.full.assign(weights, weights + count);
    }
    return matrix;
}

void StepMatrix::multiply(int64_t first, int64_t last, const float* x, float* y) const
{
    if (first >= last)
        return;
    // The bias moves with the range: for rows [4, 8), y[0] takes bias[4].
    const float* b = bias.empty() ? nullptr : bias.data() + first;
    if (!half.empty())
        halfMatrixVector(last - first, in, half.data() + first * in, in, x, b, y);
    else
        floatMatrixVector(last - first, in, full.data() + first * in, in, x, b, y);
}

void StepMatrix::sumRows(int64_t first, int64_t last, const float* x, float* y) const
{
    if (!half.empty())
        halfVectorMatrix(last - first, in, half.data() + first * in, in, x, y);
    else
        floatVectorMatrix(last - first, in, full.data() + first * in, in, x, y);
}

void StepMatrix::row(int64_t r, float* values) const
{
    if (!half.empty())
        widenHalves(half.data() + r * in, values, in);
    else
        std::copy_n(full.data() + r * in, in, values);
}

int64_t StepMatrix::bytes() const
{
    return static_cast<int64_t>(half.size() * sizeof(uint16_t) + full.size() * sizeof(float));
}

// Mean and variance are summed in double to limit rounding over wide vectors. Both are complete
// before the first write, so `y` may be the same array as `x`.
void StepNorm::apply(const float* x, float* y) const
{
    const auto n = static_cast<int64_t>(weight.size());
    double sum = 0;
    for (int64_t i = 0; i < n; ++i)
        sum += x[i];
    const double mean = sum / static_cast<double>(n);
    double squares = 0;
    for (int64_t i = 0; i < n; ++i)
        squares += (x[i] - mean) * (x[i] - mean);
    // The epsilon inside the root keeps the scale finite when all inputs are equal: the variance
    // is then 0 and the scale about 316, applied to differences of about 0.
    const auto scale = static_cast<float>(1.0 / std::sqrt(squares / static_cast<double>(n) + kNormEpsilon));
    const auto centre = static_cast<float>(mean);
    for (int64_t i = 0; i < n; ++i)
        y[i] = (x[i] - centre) * scale * weight[i] + bias[i];
}

} // namespace platform::whisper_checkpoint
