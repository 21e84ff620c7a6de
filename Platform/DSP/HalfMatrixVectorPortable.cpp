#include "Platform/DSP/HalfMatrixVectorKernels.h"

#include <cstring>

namespace platform::half_kernels {

namespace {

// Widens by moving the exponent and mantissa into place and rescaling by
// 2^112 (the difference of the exponent biases), which also normalises
// subnormals; infinities and NaNs get the float exponent directly.
inline float widenHalf(uint16_t bits)
{
    const uint32_t magnitude = bits & 0x7FFFu;
    uint32_t f = magnitude << 13;
    float value;
    if (magnitude >= 0x7C00u) {
        f |= 0x7F800000u;
        std::memcpy(&value, &f, sizeof value);
    } else {
        std::memcpy(&value, &f, sizeof value);
        value *= 0x1p112f;
    }
    return (bits & 0x8000u) ? -value : value;
}

} // namespace

namespace {

template <typename Widen>
void rowsTimesVector(int64_t rows, int64_t columns, int64_t lda, const float* x, const float* bias, float* y,
    Widen widen)
{
    for (int64_t r = 0; r < rows; ++r) {
        // Four partial sums, as the vector kernel keeps lanes, so long rows lose less.
        float sums[4] = {0, 0, 0, 0};
        int64_t c = 0;
        for (; c + 4 <= columns; c += 4)
            for (int lane = 0; lane < 4; ++lane)
                sums[lane] += widen(r * lda + c + lane) * x[c + lane];
        for (; c < columns; ++c)
            sums[0] += widen(r * lda + c) * x[c];
        y[r] = (sums[0] + sums[1]) + (sums[2] + sums[3]) + (bias ? bias[r] : 0.0f);
    }
}

// Row by row into y, in the order the vector kernel sums its lanes.
template <typename Widen>
void vectorTimesRows(int64_t rows, int64_t columns, int64_t lda, const float* x, float* y, Widen widen)
{
    for (int64_t c = 0; c < columns; ++c)
        y[c] = 0.0f;
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t c = 0; c < columns; ++c)
            y[c] += x[r] * widen(r * lda + c);
}

} // namespace

void portable(int64_t rows, int64_t columns, const uint16_t* a, int64_t lda, const float* x, const float* bias,
    float* y)
{
    rowsTimesVector(rows, columns, lda, x, bias, y, [a](int64_t i) { return widenHalf(a[i]); });
}

void floatPortable(int64_t rows, int64_t columns, const float* a, int64_t lda, const float* x, const float* bias,
    float* y)
{
    rowsTimesVector(rows, columns, lda, x, bias, y, [a](int64_t i) { return a[i]; });
}

void vectorPortable(int64_t rows, int64_t columns, const uint16_t* a, int64_t lda, const float* x, float* y)
{
    vectorTimesRows(rows, columns, lda, x, y, [a](int64_t i) { return widenHalf(a[i]); });
}

void floatVectorPortable(int64_t rows, int64_t columns, const float* a, int64_t lda, const float* x, float* y)
{
    vectorTimesRows(rows, columns, lda, x, y, [a](int64_t i) { return a[i]; });
}

void widenPortable(const uint16_t* source, float* destination, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        destination[i] = widenHalf(source[i]);
}

} // namespace platform::half_kernels
