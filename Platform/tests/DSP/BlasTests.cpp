/*
 * Compares the matrix and vector routines with plain loops or sums worked by hand. The matrix
 * tests fill their operands with a repeatable pattern, keep a copy of the output from before the
 * call, and recompute each element from the definition, including the share of the old output.
 * Other tests cover empty vectors, strides, which library was loaded and the thread count, which
 * is shared by later calls and so is put back.
 */
#include "Platform/DSP/Blas.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

using namespace platform;
using blas::Transpose;

namespace {

// Element (r, c) of op(M) for a row-major M with leading dimension ld.
template <typename T>
double element(const std::vector<T>& m, int32_t ld, Transpose transpose, int32_t r, int32_t c)
{
    // Transposing swaps the indices, not the storage. With ld 6, element (1, 2) is m[8] as stored
    // and m[13] when transposed.
    return transpose == Transpose::yes ? m[c * ld + r] : m[r * ld + c];
}

template <typename T = double>
std::vector<T> filled(size_t count, double start)
{
    std::vector<T> values(count);
    // The pattern has period 33, so neighbouring rows differ and a wrong offset changes the sums.
    // From start 1 it begins 1, 7.5, 3.
    for (size_t i = 0; i < count; ++i)
        values[i] = static_cast<T>(start + static_cast<double>((i * 7) % 11) - 0.5 * static_cast<double>(i % 3));
    return values;
}

// m × k times k × n; leading dimensions one wider than needed, so a mistaken
// row length or order shows. The values are small halves, exact in either
// precision.
template <typename T>
void expectGemmMatchesTheDefinition()
{
    const int32_t m = 3, n = 4, k = 5;
    for (Transpose ta : {Transpose::no, Transpose::yes})
        for (Transpose tb : {Transpose::no, Transpose::yes}) {
            // The row length is that of the matrix as stored, before op: a transposed A is stored
            // k × m, so its rows hold 3 values and lda is 4; otherwise they hold 5 and lda is 6.
            const int32_t lda = (ta == Transpose::yes ? m : k) + 1;
            const int32_t ldb = (tb == Transpose::yes ? k : n) + 1;
            const int32_t ldc = n + 1;
            const auto a = filled<T>(static_cast<size_t>((ta == Transpose::yes ? k : m) * lda), 1);
            const auto b = filled<T>(static_cast<size_t>((tb == Transpose::yes ? n : k) * ldb), -2);
            auto c = filled<T>(static_cast<size_t>(m * ldc), 3);
            // gemm overwrites c, and the expected value needs the old one for the 0.5 · C term.
            const auto before = c;
            blas::gemm(ta, tb, m, n, k, T(2), a.data(), lda, b.data(), ldb, T(0.5), c.data(), ldc);
            // The columns run to ldc, not n: the padding column at col 4 must come back unchanged,
            // which shows a write past the end of a row.
            for (int32_t r = 0; r < m; ++r)
                for (int32_t col = 0; col < ldc; ++col) {
                    double expected = before[r * ldc + col];
                    if (col < n) {
                        double sum = 0;
                        for (int32_t i = 0; i < k; ++i)
                            sum += element(a, lda, ta, r, i) * element(b, ldb, tb, i, col);
                        expected = 2.0 * sum + 0.5 * expected;
                    }
                    EXPECT_DOUBLE_EQ(c[r * ldc + col], expected)
                        << "transposeA " << (ta == Transpose::yes) << " transposeB " << (tb == Transpose::yes)
                        << " at " << r << "," << col;
                }
        }
}

} // namespace

TEST(Blas, GemmMatchesTheDefinitionForEveryTransposeAndPaddedRows)
{
    expectGemmMatchesTheDefinition<double>();
}

TEST(Blas, SinglePrecisionGemmMatchesTheDefinitionForEveryTransposeAndPaddedRows)
{
    expectGemmMatchesTheDefinition<float>();
}

// Rows and columns describe the matrix as stored in both passes; only the vector lengths swap.
// Untransposed, x has 3 values and y has 4; transposed, x has 4 and y has 3. The matrix rows are 5
// wide, two more than needed.
TEST(Blas, GemvMatchesTheDefinitionBothWays)
{
    const int32_t rows = 4, columns = 3, lda = 5;
    const auto a = filled(static_cast<size_t>(rows * lda), 0.25);
    for (Transpose t : {Transpose::no, Transpose::yes}) {
        const int32_t inLength = t == Transpose::yes ? rows : columns;
        const int32_t outLength = t == Transpose::yes ? columns : rows;
        const auto x = filled(static_cast<size_t>(inLength), 1.5);
        auto y = filled(static_cast<size_t>(outLength), -1);
        const auto before = y;
        blas::gemv(t, rows, columns, -1.0, a.data(), lda, x.data(), 2.0, y.data());
        for (int32_t o = 0; o < outLength; ++o) {
            double sum = 0;
            for (int32_t i = 0; i < inLength; ++i)
                sum += (t == Transpose::yes ? a[i * lda + o] : a[o * lda + i]) * x[i];
            // The factors are −1 for the product and 2 for the old y, so dropping or swapping
            // either one shows.
            EXPECT_DOUBLE_EQ(y[o], -sum + 2.0 * before[o]) << "transposed " << (t == Transpose::yes) << " at " << o;
        }
    }
}

TEST(Blas, VectorRoutines)
{
    const std::vector<double> x{1, -2, 3.5};
    std::vector<double> y{0.5, 4, -1};
    EXPECT_DOUBLE_EQ(blas::dot(x, y), 0.5 - 8 - 3.5);
    // y becomes 2x + y: 2 + 0.5, −4 + 4 and 7 − 1.
    blas::axpy(2, x, y);
    EXPECT_EQ(y, (std::vector<double>{2.5, 0, 6}));
    blas::scale(-0.5, y);
    // Scaling the middle 0 by −0.5 gives a negative zero, which compares equal to 0, so its sign
    // is not tested.
    EXPECT_EQ(y, (std::vector<double>{-1.25, -0, -3}));
    std::vector<double> empty;
    // Empty vectors must be accepted, and their dot product is 0.
    blas::axpy(1, empty, empty);
    EXPECT_EQ(blas::dot(empty, empty), 0.0);
}

TEST(Blas, SinglePrecisionDot)
{
    const std::vector<float> x{1, -2, 3.5F, 0.25F};
    const std::vector<float> y{0.5F, 4, -1, 8};
    EXPECT_EQ(blas::dot(std::span<const float>(x), std::span<const float>(y)), 0.5F - 8 - 3.5F + 2);
    const std::vector<float> three{3, 4, 12};
    EXPECT_EQ(blas::dot(std::span<const float>(three), std::span<const float>(three)), 169.0F);
    std::vector<float> longer(1000);
    // The values are whole numbers from −3 to 3 and their squares add up to 3995, which float
    // holds exactly, so the order in which a vectorised dot adds them does not change the result.
    for (size_t i = 0; i < longer.size(); ++i)
        longer[i] = static_cast<float>(i % 7) - 3;
    float sum = 0;
    for (float v : longer)
        sum += v * v;
    EXPECT_FLOAT_EQ(blas::dot(std::span<const float>(longer), std::span<const float>(longer)), sum);
    const std::vector<float> empty;
    EXPECT_EQ(blas::dot(std::span<const float>(empty), std::span<const float>(empty)), 0.0F);
}

TEST(Blas, TheLoadedLibraryIsOpenBlas)
{
    // The reference BLAS would also answer every call above, many times slower.
    EXPECT_NE(blas::libraryPath().find("openblas"), std::string::npos) << blas::libraryDescription();
}

TEST(Blas, ThreadCountIsSetForLaterCallsAndRefusesZero)
{
    // The count outlasts this test, so it is kept here and restored at the end. The checks between
    // are EXPECTs, which do not return early and so cannot skip the restoring call.
    const int before = blas::threadCount();
    blas::setThreadCount(1);
    EXPECT_EQ(blas::threadCount(), 1);
    const std::vector<double> x{1, 2, 3};
    EXPECT_EQ(blas::dot(x, x), 14);
    EXPECT_THROW(blas::setThreadCount(0), std::invalid_argument);
    // A refused count must leave the earlier setting in force.
    EXPECT_EQ(blas::threadCount(), 1);
    blas::setThreadCount(before);
}

TEST(Blas, SinglePrecisionCopyFollowsBothIncrements)
{
    const std::vector<float> source{1, 2, 3, 4, 5, 6};
    struct Case {
        int32_t n, incx, incy;
        std::vector<float> expected;
    };
    const std::vector<Case> cases{
        {3, 2, 1, {1, 3, 5, -1, -1, -1}},
        {3, 1, 2, {1, -1, 2, -1, 3, -1}},
        // A negative increment starts at the far end of its vector.
        {3, -2, 1, {5, 3, 1, -1, -1, -1}},
        {3, 1, -2, {3, -1, 2, -1, 1, -1}},
        {0, 1, 1, {-1, -1, -1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        // Slots still at −1 are ones the copy must not touch. With n 3 and incx −2 reading starts
        // at index (3 − 1) · 2 = 4, giving 5, 3, 1.
        std::vector<float> destination(6, -1);
        blas::copy(c.n, source.data(), c.incx, destination.data(), c.incy);
        EXPECT_EQ(destination, c.expected) << c.n << " " << c.incx << " " << c.incy;
    }
}
