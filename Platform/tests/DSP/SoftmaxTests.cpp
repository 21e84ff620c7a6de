#include "Platform/DSP/Softmax.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace platform;

namespace {

std::string kernelText(HalfKernel kernel) { return kernel == HalfKernel::avx2 ? "avx2" : "portable"; }

std::vector<double> exactSoftmax(const std::vector<float>& values, float scale)
{
    double largest = -INFINITY;
    for (const float v : values)
        largest = std::max(largest, static_cast<double>(v * scale));
    std::vector<double> out;
    double total = 0;
    for (const float v : values)
        total += out.emplace_back(std::exp(static_cast<double>(v * scale) - largest));
    for (double& v : out)
        v /= total;
    return out;
}

} // namespace

// Rows of every length around the vector width (tails included) and a long
// attention row, with scales, against a double-precision softmax.
TEST(Softmax, everyKernelMatchesTheExactSoftmax)
{
    std::mt19937 random(7);
    std::normal_distribution<float> normal(0.0f, 6.0f);
    for (const HalfKernel kernel : availableHalfKernels())
        for (const int64_t count : {1, 2, 7, 8, 9, 15, 16, 17, 1500})
            for (const float scale : {1.0f, 0.125f, 3.0f}) {
                SCOPED_TRACE(kernelText(kernel) + " " + std::to_string(count) + " scale " + std::to_string(scale));
                std::vector<float> values(static_cast<size_t>(count));
                for (float& v : values)
                    v = normal(random);
                const auto expected = exactSoftmax(values, scale);
                softmaxInPlace(kernel, values.data(), count, scale);
                double sum = 0;
                for (int64_t i = 0; i < count; ++i) {
                    ASSERT_NEAR(values[i], expected[i], 2e-6 * expected[i] + 1e-12) << i;
                    sum += values[i];
                }
                EXPECT_NEAR(sum, 1.0, 1e-5);
            }
}

// The vector exponential over its whole range: large negative inputs reach
// zero (not a denormal clamp), NaNs spread to the row, -inf weighs nothing.
TEST(Softmax, extremeInputs)
{
    for (const HalfKernel kernel : availableHalfKernels()) {
        SCOPED_TRACE(kernelText(kernel));
        std::vector<float> row(24, 0.0f);
        row[3] = -1000.0f;
        row[20] = -std::numeric_limits<float>::infinity();
        softmaxInPlace(kernel, row.data(), 24);
        EXPECT_EQ(row[3], 0.0f);
        EXPECT_EQ(row[20], 0.0f);
        EXPECT_NEAR(row[0], 1.0f / 22.0f, 1e-7f);

        std::vector<float> withNaN(24, 1.0f);
        withNaN[5] = std::numeric_limits<float>::quiet_NaN();
        softmaxInPlace(kernel, withNaN.data(), 24);
        for (const float v : withNaN)
            EXPECT_TRUE(std::isnan(v));

        // A sweep of differences from the largest, against std::exp.
        std::vector<float> sweep;
        for (float x = -87.0f; x <= 0.0f; x += 0.173f)
            sweep.push_back(x);
        sweep.push_back(0.0f);
        auto expected = exactSoftmax(sweep, 1.0f);
        softmaxInPlace(kernel, sweep.data(), static_cast<int64_t>(sweep.size()));
        for (size_t i = 0; i < sweep.size(); ++i)
            ASSERT_NEAR(sweep[i], expected[i], 4e-7 * expected[i]) << i;
    }
}

// A vocabulary's normaliser: lengths around the eight-lane body, a dominant
// score beside tens of thousands of tiny terms (a float sum per lane would
// drop the ones added to it), forbidden scores; a NaN gives NaN.
TEST(Softmax, everyKernelSumsExponentialsAsDoublePrecisionDoes)
{
    std::mt19937 random(3);
    std::normal_distribution<float> normal(0.0f, 4.0f);
    for (const HalfKernel kernel : availableHalfKernels())
        for (const int64_t count : {1, 7, 8, 9, 51865}) {
            SCOPED_TRACE(std::string(kernel == HalfKernel::avx2 ? "avx2 " : "portable ") + std::to_string(count));
            std::vector<float> spread(count), dominated(count, -20.0f);
            for (float& v : spread)
                v = normal(random);
            dominated[count / 2] = 0.0f;
            spread[0] = -std::numeric_limits<float>::infinity();
            for (const auto* values : {&spread, &dominated}) {
                double expected = 0;
                for (const float v : *values)
                    expected += std::exp(double(v) - 1.5);
                EXPECT_NEAR(sumOfExponentials(kernel, values->data(), count, 1.5f), expected, 1e-6 * expected);
            }
            spread[count - 1] = std::numeric_limits<float>::quiet_NaN();
            EXPECT_TRUE(std::isnan(sumOfExponentials(kernel, spread.data(), count, 1.5f)));
        }
}
