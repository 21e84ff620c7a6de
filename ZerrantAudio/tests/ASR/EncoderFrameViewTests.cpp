/*
 * Exercises EncoderFrameView, which reads single frames out of a three-dimensional encoder output
 * whose hidden and time axes may come in either order. The first test collects refusals, raised
 * while the view is built or while a frame is copied, and compares their text. The second writes
 * the same numbers into both layouts, expects equal frames from them, then tries bad frame indexes
 * and an oversized stride.
 */
#include "ZerrantAudio/ASR/EncoderFrameView.h"
#include "ZerrantAudio/Shared/ASRError.h"
#include "ZerrantAudio/Testing/ParakeetDecoderTinyModels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zerrant {
namespace {

namespace parakeetTiny = testsupport::ParakeetDecoderTinyModels;
using platform::MultiArray;
using platform::MultiArrayDataType;

TEST(EncoderFrameView, RefusesOutputsItCannotRead)
{
    float one = 0;
    const struct {
        MultiArray array;
        int64_t validLength;
        std::string message;
        // Rows that leave this out expect 1024. The 2^31 row sets it to its own size, so the
        // mismatch check passes and the range check is reached.
        int64_t expectedHiddenSize = 1024;
    } cases[] = {
        {MultiArray({1, 1024}, MultiArrayDataType::float32), 10, "Invalid encoder output shape: [1, 1024]"},
        {MultiArray({2, 1024, 5}, MultiArrayDataType::float32), 10, "Unsupported batch dimension: 2"},
        {MultiArray({1, 512, 188}, MultiArrayDataType::float32), 10, "Encoder hidden size mismatch: [1, 512, 188], expected 1024"},
        {MultiArray({1, 1024, 5}, MultiArrayDataType::float32), 0, "Encoder output has no frames"},
        {MultiArray({1, 0, 1024}, MultiArrayDataType::float32), 10, "Encoder output has no frames"},
        {MultiArray({1, 1024, 5}, MultiArrayDataType::float16), 10, "Unsupported encoder output type: float16"},
        // One float claimed as 2^31 hidden values (never read: the copy's 32-bit count refuses first).
        {MultiArray::wrapping(&one, {1, 2147483648, 1}, MultiArrayDataType::float32, {2147483648, 1, 1}), 1,
            "Hidden size exceeds supported range", 2147483648},
        {MultiArray::wrapping(&one, {1, 1024, 3}, MultiArrayDataType::float32, {0, 0, 0}), 3, "Invalid hidden stride: 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parakeetTiny::processingFailure([&] {
            EncoderFrameView view(c.array, c.validLength, c.expectedHiddenSize);
            std::vector<float> frame(4096);
            view.copyFrame(0, frame.data(), 1);
        }),
            c.message)
            << c.message;
}

TEST(EncoderFrameView, FramesReadTheSameThroughEitherLayoutAndAnyDestinationStride)
{
    constexpr int64_t hidden = 6;
    constexpr int64_t frames = 50;
    MultiArray hiddenFirst({1, hidden, frames}, MultiArrayDataType::float32);
    MultiArray timeFirst({1, frames, hidden}, MultiArrayDataType::float32);
    for (int64_t t = 0; t < frames; ++t)
        for (int64_t h = 0; h < hidden; ++h) {
            // The value names its cell: frame 7, hidden 3 holds 703. As h stays below 100, no two
            // cells agree, and a swapped axis shows up.
            hiddenFirst.setValue({0, h, t}, static_cast<double>(100 * t + h));
            timeFirst.setValue({0, t, h}, static_cast<double>(100 * t + h));
        }
    // A valid length of 40 hides the last ten of the 50 frames; the 60 given to the next view is
    // more than the array has and is cut to 50.
    const EncoderFrameView a(hiddenFirst, 40, hidden);
    const EncoderFrameView b(timeFirst, 60, hidden);
    EXPECT_EQ(a.count(), 40);
    EXPECT_EQ(a.hiddenAxis(), 1);
    EXPECT_EQ(a.timeAxis(), 2);
    EXPECT_EQ(b.count(), 50);
    EXPECT_EQ(b.hiddenAxis(), 2);
    EXPECT_EQ(b.timeAxis(), 1);
    for (int64_t stride : {1, 3}) {
        for (int64_t t : {0, 7, 39}) {
            // No source value is negative, so -1 marks slots left unwritten; at stride 3 the
            // whole-vector comparison covers those gaps too.
            std::vector<float> fromA(hidden * stride, -1);
            std::vector<float> fromB(hidden * stride, -1);
            a.copyFrame(t, fromA.data(), stride);
            b.copyFrame(t, fromB.data(), stride);
            for (int64_t h = 0; h < hidden; ++h)
                EXPECT_EQ(fromA[h * stride], 100 * t + h);
            EXPECT_EQ(fromA, fromB);
        }
    }
    std::vector<float> frame(hidden);
    // Frame 40 exists in the array but lies past the valid length, so it is refused just as -1 is.
    for (int64_t index : {int64_t{40}, int64_t{-1}})
        EXPECT_EQ(parakeetTiny::processingFailure([&] { a.copyFrame(index, frame.data(), 1); }), "Encoder frame index out of range: " + std::to_string(index));
    EXPECT_EQ(parakeetTiny::processingFailure([&] { b.copyFrame(0, frame.data(), int64_t{1} << 31); }), "Destination stride exceeds supported range");
}

} // namespace
} // namespace zerrant
