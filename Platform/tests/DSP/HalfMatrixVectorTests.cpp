/*
 * Checks the products of half-precision and float matrices with vectors, and the widening of
 * halves to float, on each kernel that this machine offers. Random matrices are made as bit
 * patterns together with their exact double values, so one matrix feeds both the half and the
 * float entry points and the reference sum. Output buffers carry one marked slot past the end to
 * catch overruns. Special values, refused shapes and the order of the kernel list have tests of
 * their own.
 */
#include "Platform/DSP/HalfMatrixVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace platform;

namespace {

// The matrix is stored as rows · lda elements, with lda at least columns; elements past the
// columns are filled but must not affect the result. With bias false the matrix-vector test passes
// a null pointer. The vector-matrix test does not read bias.
struct HalfShape {
    int64_t rows, columns, lda;
    bool bias;
};

// Random half-precision bits over normal numbers of a few binades, with
// zeros and subnormals among them, and their exact values decoded apart
// from the code under test.
struct HalfMatrix {
    // Index i of both vectors is the same number, once as bits and once decoded.
    std::vector<uint16_t> bits;
    std::vector<double> values;
};

HalfMatrix randomHalves(size_t count, std::mt19937& random)
{
    // Biased exponents 10 to 17 cover magnitudes from 2^−5 up to just under 8, so products stay
    // far from overflow and sums keep terms of similar size.
    std::uniform_int_distribution<int> exponent(10, 17), mantissa(0, 1023), sign(0, 1), kind(0, 19);
    HalfMatrix m;
    for (size_t i = 0; i < count; ++i) {
        const int s = sign(random), f = mantissa(random), k = kind(random);
        const int e = k == 0 ? 0 : exponent(random); // one in twenty subnormal or zero
        // Sign in bit 15, five exponent bits from bit 10, ten fraction bits below. Sign 1,
        // exponent 16 and fraction 512 pack to 0xC200, which is −(1 + 0.5) · 2 = −3.
        m.bits.push_back(static_cast<uint16_t>((s << 15) | (e << 10) | f));
        // Exponent 0 has no implied leading 1 and uses the fixed scale 2^−14, so fraction 0 gives
        // zero and fraction 1 gives 2^−24.
        const double magnitude = e == 0 ? std::ldexp(f / 1024.0, -14) : std::ldexp(1.0 + f / 1024.0, e - 15);
        m.values.push_back(s ? -magnitude : magnitude);
    }
    return m;
}

std::string kernelName(HalfKernel kernel) { return kernel == HalfKernel::avx2 ? "avx2" : "portable"; }

// Names the failing combination in the trace, for example "avx2 half 5x15 lda 16".
std::string caseName(HalfKernel kernel, bool halves, const HalfShape& shape)
{
    return kernelName(kernel) + (halves ? " half " : " float ") + std::to_string(shape.rows) + "x"
        + std::to_string(shape.columns) + " lda " + std::to_string(shape.lda);
}

std::vector<float> normals(int64_t count, std::mt19937& random)
{
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::vector<float> values(static_cast<size_t>(count));
    for (auto& v : values)
        v = normal(random);
    return values;
}

} // namespace

TEST(HalfMatrixVector, everyKernelMatchesTheExactProductOnOddShapesAndTails)
{
    // Zero rows must write nothing, a single element is the smallest product, and the other sizes
    // lie on and beside powers of two so that both full blocks and leftovers are run.
    const HalfShape shapes[] = {{0, 5, 5, true}, {1, 1, 1, false}, {3, 7, 9, true}, {4, 8, 8, false},
        {5, 15, 16, true}, {7, 16, 19, false}, {9, 17, 17, true}, {64, 512, 512, true}, {33, 1031, 1040, false}};
    std::mt19937 random(11);
    for (const HalfKernel kernel : availableHalfKernels())
        for (const auto& shape : shapes)
            for (const bool halves : {true, false}) {
                SCOPED_TRACE(caseName(kernel, halves, shape));
                const auto a = randomHalves(static_cast<size_t>(shape.rows * shape.lda), random);
                // Float holds each half value exactly, so both entry points multiply the same
                // matrix and one reference serves them.
                const std::vector<float> floats(a.values.begin(), a.values.end());
                const auto x = normals(shape.columns, random);
                const auto bias = normals(shape.rows, random);
                // Computes any run of rows by moving the matrix pointer by first · lda and the
                // bias by first, while x stays whole. This lets the loop below ask for one row by
                // itself.
                const auto product = [&](int64_t first, int64_t rows, float* y) {
                    const float* b = shape.bias ? bias.data() + first : nullptr;
                    if (halves)
                        halfMatrixVector(kernel, rows, shape.columns, a.bits.data() + first * shape.lda, shape.lda,
                            x.data(), b, y);
                    else
                        floatMatrixVector(kernel, rows, shape.columns, floats.data() + first * shape.lda, shape.lda,
                            x.data(), b, y);
                };
                // One slot past the rows shows a write beyond them.
                std::vector<float> y(shape.rows + 1, 12345.0f);
                product(0, shape.rows, y.data());
                for (int64_t r = 0; r < shape.rows; ++r) {
                    // A row alone gives the same bits as among the others:
                    // callers split rows among threads and rely on it.
                    float alone = 0;
                    product(r, 1, &alone);
                    // Compared for equality, not closeness: the result of a row must not depend on
                    // which rows are computed with it.
                    EXPECT_EQ(alone, y[r]) << "row " << r;
                    // The magnitude adds the absolute terms. Terms of opposite sign can cancel to
                    // a tiny sum while their rounding errors remain, so the tolerance follows the
                    // magnitude, not the sum.
                    double exact = shape.bias ? bias[r] : 0.0, magnitude = std::abs(exact);
                    for (int64_t c = 0; c < shape.columns; ++c) {
                        exact += a.values[r * shape.lda + c] * x[c];
                        magnitude += std::abs(a.values[r * shape.lda + c] * x[c]);
                    }
                    // Single-precision accumulation: a few ulps per term at most.
                    EXPECT_NEAR(y[r], exact, 1e-6 * static_cast<double>(shape.columns + 1) * magnitude) << "row " << r;
                }
                EXPECT_EQ(y[shape.rows], 12345.0f);
            }
}

// The vector times the matrix, from half bits and from their float values:
// column counts around the 32- and 8-wide blocks, rows from none to a head's.
TEST(HalfMatrixVector, everyKernelMatchesTheExactVectorTimesMatrix)
{
    // With no rows the exact sum and the tolerance are both 0, so the output must be set to 0 and
    // not left at 12345. With no columns only the marker slot exists, and it must survive.
    const HalfShape shapes[] = {{0, 5, 5, false}, {3, 0, 4, false}, {1, 1, 1, false}, {3, 7, 9, false},
        {5, 8, 8, false}, {4, 31, 33, false}, {6, 32, 32, false}, {7, 41, 448, false}, {64, 71, 448, false},
        {64, 448, 448, false}};
    std::mt19937 random(12);
    for (const HalfKernel kernel : availableHalfKernels())
        for (const auto& shape : shapes)
            for (const bool halves : {true, false}) {
                SCOPED_TRACE(caseName(kernel, halves, shape));
                const auto a = randomHalves(static_cast<size_t>(shape.rows * shape.lda), random);
                const std::vector<float> floats(a.values.begin(), a.values.end());
                // Here x has one value per row and y one per column, the reverse of the
                // matrix-vector product.
                const auto x = normals(shape.rows, random);
                // One slot past the columns shows a write beyond them.
                std::vector<float> y(shape.columns + 1, 12345.0f);
                if (halves)
                    halfVectorMatrix(kernel, shape.rows, shape.columns, a.bits.data(), shape.lda, x.data(), y.data());
                else
                    floatVectorMatrix(kernel, shape.rows, shape.columns, floats.data(), shape.lda, x.data(), y.data());
                for (int64_t c = 0; c < shape.columns; ++c) {
                    double exact = 0, magnitude = 0;
                    for (int64_t r = 0; r < shape.rows; ++r) {
                        exact += a.values[r * shape.lda + c] * x[r];
                        magnitude += std::abs(a.values[r * shape.lda + c] * x[r]);
                    }
                    EXPECT_NEAR(y[c], exact, 1e-6 * static_cast<double>(shape.rows + 1) * magnitude) << "column " << c;
                }
                EXPECT_EQ(y[shape.columns], 12345.0f);
            }
    const std::vector<uint16_t> a(6);
    const std::vector<float> x(3);
    std::vector<float> y(3);
    // Rows of 2 cannot hold 3 columns, so the shape is refused here as in the matrix-vector
    // product.
    EXPECT_THROW(halfVectorMatrix(2, 3, a.data(), 2, x.data(), y.data()), std::invalid_argument);
}

TEST(HalfMatrixVector, infinitiesAndNaNsReachTheResult)
{
    const uint16_t positiveInfinity = 0x7C00, one = 0x3C00, nan = 0x7E00;
    // The rows are {∞, 1, 1} and {1, NaN, 1}. As x is positive, the first sums to +∞ and the
    // second to NaN; neither may be turned into a finite number by widening or accumulation.
    const std::vector<uint16_t> a{positiveInfinity, one, one, one, nan, one};
    const std::vector<float> x{1.0f, 2.0f, 3.0f};
    for (const HalfKernel kernel : availableHalfKernels()) {
        std::vector<float> y(2);
        halfMatrixVector(kernel, 2, 3, a.data(), 3, x.data(), nullptr, y.data());
        EXPECT_TRUE(std::isinf(y[0]) && y[0] > 0) << kernelName(kernel);
        EXPECT_TRUE(std::isnan(y[1])) << kernelName(kernel);
    }
}

TEST(HalfMatrixVector, refusesRowsShorterThanTheColumns)
{
    const std::vector<uint16_t> a(6);
    const std::vector<float> x(3);
    std::vector<float> y(3);
    EXPECT_THROW(halfMatrixVector(3, 3, a.data(), 2, x.data(), nullptr, y.data()), std::invalid_argument);
}

TEST(HalfMatrixVector, theFastestKernelIsAvailable)
{
    const auto kernels = availableHalfKernels();
    ASSERT_FALSE(kernels.empty());
    // Callers can rely on the order: the portable kernel comes first and the fastest last. Where
    // only the portable one exists, it is both.
    EXPECT_EQ(kernels.front(), HalfKernel::portable);
    EXPECT_EQ(kernels.back(), fastestHalfKernel());
}

// Every one of the 65 536 patterns, through every kernel, at an odd count
// so the vector kernel's tail is crossed too.
TEST(HalfMatrixVector, widensEveryHalfPattern)
{
    // The count is 65 539. The last three indices wrap in the cast to patterns 0, 1 and 2, so the
    // tail beyond the full range has known values too.
    std::vector<uint16_t> bits(65536 + 3);
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] = static_cast<uint16_t>(i);
    for (const HalfKernel kernel : availableHalfKernels()) {
        std::vector<float> widened(bits.size() + 1, 7.0f);
        widenHalves(kernel, bits.data(), widened.data(), static_cast<int64_t>(bits.size()));
        for (size_t i = 0; i < bits.size(); ++i) {
            const int e = (bits[i] >> 10) & 0x1F, f = bits[i] & 0x3FF;
            const bool negative = bits[i] & 0x8000;
            // NaN compares unequal to itself, so it is tested by class alone; its sign and payload
            // are left open.
            if (e == 0x1F && f != 0) {
                ASSERT_TRUE(std::isnan(widened[i])) << kernelName(kernel) << " " << i;
                continue;
            }
            // Widening is exact, so equality is right: 0x3C00 gives 1, 0x0001 gives 2^−24 and
            // 0x7BFF gives 65504.
            const double magnitude = e == 0x1F ? INFINITY
                : e == 0                       ? std::ldexp(f / 1024.0, -14)
                                               : std::ldexp(1.0 + f / 1024.0, e - 15);
            ASSERT_EQ(widened[i], negative ? -magnitude : magnitude) << kernelName(kernel) << " " << i;
            // Equality treats −0 and +0 as the same, so pattern 0x8000 needs this check of the
            // sign.
            ASSERT_EQ(std::signbit(widened[i]), negative) << kernelName(kernel) << " " << i;
        }
        EXPECT_EQ(widened.back(), 7.0f);
    }
}
