/*
 * Checks the array helpers that carry data into and out of the models: building typed arrays from
 * flat values, reading them back as floats, and making the masked random latent that denoising
 * starts from. Values are laid out row by row in logical order, whatever the storage. Failures are
 * compared field by field, since the error's text is how a wrong shape gets diagnosed.
 */
#include "Supertonic3Failure.h"

#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Error.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3MultiArray.h"

#include "Platform/ML/MultiArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace zerrant;
using platform::MultiArray;
using platform::MultiArrayDataType;

TEST(Supertonic3MultiArray, BuildsArraysOfMatchingCounts)
{
    const std::vector<float> values{1, 2, 3, 4, 5, 6};
    const auto array = Supertonic3MultiArray::makeFloat32(values, {1, 2, 3});
    EXPECT_EQ(array.dataType(), MultiArrayDataType::float32);
    EXPECT_EQ(array.shape(), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(Supertonic3MultiArray::toFloatArray(array), values);
    const std::vector<int32_t> ids{7, -3};
    const auto int32 = Supertonic3MultiArray::makeInt32(ids, {1, 2});
    EXPECT_EQ(int32.dataType(), MultiArrayDataType::int32);
    EXPECT_EQ(Supertonic3MultiArray::toFloatArray(int32), (std::vector<float>{7, -3}));
    // An empty shape is a scalar: the product over no dimensions is 1, so one value fits.
    EXPECT_EQ(Supertonic3MultiArray::makeFloat32(std::vector<float>{4}, {}).count(), 1);

    try {
        Supertonic3MultiArray::makeFloat32(std::vector<float>(10), {1, 2, 6});
        FAIL() << "10 values for [1, 2, 6]";
    } catch (const Supertonic3Error& error) {
        EXPECT_EQ(error.kind(), Supertonic3ErrorKind::invalidTensorShape);
        EXPECT_EQ(error.subject(), "makeFloat32");
        EXPECT_EQ(error.expected(), "12 (shape [1, 2, 6])");
        EXPECT_EQ(error.got(), "10");
    }
    // The product of -1 and -2 is 2, which equals the number of values. Comparing counts alone
    // would accept this, so negative dimensions need their own check.
    EXPECT_THROW(Supertonic3MultiArray::makeInt32(std::vector<int32_t>(2), {-1, -2}), Supertonic3Error);
}

TEST(Supertonic3MultiArray, ReadsEveryElementTypeInLogicalOrder)
{
    const std::vector<float> halves{0.5f, -2.0f};
    EXPECT_EQ(Supertonic3MultiArray::toFloatArray(MultiArray::fromValues({2}, halves, MultiArrayDataType::float16)), halves);
    EXPECT_EQ(Supertonic3MultiArray::toFloatArray(MultiArray::fromValues({1}, std::vector<int32_t>{7})),
        std::vector<float>{7.0f});
    EXPECT_EQ(Supertonic3MultiArray::toFloatArray(MultiArray::fromValues({1}, std::vector<double>{0.25})),
        std::vector<float>{0.25f});
    // A transposed view: storage [[1, 2, 3], [4, 5, 6]] seen as 3 x 2.
    const auto dense = MultiArray::fromValues({2, 3}, std::vector<float>{1, 2, 3, 4, 5, 6});
    // With strides 1 and 3, element (r, c) sits at r + 3c. So (0, 1) reads position 3, the value
    // 4, and the rows come out as 1 4, 2 5, 3 6.
    const auto transposed = dense.view(0, {3, 2}, std::vector<int64_t>{1, 3});
    EXPECT_EQ(Supertonic3MultiArray::toFloatArray(transposed), (std::vector<float>{1, 4, 2, 5, 3, 6}));
}

TEST(Supertonic3MultiArray, SizesTheStartingLatent)
{
    // A frame is 512 × 6 = 3072 samples and there are 24 × 6 = 144 channels. One second needs
    // 14.36 frames, rounded up to 15; half a second needs 7.18, so 8. The longest item sets the
    // length for the whole batch.
    const std::vector<float> durations{1.0f, 0.5f};
    const auto latent = Supertonic3MultiArray::makeNoisyLatent(durations, 44100, 512, 6, 24);
    EXPECT_EQ(latent.batchSize, 2);
    EXPECT_EQ(latent.channels, 144);
    EXPECT_EQ(latent.latentLength, 15);
    ASSERT_EQ(latent.noise.size(), 2u * 144 * 15);
    ASSERT_EQ(latent.latentMask.size(), 2u * 15);
    for (int64_t t = 0; t < 15; ++t) {
        EXPECT_EQ(latent.latentMask[t], 1.0f);
        EXPECT_EQ(latent.latentMask[15 + t], t < 8 ? 1.0f : 0.0f);
    }
    size_t nonZeroInside = 0;
    for (int64_t c = 0; c < 144; ++c)
        for (int64_t t = 0; t < 15; ++t) {
            // The noise is flat in the order batch, channel, time, so item 1 starts at channel
            // 144. Beyond its 8 frames the noise must be zero, to agree with the mask.
            const float value = latent.noise[(144 + c) * 15 + t];
            if (t >= 8)
                EXPECT_EQ(value, 0.0f) << c << " " << t;
            else
                nonZeroInside += value != 0.0f;
        }
    // A random draw may be exactly zero, so up to 4 of the 1152 values inside the mask are let
    // off.
    EXPECT_GT(nonZeroInside, 144u * 8 - 5);

    // Zero durations and an empty batch both give an empty latent rather than an error.
    for (const auto& zero : {std::vector<float>{0.0f, 0.0f}, std::vector<float>{}}) {
        const auto empty = Supertonic3MultiArray::makeNoisyLatent(zero, 44100, 512, 6, 24);
        EXPECT_EQ(empty.latentLength, 0);
        EXPECT_TRUE(empty.noise.empty());
        EXPECT_TRUE(empty.latentMask.empty());
    }
    // Lengths are clamped to the row: -2 becomes 0 and 5 becomes 3.
    EXPECT_EQ(Supertonic3MultiArray::makeLatentMask(std::vector<int64_t>{-2, 5}, 3),
        (std::vector<float>{0, 0, 0, 1, 1, 1}));
}

TEST(Supertonic3MultiArray, RefusesALatentTooLargeBeforeMakingIt)
{
    // The limit is 2^24 values over batch, channels and frames together. In the last row 65536 ×
    // 65536 is 2^32 channels, which needs 64-bit arithmetic, and 384000 × 600 / 65536 = 3515.6
    // rounds up to 3516 frames.
    const struct {
        int64_t sampleRate, baseChunkSize, chunkCompressFactor, latentDim;
        std::vector<float> durations;
        const char* shape; // empty when made
    } rows[] = {
        {65536, 1, 1, 256, {1.0f}, ""},                   // 256 × 65536: exactly the most
        {65537, 1, 1, 256, {1.0f}, "[1, 256, 65537]"},     // one frame more
        {65536, 1, 1, 256, {1.0f, 1.0f}, "[2, 256, 65536]"}, // the batch counts
        {44100, 1, 1, 65536, {1.0f}, "[1, 65536, 44100]"},
        {384000, 1, 65536, 65536, {600.0f}, "[1, 4294967296, 3516]"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shape);
        // Wrapped in a lambda so the same call can either be made directly or be run where its
        // error is caught.
        const auto make = [&] {
            return Supertonic3MultiArray::makeNoisyLatent(row.durations, row.sampleRate, row.baseChunkSize, row.chunkCompressFactor,
                row.latentDim);
        };
        if (*row.shape == '\0') {
            EXPECT_EQ(make().noise.size(), size_t{1} << 24);
            continue;
        }
        const auto error = zerrant::testsupport::supertonicFailure(make);
        EXPECT_EQ(error.kind(), Supertonic3ErrorKind::invalidTensorShape);
        EXPECT_EQ(error.subject(), "noisy_latent");
        EXPECT_EQ(error.expected(), "at most 16777216 values");
        EXPECT_EQ(error.got(), row.shape);
    }
}

// Over a million draws the mean has a standard error of 0.001 and the variance about 0.0014, so
// both tolerances are roughly ten times wider and chance failures are negligible. An unbounded
// normal would pass 4.3 about 17 times in a million, so the bound is really put to the test.
TEST(Supertonic3MultiArray, DrawsBoundedUnseededNoise)
{
    std::vector<float> values(1'000'000);
    Supertonic3MultiArray::fillWithStandardNormal(values);
    double sum = 0;
    double squares = 0;
    for (const float value : values) {
        ASSERT_TRUE(std::isfinite(value));
        ASSERT_LE(std::fabs(value), 4.3f);
        sum += value;
        squares += double(value) * value;
    }
    EXPECT_NEAR(sum / values.size(), 0.0, 0.01);
    EXPECT_NEAR(squares / values.size(), 1.0, 0.02);

    const std::vector<float> one{1.0f};
    // Two calls with the same arguments must differ; a fixed seed would make them equal.
    EXPECT_NE(Supertonic3MultiArray::makeNoisyLatent(one, 44100, 512, 6, 24).noise,
        Supertonic3MultiArray::makeNoisyLatent(one, 44100, 512, 6, 24).noise);
}
