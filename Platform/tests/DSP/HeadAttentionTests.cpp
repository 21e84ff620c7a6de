/*
 * Compares packed single-head attention with a direct softmax-weighted sum in double precision. A
 * head is built for a number of keys and a head size, its keys and values are packed once, and the
 * queries are then run against the packed data with caller-owned scratch space. The last test
 * follows a NaN through one row and checks that sizes of zero are refused.
 */
#include "Platform/DSP/HeadAttention.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Row r of the head at column offset `first` of rows `stride` floats wide,
// in double precision.
std::vector<double> exactAttention(const std::vector<float>& q, const std::vector<float>& k,
    const std::vector<float>& v, int64_t rows, int64_t count, int64_t size, int64_t stride, int64_t first,
    float scale)
{
    // The result is packed to the head's own width: column d of row r is at r · size + d, without
    // the stride of the inputs.
    std::vector<double> out(static_cast<size_t>(rows * size));
    for (int64_t r = 0; r < rows; ++r) {
        std::vector<double> weights(static_cast<size_t>(count));
        double largest = -INFINITY, total = 0;
        for (int64_t j = 0; j < count; ++j) {
            double dot = 0;
            for (int64_t d = 0; d < size; ++d)
                dot += double(q[r * stride + first + d]) * k[j * stride + first + d];
            // Stores the scaled score and tracks the largest in one step.
            largest = std::max(largest, weights[j] = dot * scale);
        }
        // Subtracting the largest score leaves the softmax unchanged, since the common factor
        // cancels in the division. It makes the largest weight exp(0) = 1, so nothing overflows
        // and the total is at least 1.
        for (double& w : weights)
            total += (w = std::exp(w - largest));
        for (int64_t j = 0; j < count; ++j)
            for (int64_t d = 0; d < size; ++d)
                out[r * size + d] += weights[j] / total * v[j * stride + first + d];
    }
    return out;
}

} // namespace

// Row counts around the six-row tile, key counts around the 16-key panel,
// head sizes on and off a panel, heads taken from the middle of wider rows,
// a long attention: every kernel agrees with a double-precision attention,
// and writes only the head's own columns.
TEST(HeadAttention, everyKernelMatchesExactAttention)
{
    struct Case {
        int64_t rows, count, size, heads;
    };
    std::mt19937 random(11);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    for (const HalfKernel kernel : availableHalfKernels())
        for (const Case c : {Case{1, 1, 16, 1}, Case{5, 15, 16, 2}, Case{6, 16, 64, 2}, Case{7, 17, 20, 3},
                 Case{13, 40, 64, 2}, Case{12, 1500, 64, 2}}) {
            SCOPED_TRACE(std::string(kernel == HalfKernel::avx2 ? "avx2 " : "portable ") + std::to_string(c.rows)
                + " rows, " + std::to_string(c.count) + " keys, size " + std::to_string(c.size));
            // One size serves all three inputs: q needs c.rows rows, k and v need c.count. For 5
            // rows, 15 keys, size 16 and 2 heads the stride is 32 and each buffer holds 15 · 32 =
            // 480 floats.
            const int64_t stride = c.size * c.heads, rows = std::max(c.rows, c.count);
            std::vector<float> q(rows * stride), k(rows * stride), v(rows * stride);
            for (auto* t : {&q, &k, &v})
                for (float& x : *t)
                    x = normal(random);
            const float scale = 1.0f / std::sqrt(static_cast<float>(c.size));
            const HeadAttention head(c.count, c.size);
            std::vector<float> packed(head.packedSize()), scratch(head.scratchSize());
            // The −7 marks columns of other heads. With two heads of 16, columns 0 to 15 must
            // still hold it afterwards.
            std::vector<float> output(c.rows * stride, -7.0f);
            const int64_t first = (c.heads - 1) * c.size; // the last head
            // Packing must come before attend, which takes keys and values only from the packed
            // buffer. The buffers are sized by the head itself.
            head.pack(k.data() + first, v.data() + first, stride, packed.data());
            head.attend(kernel, q.data() + first, c.rows, stride, packed.data(), scale, output.data() + first, stride,
                scratch.data());
            const auto expected = exactAttention(q, k, v, c.rows, c.count, c.size, stride, first, scale);
            for (int64_t r = 0; r < c.rows; ++r)
                for (int64_t col = 0; col < stride; ++col) {
                    const float got = output[r * stride + col];
                    if (col < first)
                        ASSERT_EQ(got, -7.0f) << r << ", " << col;
                    else
                        ASSERT_NEAR(got, expected[r * c.size + col - first], 2e-5) << r << ", " << col;
                }
        }
}

TEST(HeadAttention, aNaNScoreGivesItsRowNaNsAndEmptyHeadsAreRefused)
{
    const HeadAttention head(3, 16);
    std::vector<float> q(2 * 16, 0.5f), k(3 * 16, 1.0f), v(3 * 16, 2.0f);
    // Only query row 0 holds the NaN. In row 1 the three scores are equal, 16 · 0.5 · 1 · 0.25 =
    // 2, so each key weighs a third and the values, all 2, average to 2. The NaN must not leak
    // into that row.
    q[3] = NAN;
    std::vector<float> packed(head.packedSize()), scratch(head.scratchSize()), output(2 * 16);
    head.pack(k.data(), v.data(), 16, packed.data());
    head.attend(q.data(), 2, 16, packed.data(), 0.25f, output.data(), 16, scratch.data());
    for (int64_t c = 0; c < 16; ++c) {
        EXPECT_TRUE(std::isnan(output[c]));
        EXPECT_FLOAT_EQ(output[16 + c], 2.0f);
    }
    // A softmax over no keys has nothing to divide by, so the constructor refuses it, as it does a
    // head without columns.
    EXPECT_THROW(HeadAttention(0, 16), std::invalid_argument);
    EXPECT_THROW(HeadAttention(4, 0), std::invalid_argument);
}
