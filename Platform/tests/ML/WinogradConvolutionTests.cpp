/*
 * Checks a fast 3 × 3 convolution against a plain double-precision one over a table of image
 * shapes. Each case draws its data from one seeded generator, computes the expected output once,
 * then runs the available kernels at three thread counts. A kernel's first run is compared with
 * the expected values within a tolerance, and its later runs must equal that first one exactly.
 * Kernels other than the portable one must also equal each other.
 */
#include "Platform/DSP/WinogradConvolution.h"
#include "Platform/ML/Diarizer/ImageConvolution.h"
#include "Platform/ML/ModelThreads.h"

#include "MLTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace platform;

namespace {

struct Case {
    int64_t height, width, in, out;
    bool bias, residual, relu;
};

// The 3 × 3 convolution of stride 1 and padding 1 in double precision,
// channels last.
std::vector<double> direct(const Case& c, const std::vector<float>& x, const std::vector<float>& weights, const std::vector<float>& bias,
    const std::vector<float>& residual)
{
    std::vector<double> y(static_cast<size_t>(c.height * c.width * c.out));
    for (int64_t i = 0; i < c.height; ++i)
        for (int64_t j = 0; j < c.width; ++j)
            for (int64_t o = 0; o < c.out; ++o) {
                double sum = c.bias ? bias[o] : 0.0;
                for (int64_t k = 0; k < 3; ++k)
                    for (int64_t l = 0; l < 3; ++l) {
                        const int64_t row = i + k - 1, column = j + l - 1;
                        // Padding counts as zeros, so neighbours outside the image are skipped. In
                        // a 1 × 1 image only k = l = 1 contributes.
                        if (row < 0 || row >= c.height || column < 0 || column >= c.width)
                            continue;
                        // Weights are ordered by output, input, kernel row, kernel column: with 3
                        // inputs, o = 1, n = 2, k = 0, l = 1 reads index ((1 * 3 + 2) * 3 + 0) * 3
                        // + 1 = 46.
                        for (int64_t n = 0; n < c.in; ++n)
                            sum += double(x[(row * c.width + column) * c.in + n]) * weights[((o * c.in + n) * 3 + k) * 3 + l];
                    }
                const int64_t at = (i * c.width + j) * c.out + o;
                if (c.residual)
                    sum += residual[at];
                // The residual is already in the sum when ReLU clips it: a sum of -1 with a
                // residual of 3 gives 2, where clipping first would give 3.
                y[at] = c.relu ? std::max(0.0, sum) : sum;
            }
    return y;
}

std::string describe(const Case& c)
{
    return std::to_string(c.height) + " × " + std::to_string(c.width) + ", " + std::to_string(c.in) + " → " + std::to_string(c.out)
        + (c.bias ? ", bias" : "") + (c.residual ? ", residual" : "") + (c.relu ? ", ReLU" : "");
}

} // namespace

// Images smaller than a tile, sides not a multiple of it, one to 64 input
// channels, output groups split and partly filled: every kernel agrees with
// the direct convolution, the same bits on 1, 2 and 8 threads, and the
// vector kernels the same bits as each other.
TEST(WinogradConvolution, MatchesTheDirectConvolutionAndGivesTheSameBitsOnAnyThreads)
{
    const mltest::RestoredThreadCount restored;
    const Case cases[] = {
        {1, 1, 1, 1, true, false, false},
        {3, 2, 3, 5, false, true, true},
        {5, 7, 1, 32, true, false, true},
        {9, 13, 3, 17, true, true, false},
        {8, 12, 32, 32, false, false, true},
        {41, 57, 32, 33, true, true, true},
        {10, 23, 64, 70, true, true, true},
        {6, 130, 64, 64, true, false, false},
    };
    // One generator serves the whole table, so adding or moving a case changes the data of those
    // after it.
    std::mt19937 random(3);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c));
        std::vector<float> x(c.height * c.width * c.in), weights(c.out * c.in * 9), bias(c.out), residual(c.height * c.width * c.out);
        // Bias and residual are filled even where a case ignores them, so switching a flag leaves
        // the random sequence as it was.
        for (auto* values : {&x, &weights, &bias, &residual})
            for (float& v : *values)
                v = normal(random);
        const WinogradConvolution convolution(weights.data(), c.bias ? bias.data() : nullptr, c.out, c.in);
        const auto expected = direct(c, x, weights, bias, residual);
        // The small floor keeps the division below defined if every expected value is zero, as
        // when ReLU clips them all.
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
                // An element the kernel leaves unwritten stays NaN, which is unequal even to
                // itself, so the exact comparison at the later thread counts fails on it.
                std::vector<float> y(expected.size(), NAN);
                convolveImage(convolution, x.data(), c.height, c.width, c.residual ? residual.data() : nullptr, c.relu, y.data(), kernel);
                if (reference.empty()) {
                    double worst = 0;
                    for (size_t i = 0; i < y.size(); ++i)
                        worst = std::max(worst, std::abs(y[i] - expected[i]));
                    // The allowance is relative to the largest expected value and grows with the
                    // square root of the 9 * in products per output: 6e-6 for one channel, 4.8e-5
                    // for 64.
                    EXPECT_LT(worst / scale, 2e-6 * std::sqrt(9.0 * c.in)) << "worst difference " << worst << " of " << scale;
                    reference = y;
                } else
                    EXPECT_EQ(y, reference);
            }
            // The portable kernel is held to the tolerance and to itself across thread counts, not
            // to the bits of the vector kernels.
            if (kernel == VectorKernel::portable)
                continue;
            if (vectorBits.empty())
                vectorBits = reference;
            else
                EXPECT_EQ(reference, vectorBits);
        }
    }
}
