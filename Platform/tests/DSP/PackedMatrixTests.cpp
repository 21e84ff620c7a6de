#include "Platform/DSP/PackedMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace platform;

// Row counts around the six-row tile and the row block, outputs around the
// 16-output panel, depths across several depth blocks, rows wider than the
// product: every kernel agrees with a double-precision product, with and
// without bias, writing or adding, and leaves the columns beyond `out` alone.
TEST(PackedMatrix, everyKernelMatchesTheExactProduct)
{
    struct Case {
        int64_t rows, out, in;
    };
    std::mt19937 random(5);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    for (const VectorKernel kernel : availableVectorKernels())
        for (const Case c : {Case{1, 1, 1}, Case{1, 70, 300}, Case{5, 16, 7}, Case{7, 17, 256}, Case{13, 40, 513}, Case{200, 33, 300}, Case{4, 150, 129}, Case{3, 97, 40}})
            for (const bool withBias : {false, true})
                for (const bool accumulate : {false, true}) {
                    SCOPED_TRACE(kernelName(kernel) + " "
                        + std::to_string(c.rows) + " × " + std::to_string(c.in) + " by " + std::to_string(c.out)
                        + (withBias ? ", bias" : "") + (accumulate ? ", adding" : ""));
                    const int64_t ldx = c.in + 3, ldy = c.out + 2;
                    std::vector<float> w(c.out * c.in), bias(c.out), x(c.rows * ldx), y(c.rows * ldy);
                    for (auto* t : {&w, &bias, &x, &y})
                        for (float& v : *t)
                            v = normal(random);
                    const auto before = y;
                    const PackedMatrix packed(w.data(), c.out, c.in, withBias ? bias.data() : nullptr);
                    packed.multiply(kernel, x.data(), c.rows, ldx, y.data(), ldy, accumulate);
                    for (int64_t r = 0; r < c.rows; ++r) {
                        for (int64_t o = 0; o < c.out; ++o) {
                            double expected = (accumulate ? before[r * ldy + o] : 0.0) + (withBias ? bias[o] : 0.0);
                            for (int64_t i = 0; i < c.in; ++i)
                                expected += double(x[r * ldx + i]) * w[o * c.in + i];
                            ASSERT_NEAR(y[r * ldy + o], expected, 1e-4 * std::sqrt(double(c.in)))
                                << "row " << r << ", output " << o;
                        }
                        for (int64_t o = c.out; o < ldy; ++o)
                            ASSERT_EQ(y[r * ldy + o], before[r * ldy + o]) << "row " << r << ", padding " << o;
                    }
                }
}

// A row's sums do not depend on the rows beside it: a row alone (four panels
// at a time) gives the bits it has within a tile of six, so callers may split
// rows any way they like.
TEST(PackedMatrix, aRowAloneGivesTheBitsItHasAmongOthers)
{
    std::mt19937 random(9);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    const int64_t rows = 6, out = 70, in = 300;
    std::vector<float> w(out * in), bias(out), x(rows * in), start(rows * out);
    for (auto* t : {&w, &bias, &x, &start})
        for (float& v : *t)
            v = normal(random);
    const PackedMatrix packed(w.data(), out, in, bias.data());
    for (const VectorKernel kernel : availableVectorKernels())
        for (const bool accumulate : {false, true}) {
            SCOPED_TRACE(kernelName(kernel) + (accumulate ? ", adding" : ""));
            auto together = start;
            packed.multiply(kernel, x.data(), rows, in, together.data(), out, accumulate);
            for (int64_t r = 0; r < rows; ++r) {
                std::vector<float> alone(start.begin() + r * out, start.begin() + (r + 1) * out);
                packed.multiply(kernel, x.data() + r * in, 1, in, alone.data(), out, accumulate);
                EXPECT_TRUE(std::equal(alone.begin(), alone.end(), together.begin() + r * out)) << "row " << r;
            }
        }
}

// Every kernel but the portable one gives the same bits, whatever groups of
// rows, panels and depths its tiles take: rows around the tile, outputs
// around the groups of panels the widest tiles take, depths across blocks.
TEST(PackedMatrix, theVectorKernelsGiveTheSameBits)
{
    const auto available = availableVectorKernels();
    if (available.size() < 3)
        GTEST_SKIP() << "one vector kernel on this processor";
    struct Case {
        int64_t rows, out, in;
    };
    std::mt19937 random(6);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    for (const Case c : {Case{1, 140, 300}, Case{2, 130, 129}, Case{4, 512, 128}, Case{5, 90, 60}, Case{11, 80, 251},
             Case{197, 61, 520}})
        for (const bool accumulate : {false, true}) {
            SCOPED_TRACE(std::to_string(c.rows) + " × " + std::to_string(c.in) + " by " + std::to_string(c.out)
                + (accumulate ? ", adding" : ""));
            std::vector<float> w(c.out * c.in), bias(c.out), x(c.rows * c.in), start(c.rows * c.out);
            for (auto* t : {&w, &bias, &x, &start})
                for (float& v : *t)
                    v = normal(random);
            const PackedMatrix packed(w.data(), c.out, c.in, bias.data());
            auto narrow = start, wide = start;
            packed.multiply(VectorKernel::avx2, x.data(), c.rows, c.in, narrow.data(), c.out, accumulate);
            packed.multiply(VectorKernel::avx512, x.data(), c.rows, c.in, wide.data(), c.out, accumulate);
            EXPECT_EQ(std::memcmp(narrow.data(), wide.data(), narrow.size() * sizeof(float)), 0);
        }
}

TEST(PackedMatrix, refusesAnEmptyMatrix)
{
    const float weight = 1.0f;
    EXPECT_THROW(PackedMatrix(&weight, 0, 1, nullptr), std::invalid_argument);
    EXPECT_THROW(PackedMatrix(&weight, 1, 0, nullptr), std::invalid_argument);
}
