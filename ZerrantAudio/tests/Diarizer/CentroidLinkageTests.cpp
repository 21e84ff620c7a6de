/*
 * Tests centroid linkage, which repeatedly merges the closest clusters and writes one row of four
 * doubles per merge: two cluster ids, their distance and the merged size. Hand-worked examples and
 * a slow exhaustive version check the rows, while status codes cover input that is refused.
 * Further tests demand identical bits from each available vector kernel on one to six threads, and
 * from the distance kernels alone against a written-out fused chain. The thread count is global
 * state, which the test that changes it puts back at its end.
 */
#include "ZerrantAudio/Diarizer/Offline/CentroidLinkage.h"

#include "ZerrantAudio/Diarizer/Offline/CentroidDistanceKernels.h"

#include "Platform/DSP/VectorKernel.h"
#include "Platform/ML/ModelThreads.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using Row = std::array<double, 4>;

std::vector<Row> linkage(const std::vector<double>& points, size_t dim)
{
    // Needs at least two points: with none, the unsigned n - 1 wraps around. Points have ids 0 to
    // n − 1, and the cluster made by row r has id n + r.
    const size_t n = points.size() / dim;
    // −1 is not a possible id, distance or size, so a cell left unwritten stands out.
    std::vector<double> out(4 * (n - 1), -1.0);
    EXPECT_EQ(zerrant_compute_centroid_linkage(points.data(), n, dim, out.data(), out.size()), 0);
    std::vector<Row> rows(n - 1);
    for (size_t r = 0; r + 1 < n; ++r)
        rows[r] = {out[4 * r], out[4 * r + 1], out[4 * r + 2], out[4 * r + 3]};
    return rows;
}

// Centroid linkage the slow way: always merge the closest pair of live
// clusters. Agrees with the routine whenever no two distances tie.
std::vector<Row> naiveLinkage(const std::vector<double>& points, size_t dim)
{
    const size_t n = points.size() / dim;
    // A cluster's position in these vectors is its id. Merged clusters are appended and old ones
    // only marked dead, because erasing them would shift the ids that later rows refer to.
    std::vector<std::vector<double>> centroid;
    std::vector<double> size;
    std::vector<bool> live;
    for (size_t i = 0; i < n; ++i) {
        centroid.emplace_back(points.begin() + static_cast<long>(i * dim), points.begin() + static_cast<long>((i + 1) * dim));
        size.push_back(1);
        live.push_back(true);
    }
    std::vector<Row> rows;
    for (size_t r = 0; r + 1 < n; ++r) {
        double best = std::numeric_limits<double>::infinity();
        size_t a = 0, b = 0;
        // j stays below i, so the smaller id always lands in a and goes first in the row.
        for (size_t i = 0; i < centroid.size(); ++i)
            for (size_t j = 0; j < i; ++j) {
                if (!live[i] || !live[j])
                    continue;
                double sum = 0;
                for (size_t k = 0; k < dim; ++k)
                    sum += (centroid[i][k] - centroid[j][k]) * (centroid[i][k] - centroid[j][k]);
                // Squared distances are enough to find the minimum; the root is taken once, when
                // the row is stored.
                if (sum < best) {
                    best = sum;
                    a = j;
                    b = i;
                }
            }
        // The new centroid is the mean weighted by size, which equals the mean of all points in
        // the cluster. For 0, 1 and 10, the first merge gives 0.5 with size 2 and the second (0.5
        // × 2 + 10) / 3 = 3.67.
        std::vector<double> merged(dim);
        for (size_t k = 0; k < dim; ++k)
            merged[k] = (centroid[a][k] * size[a] + centroid[b][k] * size[b]) / (size[a] + size[b]);
        live[a] = live[b] = false;
        centroid.push_back(merged);
        size.push_back(size[a] + size[b]);
        live.push_back(true);
        rows.push_back({double(a), double(b), std::sqrt(best), size.back()});
    }
    return rows;
}

// The rows' bits, so that a difference in the last place (or of sign) shows.
std::vector<uint64_t> bitsOf(const std::vector<double>& values)
{
    std::vector<uint64_t> bits(values.size());
    // memcpy reads the representation without breaking aliasing rules. Compared as integers, 0.0
    // and −0.0 differ, though == on doubles calls them equal.
    std::memcpy(bits.data(), values.data(), values.size() * sizeof(double));
    return bits;
}

// Linkage rows through `kernel` on `threads` model threads.
std::vector<double> rowsThrough(platform::VectorKernel kernel, int threads, const std::vector<double>& points, size_t dim, int32_t& status)
{
    const size_t n = points.size() / dim;
    std::vector<double> out(4 * (n - 1), -1.0);
    // This setting is global and stays in force after the return, so the caller has to restore it.
    platform::setModelThreadCount(threads);
    status = zerrant::computeCentroidLinkage(kernel, points.data(), n, dim, out.data(), out.size());
    return out;
}

// Points around a few speakers in 256 dimensions, long enough that the scans
// are shared out over the threads, with four copies of each of three points
// far apart in index order: merged copies leave a centroid equal to them, so
// later scans meet exact ties in different threads' runs.
std::vector<double> clusteredPointsWithCopies(size_t n, size_t dim)
{
    // The fixed seed makes the points repeatable from call to call.
    std::mt19937 random(89);
    std::normal_distribution<double> normal;
    std::vector<std::vector<double>> centres(4, std::vector<double>(dim));
    for (auto& centre : centres)
        for (auto& value : centre)
            value = normal(random);
    std::vector<double> points(n * dim);
    for (size_t i = 0; i < n; ++i) {
        // Runs of seven neighbours share a centre: points 0 to 6 use centre 0, 7 to 13 centre 1,
        // and point 28 returns to centre 0.
        const auto& centre = centres[(i / 7) % centres.size()];
        double sumOfSquares = 0;
        for (size_t k = 0; k < dim; ++k) {
            points[i * dim + k] = centre[k] + 0.9 * normal(random);
            sumOfSquares += points[i * dim + k] * points[i * dim + k];
        }
        // Scales each point to unit length.
        for (size_t k = 0; k < dim; ++k)
            points[i * dim + k] /= std::sqrt(sumOfSquares);
    }
    for (const size_t original : {3u, 40u, 77u})
        for (size_t copy = 1; copy < 4; ++copy) {
            // Copies land a quarter of the points apart. With n = 400, point 3 is repeated at 103,
            // 203 and 303. Copying after the scaling keeps all four bit-identical, so their
            // distances are exactly 0.
            const size_t at = (original + copy * n / 4) % n;
            std::copy_n(points.begin() + static_cast<long>(original * dim), dim, points.begin() + static_cast<long>(at * dim));
        }
    return points;
}

} // namespace

TEST(CentroidLinkage, StatusCodesInTheirOrderLeaveTheOutputAlone)
{
    const std::vector<double> three{0, 1, 2};
    const std::vector<double> withNaN{0, std::nan(""), 2};
    // One more than the largest int32_t. The cases using it pass a pointer to just three doubles,
    // so the size must be refused before any point is read.
    constexpr size_t huge = size_t{1} << 31;
    struct Case {
        const char* name;
        const double* data;
        size_t n;
        size_t dim;
        bool nullOut;
        size_t capacity;
        int32_t status;
    };
    // Several cases break two rules at once to pin which check comes first: null pointers, then n
    // = 0, then dim = 0, then sizes, then capacity. Three points need 2 rows × 4 = 8 doubles, so a
    // capacity of 7 fails.
    const Case cases[] = {
        {"null data", nullptr, 3, 1, false, 8, 1},
        {"null out", three.data(), 3, 1, true, 8, 1},
        {"null out with n = 0", three.data(), 0, 1, true, 0, 1},
        {"n = 0, capacity 0", three.data(), 0, 1, false, 0, 0},
        {"n = 0 before dim = 0", three.data(), 0, 0, false, 0, 0},
        {"dim = 0", three.data(), 1, 0, false, 8, 1},
        {"dim = 0 before a huge n", three.data(), huge, 0, false, 8, 1},
        {"n of 2^31", three.data(), huge, 1, false, 0, 2},
        {"dim of 2^31", three.data(), 1, huge, false, 0, 2},
        {"capacity one short", three.data(), 3, 1, false, 7, 3},
        {"n = 1", three.data(), 1, 1, false, 0, 0},
        {"a NaN coordinate", withNaN.data(), 3, 1, false, 8, 5},
    };
    for (const Case& c : cases) {
        // Filled with 42 so that any write shows. Even the NaN case, which has enough capacity,
        // must leave no partial rows behind.
        std::vector<double> out(8, 42.0);
        const int32_t status = zerrant_compute_centroid_linkage(c.data, c.n, c.dim, c.nullOut ? nullptr : out.data(), c.capacity);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(out, std::vector<double>(8, 42.0)) << c.name;
    }

    std::vector<double> out(8, 42.0);
    // Distances 0–1 and 1–2 tie at 1, and the pair with the lower ids merges first. Its centroid
    // 0.5 becomes id 3 and lies 1.5 from point 2.
    EXPECT_EQ(zerrant_compute_centroid_linkage(three.data(), 3, 1, out.data(), 8), 0);
    EXPECT_EQ(out, (std::vector<double>{0, 1, 1, 2, 2, 3, 1.5, 3})); // capacity 8 takes both rows
}

TEST(CentroidLinkage, WorkedExamples)
{
    struct Case {
        const char* name;
        size_t dim;
        std::vector<double> points;
        std::vector<Row> rows;
    };
    // In the corner case the pairs merge into (0.5, 0) and (0.5, 1), again 1 apart. In the last
    // case the third point is √(1 + 1.8²) = 2.06 from each of the others, but only 1.8 from their
    // centroid (1, 0), so distances may fall from one row to the next.
    const Case cases[] = {
        {"three on a line", 1, {0, 1, 10}, {{0, 1, 1, 2}, {2, 3, 9.5, 3}}},
        {"a tie at distance 0", 1, {0, 2, 2}, {{1, 2, 0, 2}, {0, 3, 2, 3}}},
        {"corners, every nearest distance 1", 2, {0, 0, 1, 0, 0, 1, 1, 1}, {{0, 1, 1, 2}, {2, 3, 1, 2}, {4, 5, 1, 4}}},
        {"non-monotone: the later merge is closer", 2, {0, 0, 2, 0, 1, 1.8}, {{0, 1, 2, 2}, {2, 3, 1.8, 3}}},
    };
    for (const Case& c : cases) {
        const auto rows = linkage(c.points, c.dim);
        ASSERT_EQ(rows.size(), c.rows.size()) << c.name;
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t k = 0; k < 4; ++k)
                EXPECT_NEAR(rows[r][k], c.rows[r][k], 1e-12) << c.name << " row " << r << " column " << k;
    }
}

TEST(CentroidLinkage, AgreesWithClosestPairMergingOnRandomPoints)
{
    // Continuous random coordinates make equal distances very unlikely, which the exhaustive
    // version needs to agree on the order of merges.
    std::mt19937 random(7);
    std::normal_distribution<double> normal;
    for (size_t dim : {1u, 3u, 16u}) {
        std::vector<double> points(60 * dim);
        for (auto& v : points)
            v = normal(random);
        const auto rows = linkage(points, dim);
        const auto expected = naiveLinkage(points, dim);
        ASSERT_EQ(rows.size(), expected.size());
        for (size_t r = 0; r < rows.size(); ++r) {
            EXPECT_EQ(rows[r][0], expected[r][0]) << "dim " << dim << " row " << r;
            EXPECT_EQ(rows[r][1], expected[r][1]) << "dim " << dim << " row " << r;
            // Only the distance gets a tolerance, since the two ways of computing it may round
            // differently. Ids and sizes must match exactly.
            EXPECT_NEAR(rows[r][2], expected[r][2], 1e-9) << "dim " << dim << " row " << r;
            EXPECT_EQ(rows[r][3], expected[r][3]) << "dim " << dim << " row " << r;
        }
    }
}

TEST(CentroidLinkage, InfiniteDistancesAreAllowed)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Points 0 and 2 merge at distance 1 into cluster 3, which leaves the infinite point 1 for the
    // last row. Infinity is accepted as a coordinate, unlike NaN.
    const auto rows = linkage({0, inf, 1}, 1);
    EXPECT_EQ(rows[0], (Row{0, 2, 1, 2}));
    EXPECT_EQ(rows[1][0], 1);
    EXPECT_EQ(rows[1][1], 3);
    EXPECT_EQ(rows[1][3], 3);
}

TEST(CentroidLinkage, SameBitsWithEveryKernelOnEveryThreadCount)
{
    constexpr size_t n = 400;
    constexpr size_t dim = 256;
    const auto points = clusteredPointsWithCopies(n, dim);
    // Kept so that the global thread count can be put back after the loops below have changed it.
    const int before = platform::modelThreadCount();
    int32_t status = -1;
    // One thread and the portable kernel give the reference that the other combinations must match
    // bit for bit.
    const auto reference = rowsThrough(platform::VectorKernel::portable, 1, points, dim, status);
    ASSERT_EQ(status, 0);

    // The fixture holds what the rows must get right: merges of copies at
    // distance 0, and a merge closer than the one before it.
    bool copiesMerged = false;
    bool closerLater = false;
    for (size_t r = 0; r + 1 < n; ++r) {
        // Column 2 is the distance and column 3 the size. A size of 3 or more at distance 0 means
        // that an already merged pair of copies met another copy, which is the exact tie the
        // fixture is built for.
        copiesMerged = copiesMerged || (reference[4 * r + 2] == 0 && reference[4 * r + 3] >= 3);
        // 4 * r - 2 is the distance column of the previous row, 4 × (r − 1) + 2. The r > 0 test
        // keeps the unsigned index from wrapping.
        closerLater = closerLater || (r > 0 && reference[4 * r + 2] < reference[4 * r - 2]);
    }
    EXPECT_TRUE(copiesMerged);
    EXPECT_TRUE(closerLater);

    for (const auto kernel : platform::availableVectorKernels())
        for (int threads = 1; threads <= 6; ++threads) {
            const auto rows = rowsThrough(kernel, threads, points, dim, status);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(bitsOf(rows), bitsOf(reference)) << platform::kernelName(kernel) << " on " << threads << " threads";
        }

    // A NaN far into the points is still refused when the first scans are
    // shared out.
    auto withNaN = points;
    // Puts the NaN in coordinate 17 of point 395 of 400, near the end of the data.
    withNaN[(n - 5) * dim + 17] = std::nan("");
    for (const int threads : {1, 4}) {
        rowsThrough(platform::fastestVectorKernel(), threads, withNaN, dim, status);
        EXPECT_EQ(status, 5) << threads << " threads";
    }
    platform::setModelThreadCount(before);
}

TEST(CentroidLinkage, DistanceKernelsGiveTheFusedChainsBits)
{
    namespace kernels = zerrant::centroid_distance_kernels;
    using Kernel = void (*)(const double*, const double*, int64_t, int64_t, double*);
    std::mt19937 random(3);
    std::normal_distribution<double> normal;
    for (const int64_t dim : {1, 3, 64})
        for (const int64_t blocks : {1, 2, 3, 5, 7, 8, 9, 15, 17}) {
            std::vector<double> x(static_cast<size_t>(dim));
            // Within a block, values are grouped by coordinate and then by lane: coordinate k of
            // lane l in block b is at (b * dim + k) * kLanes + l.
            std::vector<double> panel(static_cast<size_t>(blocks * dim * kernels::kLanes));
            for (auto& value : x)
                value = normal(random);
            for (auto& value : panel)
                value = normal(random) * 1e3;
            // The chain written out, lane by lane.
            std::vector<double> expected(static_cast<size_t>(blocks * kernels::kLanes));
            for (int64_t b = 0; b < blocks; ++b)
                for (int64_t l = 0; l < kernels::kLanes; ++l) {
                    double sum = 0;
                    for (int64_t k = 0; k < dim; ++k) {
                        const double difference = x[k] - panel[(b * dim + k) * kernels::kLanes + l];
                        // std::fma rounds once, where a separate multiply and add round twice and
                        // can differ in the last bit. The order of k matters for the same reason:
                        // summing in another order changes the rounding.
                        sum = std::fma(difference, difference, sum);
                    }
                    expected[b * kernels::kLanes + l] = sum;
                }
            for (const auto kernel : platform::availableVectorKernels()) {
                // Any kernel other than the portable one is mapped to avx2 here, so a further
                // kernel would need a branch of its own.
                const Kernel function = kernel == platform::VectorKernel::portable ? kernels::portable : kernels::avx2;
                // A sum of squares is never negative, so −1 marks a cell the kernel did not write.
                std::vector<double> out(expected.size(), -1.0);
                function(x.data(), panel.data(), blocks, dim, out.data());
                EXPECT_EQ(bitsOf(out), bitsOf(expected))
                    << platform::kernelName(kernel) << ", dim " << dim << ", " << blocks << " blocks";
            }
        }
}
