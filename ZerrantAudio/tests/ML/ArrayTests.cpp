#include "ZerrantAudio/ML/ANEMemoryOptimizer.h"
#include "ZerrantAudio/ML/ANEMemoryUtils.h"
#include "ZerrantAudio/ML/DiarizerError.h"
#include "ZerrantAudio/ML/MLArrayCache.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace zerrant;
using platform::MultiArray;
using platform::MultiArrayDataType;
using Shape = std::vector<int64_t>;

namespace {

MultiArray counting(const Shape& shape)
{
    MultiArray array(shape, MultiArrayDataType::float32);
    for (int64_t i = 0; i < array.count(); ++i)
        array.setValue(i, static_cast<double>(i));
    return array;
}

} // namespace

TEST(ANEMemoryUtils, AlignedStridesAndAllocation)
{
    const std::pair<Shape, Shape> strides[] = {{{2, 3, 16}, {48, 16, 1}}, {{2, 3, 17}, {96, 32, 1}},
        {{1, 3, 100}, {336, 112, 1}}, {{5}, {1}}, {{100}, {1}}, {{}, {}}, {{4, 64}, {64, 1}}};
    for (const auto& [shape, expected] : strides)
        EXPECT_EQ(ANEMemoryUtils::alignedStrides(shape), expected) << platform::shapeText(shape);

    struct Case {
        Shape shape;
        MultiArrayDataType type;
        int64_t bytes;
    };
    const Case allocations[] = {{{1, 3, 100}, MultiArrayDataType::float32, 1344}, {{1}, MultiArrayDataType::float32, 64},
        {{2, 3}, MultiArrayDataType::float64, 256}, {{7}, MultiArrayDataType::float16, 64}};
    for (const auto& c : allocations) {
        const auto array = ANEMemoryUtils::createAlignedArray(c.shape, c.type, true);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(array.dataPointer()) % 64, 0u);
        EXPECT_EQ(ANEMemoryUtils::allocationSize(c.shape, c.type), c.bytes) << platform::shapeText(c.shape);
        EXPECT_EQ(array.strides(), ANEMemoryUtils::alignedStrides(c.shape));
        for (int64_t i = 0; i < array.count(); ++i)
            ASSERT_EQ(array.value(i), 0.0);
    }
    EXPECT_EQ(ANEMemoryUtils::elementSize(MultiArrayDataType::int32), 4);

    // Byte counts past int64 are refused, not wrapped round to a few bytes.
    for (const Shape& huge : {Shape{int64_t{1} << 61, 1, 64}, Shape{int64_t{1} << 62, 4}, Shape{int64_t{1} << 62}}) {
        EXPECT_THROW(ANEMemoryUtils::allocationSize(huge, MultiArrayDataType::float32), ANEMemoryUtils::ANEMemoryError)
            << platform::shapeText(huge);
        EXPECT_THROW(ANEMemoryUtils::createAlignedArray(huge, MultiArrayDataType::float32, false), ANEMemoryUtils::ANEMemoryError)
            << platform::shapeText(huge);
    }
}

TEST(ANEMemoryUtils, ViewsCheckTheirSpanAndKeepTheSourceAlive)
{
    MultiArray view;
    {
        const auto source = counting({4, 8});
        view = ANEMemoryUtils::createView(source, 8, {2, 8}, Shape{8, 1});
        EXPECT_THROW(ANEMemoryUtils::createView(source, 17, {2, 8}, Shape{8, 1}), ANEMemoryUtils::ANEMemoryError);
        // Aligned strides of [2, 8] are [16, 1]: 32 elements from 8 pass the 32 of the source.
        EXPECT_THROW(ANEMemoryUtils::createView(source, 8, {2, 8}), ANEMemoryUtils::ANEMemoryError);
        EXPECT_THROW(ANEMemoryUtils::createView(source, -1, {2}), ANEMemoryUtils::ANEMemoryError);
    }
    EXPECT_EQ(view.value(0), 8.0); // the source is gone, its storage is not
    EXPECT_EQ(view.value(15), 23.0);

    ANEMemoryOptimizer optimizer;
    const auto hundred = counting({100});
    const auto tail = ANEMemoryOptimizer::createView(hundred, {10}, 90);
    EXPECT_EQ(tail.value(9), 99.0);
    EXPECT_TRUE(tail.sharesStorage(hundred));
    try {
        ANEMemoryOptimizer::createView(hundred, {11}, 90);
        FAIL() << "a view past the source";
    } catch (const DiarizerError& error) {
        EXPECT_EQ(error.kind(), DiarizerErrorKind::invalidArrayBounds);
        EXPECT_STREQ(error.what(), "Array bounds exceeded for zero-copy view.");
    }
    // 20 elements fit the count, but aligned rows of 16 reach past the storage.
    EXPECT_THROW(ANEMemoryOptimizer::createView(hundred, {2, 10}, 80), DiarizerError);
    EXPECT_EQ(ANEMemoryOptimizer::createView(hundred, {2, 10}, 70).value({1, 9}), 95.0);
}

TEST(ANEMemoryUtils, Float16ConversionAndStrideAwareCopy)
{
    const auto source = MultiArray::fromValues({2, 3}, std::vector<float>{0.5f, -1.25f, 3.0f, 65504.0f, 0.1f, -0.0f});
    const auto half = ANEMemoryUtils::convertToFloat16(source);
    EXPECT_EQ(half.dataType(), MultiArrayDataType::float16);
    EXPECT_EQ(half.shape(), source.shape());
    for (int64_t i : {0, 1, 2})
        EXPECT_EQ(half.value(i), source.value(i));
    for (auto type : {MultiArrayDataType::float16, MultiArrayDataType::int32})
        EXPECT_THROW(ANEMemoryUtils::convertToFloat16(MultiArray({2}, type)), ANEMemoryUtils::ANEMemoryError);

    // Dense [2, 3, 5] into aligned rows of 16 and back: row by row.
    const auto dense = counting({2, 3, 5});
    const auto aligned = ANEMemoryUtils::createAlignedArray({2, 3, 5}, MultiArrayDataType::float32, true);
    ANEMemoryUtils::optimizedCopy(dense, aligned);
    for (int64_t i = 0; i < 30; ++i)
        ASSERT_EQ(aligned.value(i), static_cast<double>(i));
    EXPECT_EQ(static_cast<float*>(aligned.dataPointer())[16], 5.0f); // second row starts at 16
    const MultiArray back({2, 3, 5}, MultiArrayDataType::float32);
    ANEMemoryUtils::optimizedCopy(aligned, back);
    EXPECT_EQ(back.toVector<float>(), dense.toVector<float>());
    EXPECT_THROW(ANEMemoryUtils::optimizedCopy(dense, MultiArray({2, 3, 6}, MultiArrayDataType::float32)),
        std::invalid_argument);

    const auto doubles = MultiArray::fromValues({2}, std::vector<double>{1, 2});
    ANEMemoryUtils::fill(doubles, 7);
    EXPECT_EQ(doubles.value(1), 2.0);
    const MultiArray ints({3}, MultiArrayDataType::int32);
    ANEMemoryUtils::fill(ints, 4);
    EXPECT_EQ(ints.value(2), 4.0);
}

TEST(ANEMemoryOptimizer, PoolHandsBackTheSameArrayPerKeyAndShape)
{
    ANEMemoryOptimizer optimizer;
    auto first = optimizer.getPooledBuffer("vad_audio_input", {1, 4160}, MultiArrayDataType::float32);
    first.setValue(5, 0.25);
    auto again = optimizer.getPooledBuffer("vad_audio_input", {1, 4160}, MultiArrayDataType::float32);
    EXPECT_TRUE(again.isSameArray(first));
    EXPECT_EQ(again.value(5), 0.25); // not cleared

    auto reshaped = optimizer.getPooledBuffer("vad_audio_input", {1, 128}, MultiArrayDataType::float32);
    EXPECT_FALSE(reshaped.isSameArray(first));
    auto third = optimizer.getPooledBuffer("vad_audio_input", {1, 4160}, MultiArrayDataType::float32);
    EXPECT_FALSE(third.isSameArray(first));
    EXPECT_EQ(third.value(5), 0.0);
    EXPECT_FALSE(optimizer.getPooledBuffer("vad_audio_input", {1, 4160}, MultiArrayDataType::float16).isSameArray(third));

    optimizer.allocateBuffer("other", {4}, MultiArrayDataType::float32);
    EXPECT_EQ(optimizer.pooledBufferCount(), 2u);
    optimizer.clearBufferPool();
    EXPECT_EQ(optimizer.pooledBufferCount(), 0u);
}

TEST(ANEMemoryOptimizer, CopyIntoArrays)
{
    const MultiArray array({8}, MultiArrayDataType::float32);
    ANEMemoryUtils::fill(array, 9);
    const std::vector<float> values{1, 2, 3};
    ANEMemoryOptimizer::copy(values, array, 6, false); // only two fit
    EXPECT_EQ(array.toVector<float>(), (std::vector<float>{9, 9, 9, 9, 9, 9, 1, 2}));
    ANEMemoryOptimizer::copy(values, array, 2, true);
    EXPECT_EQ(array.toVector<float>(), (std::vector<float>{9, 9, 1, 2, 3, 0, 0, 0}));
    EXPECT_THROW(ANEMemoryOptimizer::copy(values, array, 9, false), std::out_of_range);
    const MultiArray ints({2}, MultiArrayDataType::int32);
    ANEMemoryOptimizer::copy(values, ints, 0, false);
    EXPECT_EQ(ints.value(0), 0.0);
}

TEST(ANEMemoryOptimizer, ProvidersPassArraysWithoutCopying)
{
    const std::vector<MultiArray> waveforms{counting({4}), counting({4}), counting({4})};
    const std::vector<MultiArray> masks{counting({2}), counting({2})};
    const auto providers = ANEMemoryOptimizer::createBatchProviders(waveforms, masks);
    ASSERT_EQ(providers.size(), 2u);
    EXPECT_TRUE(providers[1].multiArray("waveform")->isSameArray(waveforms[1]));
    EXPECT_TRUE(providers[1].multiArray("mask")->isSameArray(masks[1]));

    const platform::DictionaryFeatureProvider output{{"fbank_features", waveforms[0]}};
    const auto chained = chaining(output, "fbank_features", "fbank", {{"weights", platform::FeatureValue(masks[0])}});
    ASSERT_TRUE(chained);
    EXPECT_TRUE(chained->multiArray("fbank")->isSameArray(waveforms[0]));
    EXPECT_TRUE(chained->multiArray("weights")->isSameArray(masks[0]));
    EXPECT_EQ(chaining(output, "missing", "fbank"), std::nullopt);
}

TEST(MLArrayCache, LimitsPerKeyAndPrewarm)
{
    MLArrayCache cache;
    const Shape a{2, 3};
    const Shape b{4};
    auto array = cache.getArray(a, MultiArrayDataType::float32);
    array.setValue(0, 5);
    cache.returnArray(array);
    auto reused = cache.getArray(a, MultiArrayDataType::float32);
    EXPECT_TRUE(reused.isSameArray(array));
    EXPECT_EQ(reused.value(0), 0.0); // zeroed when handed back

    // Two keys: each keeps fewer than 50.
    cache.returnArray(cache.getArray(b, MultiArrayDataType::float32));
    for (int i = 0; i < 60; ++i)
        cache.returnArray(ANEMemoryUtils::createAlignedArray(a, MultiArrayDataType::float32, true));
    EXPECT_EQ(cache.cachedCount(a, MultiArrayDataType::float32), 50u);

    MLArrayCache one;
    one.prewarm({{a, MultiArrayDataType::float32}});
    EXPECT_EQ(one.cachedCount(a, MultiArrayDataType::float32), 5u);

    MLArrayCache many;
    std::vector<std::pair<Shape, MultiArrayDataType>> shapes;
    for (int64_t i = 1; i <= 21; ++i)
        shapes.push_back({{i}, MultiArrayDataType::float32});
    many.prewarm(shapes);
    EXPECT_EQ(many.cachedCount({21}, MultiArrayDataType::float32), 4u);

    MLArrayCache full;
    shapes.clear();
    for (int64_t i = 1; i <= 101; ++i)
        shapes.push_back({{i}, MultiArrayDataType::float32});
    full.prewarm(shapes);
    EXPECT_EQ(full.keyCount(), 101u);
    EXPECT_EQ(full.cachedCount({1}, MultiArrayDataType::float32), 0u);
    full.returnArray(ANEMemoryUtils::createAlignedArray({1}, MultiArrayDataType::float32, true));
    EXPECT_EQ(full.cachedCount({1}, MultiArrayDataType::float32), 0u); // limit 0: dropped
}
