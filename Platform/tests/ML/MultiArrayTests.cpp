/*
 * Checks the array type from its element types up to its layouts. The first tests pin the type
 * numbers and the float16 conversions, which later tests rely on when they read half storage. The
 * rest write through one route, such as setValue, copyIn or a view, and read back through another,
 * by linear index, by coordinates or straight from storage, so that an error in the stride
 * arithmetic shows. Copies and views share one storage, and the last tests pin which layouts and
 * accesses throw MultiArrayError.
 */
#include "Platform/ML/MultiArray.h"
#include "Platform/ML/MultiArrayError.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace platform;

namespace {

TEST(MultiArrayDataType, RawValuesAreThePlatformNumbers)
{
    struct Case {
        MultiArrayDataType type;
        int32_t raw;
        const char* name;
        size_t size;
    };
    const Case cases[] = {
        {MultiArrayDataType::float16, 65552, "float16", 2},
        {MultiArrayDataType::float32, 65568, "float32", 4},
        {MultiArrayDataType::float64, 65600, "float64", 8},
        {MultiArrayDataType::int32, 131104, "int32", 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rawValue(c.type), c.raw);
        EXPECT_EQ(multiArrayDataTypeFromRawValue(c.raw), c.type);
        EXPECT_EQ(name(c.type), c.name);
        EXPECT_EQ(multiArrayDataTypeFromName(c.name), c.type);
        EXPECT_EQ(elementSize(c.type), c.size);
    }
    // A number outside the table gives nullopt rather than a nearby type, and names match by exact
    // case.
    EXPECT_EQ(multiArrayDataTypeFromRawValue(65536), std::nullopt);
    EXPECT_EQ(multiArrayDataTypeFromName("Float32"), std::nullopt);
}

TEST(Float16, ConvertsWithRoundingToNearestEven)
{
    struct Case {
        float value;
        uint16_t bits;
    };
    const Case cases[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {65504.0f, 0x7BFF},      // largest finite
        {65520.0f, 0x7C00},      // halfway to the next power: rounds up to infinity
        {1e-8f, 0x0000},         // below half the smallest subnormal
        {5.9604645e-8f, 0x0001}, // smallest subnormal
        {6.097555e-5f, 0x03FF},  // largest subnormal
        {2049.0f, 0x6800},       // tie between 2048 and 2050: even 2048
        {2051.0f, 0x6802},       // tie between 2050 and 2052: even 2052
        {0.1f, 0x2E66},
        {std::numeric_limits<float>::infinity(), 0x7C00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(floatToHalfBits(c.value), c.bits);
    }
    // NaN stays out of the table because only its being NaN is asked for, not particular bits.
    EXPECT_TRUE(std::isnan(halfBitsToFloat(floatToHalfBits(std::nanf("")))));
}

// The bulk conversion may take a vector path: it gives the scalar one's bits
// for floats of every exponent, both signs, mantissas at and around the
// rounding ties of normal and subnormal halves, NaNs among them, and an odd
// count for the tail.
TEST(Float16, BulkConversionGivesTheBitsOfOneByOne)
{
    // The fixed seed gives the same mantissas on every run, so a failure can be repeated.
    std::mt19937 random(16);
    std::uniform_int_distribution<uint32_t> mantissa(0, 0x7FFFFF);
    // A normal half keeps 10 of the 23 mantissa bits, so 13 are dropped and the tie lies at
    // 0x1000. From there 0x1000 goes down to the even 0, 0x3000 goes up to 0x4000, and 0x7FF000
    // carries into the exponent.
    const uint32_t edges[] = {0, 1, 0xFFF, 0x1000, 0x1001, 0x2000, 0x3000, 0x7FE000, 0x7FF000, 0x7FFFFF};
    std::vector<float> values;
    for (uint32_t sign = 0; sign < 2; ++sign)
        for (uint32_t exponent = 0; exponent < 256; ++exponent) {
            std::vector<uint32_t> mantissas(std::begin(edges), std::end(edges));
            // Where the half is subnormal, its ties lie lower in the mantissa.
            const int halfExponent = static_cast<int>(exponent) - 112;
            // 112 is the difference of the exponent biases, 127 - 15. From 0 down to -9 the shift
            // runs from 14 to 23, so at exponent 112 the tie is 0x2000 instead of 0x1000.
            if (halfExponent <= 0 && halfExponent >= -9) {
                const uint32_t shift = static_cast<uint32_t>(14 - halfExponent), halfway = 1u << (shift - 1);
                // The last entry is the tie above an odd result, which must round up where the
                // plain tie may round down. The mask below drops what falls outside the 23 stored
                // bits, as 1u << 23 does at the largest shift.
                for (const uint32_t m : {halfway, halfway - 1, halfway + 1, halfway | 1u << shift})
                    mantissas.push_back(m & 0x7FFFFF);
            }
            for (int k = 0; k < 40; ++k)
                mantissas.push_back(mantissa(random));
            for (const uint32_t m : mantissas) {
                const uint32_t bits = sign << 31 | exponent << 23 | m;
                float value;
                // Copies the bit pattern as it is; a conversion would turn the integer's value
                // into a float.
                std::memcpy(&value, &bits, sizeof value);
                values.push_back(value);
            }
        }
    // The loops give 2 * 256 * 50 values and 80 subnormal ties, 25680 in all, so one more is
    // needed for a tail.
    values.push_back(1.0f); // an odd count
    // The extra element keeps its marker only if the conversion stops at the count it was given.
    std::vector<uint16_t> bulk(values.size() + 1, 0x1234);
    convertFloatToHalf(values.data(), bulk.data(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(bulk[i], floatToHalfBits(values[i])) << "float bits " << std::hex << std::bit_cast<uint32_t>(values[i]);
    EXPECT_EQ(bulk.back(), 0x1234);
}

TEST(Float16, EveryHalfSurvivesARoundTripThroughFloat)
{
    // The counter is wider than 16 bits because a uint16_t could never pass 0xFFFF and the loop
    // would not end.
    for (uint32_t bits = 0; bits <= 0xFFFF; ++bits) {
        const auto half = static_cast<uint16_t>(bits);
        const float value = halfBitsToFloat(half);
        // Many bit patterns are NaN, and the round trip need not keep which one it was.
        if (std::isnan(value))
            continue;
        ASSERT_EQ(floatToHalfBits(value), half) << bits;
    }
}

TEST(MultiArray, NewArraysAreZeroedAndDense)
{
    MultiArray array({2, 3, 4}, MultiArrayDataType::float32);
    // Strides count elements, not bytes: 3 * 4, 4 and 1.
    EXPECT_EQ(array.strides(), (std::vector<int64_t>{12, 4, 1}));
    EXPECT_EQ(array.count(), 24);
    EXPECT_TRUE(array.isContiguous());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(array.dataPointer()) % 64, 0u);
    EXPECT_EQ(array.toVector<float>(), std::vector<float>(24, 0.0f));
    array.setValue({1, 2, 3}, 5.5);
    // Coordinates (1, 2, 3) are linear index 1*12 + 2*4 + 3 = 23, which in a dense array is also
    // the storage offset.
    EXPECT_EQ(array.value(23), 5.5);
    EXPECT_EQ(array.data<float>()[23], 5.5f);
}

TEST(MultiArray, PaddedRowsAreReachedThroughStrides)
{
    // Innermost dimension raised to 16 elements, as aligned layouts do.
    MultiArray array({2, 3, 5}, MultiArrayDataType::float16, {48, 16, 1});
    EXPECT_FALSE(array.isContiguous());
    // The last element lies at offset 84, so the span is 85 elements or 170 bytes; padding after
    // it does not count.
    EXPECT_EQ(array.storageSpanInBytes(), (48 + 2 * 16 + 4 + 1) * 2); // up to the last element

    std::vector<float> values(30);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i);
    array.copyIn(values);
    EXPECT_EQ(array.toVector<float>(), values);
    // Element (1, 2, 4) is linear index 29 and lies at 1*48 + 2*16 + 4.
    EXPECT_EQ(array.storageOffset(29), 84);
    EXPECT_EQ(array.data<Float16>()[84].toFloat(), 29.0f);

    array.fill(7);
    // Storage slot 5 is the first padding after a row of five, while value(5) below is element (0,
    // 1, 0), stored at offset 16.
    EXPECT_EQ(array.data<Float16>()[5].bits, 0) << "padding is never written";
    EXPECT_EQ(array.value(5), 7.0);
}

TEST(MultiArray, WrapsCallerMemoryWithoutCopying)
{
    std::vector<int32_t> memory(6, 0);
    // Declared outside the block so that it can still be read after the last handle is gone.
    int released = 0;
    {
        auto array = MultiArray::wrapping(memory.data(), {2, 3}, MultiArrayDataType::int32, {3, 1}, [&](void* data) {
            EXPECT_EQ(data, memory.data());
            ++released;
        });
        auto copy = array; // a copy is the same array
        copy.setValue({1, 0}, 9);
        EXPECT_EQ(memory[3], 9);
        EXPECT_TRUE(copy.isSameArray(array));
        auto row = array.view(3, {3});
        EXPECT_TRUE(row.sharesStorage(array));
        // With both handles reset, the view alone holds the memory; the release runs once, when
        // the view leaves the block.
        array = MultiArray();
        copy = MultiArray();
        EXPECT_EQ(released, 0) << "the view still uses the memory";
        EXPECT_EQ(row.value(0), 9.0);
    }
    EXPECT_EQ(released, 1);
}

TEST(MultiArray, ViewsSeeTheStorageAndStayInsideIt)
{
    auto base = MultiArray::fromValues({2, 4}, std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7});
    // Starts at element 1 and steps by 4, which picks elements 1 and 5, the second column.
    auto column = base.view(1, {2}, std::vector<int64_t>{4});
    EXPECT_EQ(column.toVector<float>(), (std::vector<float>{1, 5}));
    column.setValue(1, 50);
    EXPECT_EQ(base.value({1, 1}), 50.0);
    // Elements 6 to 8 would be needed, but the base ends at 7.
    EXPECT_THROW(base.view(6, {3}), MultiArrayError);
    // Even an empty view may not start beyond the end, here 9 in an array of 8.
    EXPECT_THROW(base.view(9, {0}), MultiArrayError);
}

TEST(MultiArray, LayoutsTooLargeToAddressAreRefusedNotWrapped)
{
    // Two steps of this stride still fit in 64 bits as an element offset, but not once multiplied
    // by the element size.
    constexpr int64_t huge = std::numeric_limits<int64_t>::max() / 2;
    float storage[4] = {};
    auto base = MultiArray::fromValues({4}, std::vector<float>{0, 1, 2, 3});
    // Each of these reaches far past memory; the byte counts overflow 64 bits.
    EXPECT_THROW(base.view(0, {3}, std::vector<int64_t>{huge}), MultiArrayError);
    EXPECT_THROW(base.view(std::numeric_limits<int64_t>::max() / 2, {1}), MultiArrayError);
    EXPECT_THROW(MultiArray::wrapping(storage, {2}, MultiArrayDataType::float32, {huge}, std::shared_ptr<void>()),
        MultiArrayError);
    EXPECT_THROW(MultiArray({3}, MultiArrayDataType::float32, {huge}), MultiArrayError);
}

TEST(MultiArray, ConvertsBetweenElementTypes)
{
    auto floats = MultiArray::fromValues({5}, std::vector<float>{1.5f, -2.7f, 1e10f, std::nanf(""), 0.1f});
    // Fractions are cut toward zero, so -2.7 gives -2; 1e10 stops at the largest int32 and NaN
    // becomes 0.
    EXPECT_EQ(floats.converted(MultiArrayDataType::int32).toVector<int32_t>(),
        (std::vector<int32_t>{1, -2, std::numeric_limits<int32_t>::max(), 0, 0}));
    const auto halves = floats.converted(MultiArrayDataType::float16);
    EXPECT_EQ(halves.dataType(), MultiArrayDataType::float16);
    EXPECT_EQ(halves.data<Float16>()[4].bits, 0x2E66);
    // The expected value goes through Float16 too, since a half cannot hold -2.7 exactly.
    EXPECT_EQ(halves.value(1), static_cast<double>(Float16(-2.7f).toFloat()));

    // Strided source into a differently strided destination of another type.
    auto source = MultiArray::fromValues({2, 2}, std::vector<int32_t>{1, 2, 3, 4});
    // These strides store columns first, so the values lie as 1, 3, 2, 4. The copy must pair
    // elements by coordinates, not by storage order.
    MultiArray destination({2, 2}, MultiArrayDataType::float64, {1, 2});
    destination.copyFrom(source);
    EXPECT_EQ(destination.toVector<double>(), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(destination.data<double>()[1], 3.0);
}

TEST(MultiArray, RefusesWhatItCannotBe)
{
    using Kind = MultiArrayError::Kind;
    const auto kindOf = [](auto body) {
        try {
            body();
        } catch (const MultiArrayError& error) {
            return error.kind();
        }
        // Reached only if nothing was thrown. The kind returned next is one that no check below
        // expects, so the comparison fails as well.
        ADD_FAILURE() << "no MultiArrayError";
        return Kind::allocationFailed;
    };
    EXPECT_EQ(kindOf([] { MultiArray({2, -1}, MultiArrayDataType::float32); }), Kind::invalidShape);
    EXPECT_EQ(kindOf([] { MultiArray({2, 3}, MultiArrayDataType::float32, {3}); }), Kind::invalidStrides);
    EXPECT_EQ(kindOf([] { MultiArray({2, 3}, MultiArrayDataType::float32).data<int32_t>(); }), Kind::typeMismatch);
    EXPECT_EQ(kindOf([] { MultiArray({2, 3}, MultiArrayDataType::float32).value(6); }), Kind::outOfBounds);
    // Each coordinate is checked against its own dimension: 0*3 + 3 would be a valid linear index.
    EXPECT_EQ(kindOf([] { MultiArray({2, 3}, MultiArrayDataType::float32).value({0, 3}); }), Kind::outOfBounds);
    EXPECT_EQ(kindOf([] {
        // Both arrays hold six elements; an equal count does not make up for a different shape.
        MultiArray({2, 3}, MultiArrayDataType::float32).copyFrom(MultiArray({3, 2}, MultiArrayDataType::float32));
    }),
        Kind::shapeMismatch);
    EXPECT_EQ(kindOf([] { MultiArray({2}, MultiArrayDataType::float32).copyIn(std::vector<float>{1, 2, 3}); }), Kind::shapeMismatch);
}

} // namespace
