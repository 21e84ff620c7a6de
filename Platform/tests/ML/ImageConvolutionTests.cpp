/*
 * Checks the Winograd and the direct image convolution against a plain loop in double precision.
 * Both tests hand a table of cases and a callback to expectTheConvolution, which draws random
 * data, gets the reference from direct and runs the callback for the available vector kernels at
 * several thread counts. A kernel's first run is held to the reference within a tolerance; its
 * later runs are compared bit by bit with that first one. The model thread count outlives a single
 * call, so it is put back at the end.
 */
#include "Platform/DSP/DirectConvolution.h"
#include "Platform/DSP/WinogradConvolution.h"
#include "Platform/ML/Diarizer/ImageConvolution.h"
#include "Platform/ML/ModelThreads.h"

#include "MLTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace platform;

namespace {

// The last two fields default to a 3 × 3 kernel of stride 1, which is why the Winograd rows stop
// after their three flags.
struct Case {
    int64_t height, width, in, out;
    bool bias, residual, relu;
    int64_t kernel = 3, stride = 1;
};

// The integer division drops a last step that does not fit. A side of 8 with kernel 3 and stride 2
// gives (8 + 2 - 3) / 2 + 1 = 4 outputs, a side of 9 gives 5.
int64_t outputSize(const Case& c, int64_t size) { return (size + 2 * (c.kernel / 2) - c.kernel) / c.stride + 1; }

// The convolution padded by half its kernel in double precision, channels
// last.
std::vector<double> direct(const Case& c, const std::vector<float>& x, const std::vector<float>& weights, const std::vector<float>& bias,
    const std::vector<float>& residual)
{
    const int64_t height = outputSize(c, c.height), width = outputSize(c, c.width), padding = c.kernel / 2;
    std::vector<double> y(static_cast<size_t>(height * width * c.out));
    for (int64_t i = 0; i < height; ++i)
        for (int64_t j = 0; j < width; ++j)
            for (int64_t o = 0; o < c.out; ++o) {
                double sum = c.bias ? bias[o] : 0.0;
                for (int64_t k = 0; k < c.kernel; ++k)
                    for (int64_t l = 0; l < c.kernel; ++l) {
                        // With kernel 3 the padding is 1, so output 0 starts at row -1. Positions
                        // outside the image count as zeros and are skipped.
                        const int64_t row = i * c.stride + k - padding, column = j * c.stride + l - padding;
                        if (row < 0 || row >= c.height || column < 0 || column >= c.width)
                            continue;
                        // The image is channels last, but the weights are laid out as output,
                        // input, kernel row, kernel column. Swapping two of these would still stay
                        // inside the arrays and give wrong sums.
                        for (int64_t n = 0; n < c.in; ++n)
                            sum += double(x[(row * c.width + column) * c.in + n])
                                * weights[((o * c.in + n) * c.kernel + k) * c.kernel + l];
                    }
                const int64_t at = (i * width + j) * c.out + o;
                // The residual joins before the ReLU, so a negative sum can be lifted above zero
                // by it.
                if (c.residual)
                    sum += residual[at];
                y[at] = c.relu ? std::max(0.0, sum) : sum;
            }
    return y;
}

std::string describe(const Case& c)
{
    return std::to_string(c.height) + " × " + std::to_string(c.width) + ", " + std::to_string(c.in) + " → " + std::to_string(c.out)
        + ", kernel " + std::to_string(c.kernel) + " stride " + std::to_string(c.stride) + (c.bias ? ", bias" : "")
        + (c.residual ? ", residual" : "") + (c.relu ? ", ReLU" : "");
}

using Convolve = std::function<void(const Case&, const std::vector<float>& weights, const std::vector<float>& bias,
    const std::vector<float>& x, const std::vector<float>& residual, std::vector<float>& y, VectorKernel kernel)>;

// Every kernel within `tolerance` of the double-precision convolution (over
// the largest output and the square root of its terms), the same bits on 1,
// 2 and 8 threads, and the vector kernels the same bits as each other.
void expectTheConvolution(const std::vector<Case>& cases, double tolerance, const Convolve& convolve)
{
    const mltest::RestoredThreadCount restored;
    // A fixed seed repeats the same data on each run. The generator carries on from case to case,
    // so a case put in the middle changes the numbers of those after it.
    std::mt19937 random(3);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c));
        const int64_t outputs = outputSize(c, c.height) * outputSize(c, c.width) * c.out;
        // Bias and residual are drawn even for cases that do not use them; the flags in the case
        // decide whether they are passed on.
        std::vector<float> x(c.height * c.width * c.in), weights(c.out * c.in * c.kernel * c.kernel), bias(c.out), residual(outputs);
        for (auto* values : {&x, &weights, &bias, &residual})
            for (float& v : *values)
                v = normal(random);
        const auto expected = direct(c, x, weights, bias, residual);
        // The tiny start value keeps the division below defined when the expected outputs are all
        // zero, as a ReLU can leave them in a small image.
        double scale = 1e-30;
        for (const double v : expected)
            scale = std::max(scale, std::abs(v));
        std::vector<float> vectorBits;
        for (const VectorKernel kernel : availableVectorKernels()) {
            SCOPED_TRACE(kernelName(kernel));
            std::vector<float> reference;
            for (const int threads : {1, 2, 8}) {
                SCOPED_TRACE(std::to_string(threads) + " threads");
                setModelThreadCount(threads);
                // An element the convolution does not write stays NaN, which is unequal even to
                // itself, so the exact comparisons between thread counts fail on it.
                std::vector<float> y(expected.size(), NAN);
                convolve(c, weights, bias, x, residual, y, kernel);
                if (reference.empty()) {
                    double worst = 0;
                    for (size_t i = 0; i < y.size(); ++i)
                        worst = std::max(worst, std::abs(y[i] - expected[i]));
                    // Rounding errors grow about as the root of the number of terms. For 64 input
                    // channels and a 3 × 3 kernel that is √576 = 24, so a tolerance of 2e-6 allows
                    // 4.8e-5 of the largest output.
                    EXPECT_LT(worst / scale, tolerance * std::sqrt(double(c.kernel * c.kernel * c.in)))
                        << "worst difference " << worst << " of " << scale;
                    reference = y;
                } else
                    EXPECT_EQ(y, reference);
            }
            // The portable kernel is held to the tolerance and to its own bits across threads, but
            // not to the bits of the vector kernels.
            if (kernel == VectorKernel::portable)
                continue;
            if (vectorBits.empty())
                vectorBits = reference;
            else
                EXPECT_EQ(reference, vectorBits);
        }
    }
}

} // namespace

// Images smaller than a tile, sides not a multiple of it, one to 64 input
// channels, output groups split and partly filled.
TEST(WinogradConvolution, MatchesTheDirectConvolutionAndGivesTheSameBitsOnAnyThreads)
{
    expectTheConvolution(
        {
            {1, 1, 1, 1, true, false, false},
            {3, 2, 3, 5, false, true, true},
            {5, 7, 1, 32, true, false, true},
            {9, 13, 3, 17, true, true, false},
            {8, 12, 32, 32, false, false, true},
            {41, 57, 32, 33, true, true, true},
            {10, 23, 64, 70, true, true, true},
            {6, 130, 64, 64, true, false, false},
        },
        2e-6, [](const Case& c, const auto& weights, const auto& bias, const auto& x, const auto& residual, auto& y, VectorKernel kernel) {
            // A null pointer stands for an absent bias here, and for an absent residual in the
            // call below.
            const WinogradConvolution convolution(weights.data(), c.bias ? bias.data() : nullptr, c.out, c.in);
            convolveImage(convolution, x.data(), c.height, c.width, c.residual ? residual.data() : nullptr, c.relu, y.data(), kernel);
        });
}

// Strided and 1 × 1 kernels, sides odd and even (the last output reading
// past the edge or not), rows wider than a run.
TEST(DirectConvolution, MatchesTheDoublePrecisionConvolutionAndGivesTheSameBitsOnAnyThreads)
{
    // The last two numbers are kernel and stride. At width 499 the last of 250 outputs reads
    // columns 497 to 499, one past the edge; at width 8 the last of 4 reads columns 5 to 7 and
    // stays inside.
    expectTheConvolution(
        {
            {1, 1, 1, 1, true, false, false, 3, 2},
            {5, 8, 3, 5, false, false, true, 3, 2},
            {9, 13, 32, 64, true, false, true, 3, 2},
            {10, 499, 32, 17, true, false, false, 3, 2},
            {7, 9, 64, 70, true, false, false, 1, 2},
            {6, 11, 3, 32, false, false, true, 3, 1},
        },
        1e-6, [](const Case& c, const auto& weights, const auto& bias, const auto& x, const auto&, auto& y, VectorKernel kernel) {
            const DirectConvolution convolution(weights.data(), c.bias ? bias.data() : nullptr, c.out, c.in, c.kernel, c.stride);
            convolveImage(convolution, x.data(), c.height, c.width, c.relu, y.data(), kernel);
        });
}
