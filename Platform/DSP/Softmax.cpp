/*
 * Turns scaled values into softmax weights in place and sums shifted exponentials. The overloads
 * without a kernel pass on the fastest one; the others check that it can run, settle empty input
 * themselves and call the AVX2 version or, for any other kernel, the portable one.
 */
#include "Platform/DSP/Softmax.h"

#include "Platform/DSP/SoftmaxKernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

namespace softmax_kernels {

void portable(float* values, int64_t count, float scale)
{
    // Subtracting the largest scaled value makes the top exponent 0, so finite inputs cannot
    // overflow: 1000 and 1000 give 0.5 each, though e^1000 is infinite in float.
    float largest = -std::numeric_limits<float>::infinity();
    for (int64_t i = 0; i < count; ++i)
        largest = std::max(largest, values[i] * scale);
    float total = 0;
    for (int64_t i = 0; i < count; ++i)
        total += (values[i] = std::exp(values[i] * scale - largest));
    for (int64_t i = 0; i < count; ++i)
        values[i] /= total;
}

double portableSum(const float* values, int64_t count, float shift)
{
    // Adds in double so that small float terms are not rounded away against a large sum.
    double sum = 0;
    for (int64_t i = 0; i < count; ++i)
        sum += std::exp(values[i] - shift);
    return sum;
}

} // namespace softmax_kernels

void softmaxInPlace(float* values, int64_t count, float scale)
{
    softmaxInPlace(fastestHalfKernel(), values, count, scale);
}

void softmaxInPlace(HalfKernel kernel, float* values, int64_t count, float scale)
{
    requireRunnable(kernel);
    if (count <= 0)
        return;
    if (kernel == HalfKernel::avx2)
        softmax_kernels::avx2(values, count, scale);
    else
        softmax_kernels::portable(values, count, scale);
}

double sumOfExponentials(const float* values, int64_t count, float shift)
{
    return sumOfExponentials(fastestHalfKernel(), values, count, shift);
}

double sumOfExponentials(HalfKernel kernel, const float* values, int64_t count, float shift)
{
    requireRunnable(kernel);
    if (count <= 0)
        return 0;
    return kernel == HalfKernel::avx2 ? softmax_kernels::avx2Sum(values, count, shift)
                                      : softmax_kernels::portableSum(values, count, shift);
}

} // namespace platform
