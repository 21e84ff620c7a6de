#include "Platform/ML/RowBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace platform;

// A window's rows and frames at the thread counts the program and its
// benchmarks use, rows fewer than a block, caps below the smallest block:
// whole tiles, never none, within the cap, and, where an even share exists,
// the busiest thread within 5 % of it.
TEST(RowBlocks, blocksAreWholeTilesThatShareOutEvenly)
{
    struct Case {
        int64_t rows;
        int threads;
        int64_t largest;
        bool even;
    };
    for (const Case c : {Case{1500, 1, 192, true}, Case{1500, 4, 192, true}, Case{1500, 7, 192, true},
             Case{1500, 8, 192, true}, Case{3000, 8, 192, true}, Case{10, 8, 192, false}, Case{1500, 8, 12, true},
             Case{1500, 8, 5, true}}) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.threads) + " threads, at most "
            + std::to_string(c.largest));
        const int64_t size = rowBlockSize(c.rows, c.threads, c.largest);
        EXPECT_GT(size, 0);
        EXPECT_EQ(size % 6, 0);
        EXPECT_LE(size, std::max<int64_t>(6, c.largest));
        const int64_t blocks = (c.rows + size - 1) / size;
        const int64_t busiest = std::min(c.rows, (blocks + c.threads - 1) / c.threads * size);
        if (c.even)
            EXPECT_LE(busiest, 1.05 * c.rows / c.threads);
    }
}
