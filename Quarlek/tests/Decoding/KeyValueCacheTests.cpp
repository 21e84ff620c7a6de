/*
 * Checks the bookkeeping around a decoding step: writing new keys, values and alignment weights
 * into their buffers, dumping the inputs to the log, and tracking stop requests per call. The
 * buffers are built with padded rows and the slices as strided views, so code that treats storage
 * as dense produces wrong numbers here. Positions before the start or past the end of a buffer
 * must leave it unchanged. The registry test relies on the order of its calls, since a stop that
 * arrives after removal must not bring the entry back.
 */
#include "Quarlek/Support/Logging.h"
#include "Quarlek/Testing/QuarlekLogLines.h"
#include "Quarlek/TextDecoder/EarlyStopRegistry.h"
#include "Quarlek/TextDecoder/TextDecoder.h"

#include <gtest/gtest.h>

using namespace quarlek;
using platform::MultiArray;
using Type = platform::MultiArrayDataType;

namespace {

// Every element of `array` as read by linear index.
std::vector<double> values(const MultiArray& array)
{
    std::vector<double> all;
    for (int64_t i = 0; i < array.count(); ++i)
        all.push_back(array.value(i));
    return all;
}

// A [1, E, 1, n] slice whose storage is not dense: each element sits three
// places after the last, starting from a view into a larger array.
MultiArray sparseSlice(int64_t channels, int64_t positions, float base)
{
    // The last element of the view lies at 2 + 3 * channels * positions - 3, so the storage is
    // large enough. With 3 channels and 2 positions that is index 17 of 23.
    MultiArray storage({1, 3 * channels * positions + 5}, Type::float16);
    // The gaps hold -1, a value no case expects, so a read that ignores the strides shows up as a
    // mismatch.
    for (int64_t i = 0; i < storage.count(); ++i)
        storage.setValue(i, -1);
    // Starts at element 2. The two axes of length 1 can have stride 0 because their index is
    // always 0.
    auto slice = storage.view(2, {1, channels, 1, positions}, std::vector<int64_t>{0, 3 * positions, 0, 3});
    for (int64_t c = 0; c < channels; ++c)
        for (int64_t t = 0; t < positions; ++t)
            slice.setValue({0, c, 0, t}, base + 10 * c + t);
    return slice;
}

} // namespace

// Each case starts from fresh zeroed caches and checks all positions, so a write to the wrong
// place fails as surely as a missing one. Keys and values use different bases, which exposes a
// swap of the two.
TEST(TextDecoderCache, UpdateWritesExactlyTheStepsPositionsThroughTheStrides)
{
    constexpr int64_t channels = 3, positions = 6;
    struct Case {
        int64_t insertAt;
        int64_t newPositions;
        std::vector<int64_t> written; // cache positions that change
    };
    const Case cases[] = {
        {0, 1, {0}},
        {4, 1, {4}},
        {4, 2, {4, 5}},
        {5, 2, {5}}, // the second new position lies past the buffer
        {6, 1, {}},
        {-1, 1, {}},
    };
    for (const auto& c : cases) {
        // Rows padded to 8 elements, as an aligned buffer would be.
        MultiArray keys({1, channels, 1, positions}, Type::float16, {channels * 8, 8, 8, 1});
        MultiArray values({1, channels, 1, positions}, Type::float16, {channels * 8, 8, 8, 1});
        auto keySlice = sparseSlice(channels, c.newPositions, 1);
        auto valueSlice = sparseSlice(channels, c.newPositions, 100);
        TextDecoding::updateKVCache(keys, keySlice, values, valueSlice, c.insertAt);
        for (int64_t ch = 0; ch < channels; ++ch)
            for (int64_t p = 0; p < positions; ++p) {
                const bool written = std::find(c.written.begin(), c.written.end(), p) != c.written.end();
                // Index of the position within the slice. For insertAt 4 and p 5 it is 1, so
                // channel 2 must hold the key 1 + 20 + 1 = 22.
                const auto t = p - c.insertAt;
                ASSERT_EQ(keys.value({0, ch, 0, p}), written ? 1 + 10 * ch + t : 0) << c.insertAt << " " << ch << " " << p;
                ASSERT_EQ(values.value({0, ch, 0, p}), written ? 100 + 10 * ch + t : 0) << c.insertAt;
            }
    }

    // A slice of another element type is converted; arrays of fewer than four
    // dimensions change nothing.
    MultiArray keys({1, 2, 1, 3}, Type::float16), values({1, 2, 1, 3}, Type::float16);
    // Dense float32 slices go into float16 caches at the last position. The numbers are exactly
    // representable in float16, so they can be compared with equality.
    TextDecoding::updateKVCache(keys, MultiArray::fromValues({1, 2, 1, 1}, std::vector<float>{1.5f, 2.5f}), values,
        MultiArray::fromValues({1, 2, 1, 1}, std::vector<float>{3.5f, 4.5f}), 2);
    // The qualifier is needed because the local array named values hides the helper function. The
    // flat order is channel by channel, so the new value is third in each group of three.
    EXPECT_EQ(::values(keys), (std::vector<double>{0, 0, 1.5, 0, 0, 2.5}));
    EXPECT_EQ(::values(values), (std::vector<double>{0, 0, 3.5, 0, 0, 4.5}));
    TextDecoding::updateKVCache(keys, MultiArray::fromValues({2}, std::vector<float>{9, 9}), values,
        MultiArray::fromValues({2}, std::vector<float>{9, 9}), 0);
    EXPECT_EQ(::values(keys), (std::vector<double>{0, 0, 1.5, 0, 0, 2.5}));
}

// An insert position of -1 writes row 0, and 3 would write row 4 of a four-row array, so nothing
// may change. Rows are padded from 3 to 8 elements to make the stride matter.
TEST(TextDecoderCache, AlignmentGoesToTheRowAfterThePosition)
{
    for (int64_t insertAt : {-1, 0, 2, 3}) {
        MultiArray alignment({4, 3}, Type::float16, {8, 1});
        const auto slice = MultiArray::fromValues({1, 3}, std::vector<float>{0.25f, 0.5f, 1.0f});
        TextDecoding::updateAlignmentWeights(alignment, slice, insertAt);
        for (int64_t row = 0; row < 4; ++row)
            for (int64_t column = 0; column < 3; ++column)
                ASSERT_EQ(alignment.value({row, column}), row == insertAt + 1 ? slice.value(column) : 0)
                    << insertAt << " " << row;
    }
}

TEST(TextDecoderCache, DebugDumpStaysInsideSmallBuffers)
{
    constexpr int64_t positions = 3, frames = 2;
    MultiArray alignment({positions, frames}, Type::float16);
    for (int64_t i = 0; i < alignment.count(); ++i)
        alignment.setValue(i, i);
    // All the buffers are tiny: three positions, two frames, and a single element for token and
    // cache length.
    const DecodingInputs inputs({50258}, MultiArray({1}, Type::int32), MultiArray({1}, Type::int32),
        MultiArray({1, 2, 1, positions}, Type::float16), MultiArray({1, 2, 1, positions}, Type::float16), alignment,
        MultiArray({1, positions}, Type::int32), MultiArray({1, positions}, Type::float16));
    std::vector<std::string> lines;
    // Has to exist before the dump is called, since it collects the log lines that the assertions
    // read.
    testsupport::QuarlekLogLines capture(lines);
    // Asks for 10 rows although there are 3 positions, so the dump must stop at the buffers' size:
    // three heading lines plus one row per position.
    TextDecoder::logDecoderInputs(inputs, 10);
    ASSERT_EQ(lines.size(), 3u + positions);
    EXPECT_EQ(lines[0], "--------------- DECODER INPUTS DEBUG ---------------");
    // Each row shows the first frame of its own alignment row.
    EXPECT_EQ(lines[4], " 0.000000 |  0.000000 |  2.000000 |           0 |            0 | 1");
    EXPECT_EQ(lines[5], " 0.000000 |  0.000000 |  4.000000 |           0 |            0 | 2");
}

// Removing an entry returns its last flag, or nothing if the id is unknown. A stop for a removed
// call must not create a new entry, or the registry would grow with each late request.
TEST(EarlyStopRegistry, ForgetsFinishedCallsAndIgnoresLateStops)
{
    EarlyStopRegistry registry;
    const auto running = platform::Uuid::random();
    const auto finished = platform::Uuid::random();
    registry.set(running, false);
    registry.set(finished, false);
    EXPECT_EQ(registry.remove(finished), false);
    registry.requestStop(finished);
    registry.requestStop(running);
    EXPECT_TRUE(registry.get(running));
    EXPECT_FALSE(registry.get(finished));
    // Reading an unknown id also gives false, so only this second removal shows that the late stop
    // left no entry.
    EXPECT_EQ(registry.remove(finished), std::nullopt);
    EXPECT_EQ(registry.remove(running), true);
    EXPECT_EQ(registry.size(), 0u);
}
