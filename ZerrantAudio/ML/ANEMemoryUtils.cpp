/*
 * Computes the padded layout of model arrays and allocates, views, converts, copies and fills
 * arrays. alignedStrides sets the layout, allocationSize has to arrive at the same span, and
 * createAlignedArray joins the two into an array that frees its own storage. Strides, spans and
 * offsets are counted in elements and become bytes only when multiplied by elementSize. No state
 * is kept between calls.
 */
#include "ZerrantAudio/ML/ANEMemoryUtils.h"

#include "Platform/ML/Float16.h"
#include "Platform/ML/MultiArrayError.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace zerrant::ANEMemoryUtils {

using platform::MultiArray;
using platform::MultiArrayDataType;

std::vector<int64_t> alignedStrides(const std::vector<int64_t>& shape)
{
    if (shape.empty())
        return {};
    std::vector<int64_t> strides(shape.size());
    strides.back() = 1;
    // A single dimension has no following row to align, so it is not padded: [100] spans 100
    // elements.
    if (shape.size() == 1)
        return strides;
    int64_t row = shape.back();
    // A row of 100 becomes (100 / 16 + 1) * 16 = 112, while 96 stays as it is.
    if (row % strideMultiple != 0)
        row = (row / strideMultiple + 1) * strideMultiple;
    int64_t stride = row;
    // Runs from the second-last dimension outwards; testing before the decrement lets the unsigned
    // index stop after 0. For [1, 3, 100] it stores 112 at index 1, multiplies by 3 and stores 336
    // at index 0. The first dimension enters no stride.
    for (size_t i = shape.size() - 1; i-- > 0;) {
        strides[i] = stride;
        if (i > 0)
            stride *= shape[i];
    }
    return strides;
}

int64_t elementSize(MultiArrayDataType dataType)
{
    switch (dataType) {
    case MultiArrayDataType::float16: return 2;
    case MultiArrayDataType::float32: return 4;
    case MultiArrayDataType::float64: return 8;
    case MultiArrayDataType::int32: return 4;
    }
    return 4;
}

int64_t stridedSpan(const std::vector<int64_t>& shape, const std::vector<int64_t>& strides)
{
    if (shape.empty() || strides.empty())
        return 0;
    // Counts the padding after the last row too: [2, 100] with strides [112, 1] spans 224
    // elements, though its last element lies at 211.
    return strides.front() * shape.front();
}

int64_t allocationSize(const std::vector<int64_t>& shape, MultiArrayDataType dataType)
{
    // The strided span counted with checks: a count past int64 would wrap to
    // a small allocation that the array's strides run far beyond.
    int64_t span = 0;
    // The padded row is read off as the outer stride of a two-dimensional shape: {1, 100} gives
    // 112. A single dimension stays unpadded, to agree with alignedStrides.
    if (!shape.empty())
        span = shape.size() == 1 ? shape.front() : alignedStrides({1, shape.back()}).front();
    // The last dimension is left out because the span already holds it: [1, 3, 100] gives 112 * 1
    // * 3 = 336.
    for (size_t i = 0; i + 1 < shape.size(); ++i)
        if (__builtin_mul_overflow(span, shape[i], &span))
            throw ANEMemoryError(ANEMemoryErrorKind::allocationFailed);
    int64_t bytes = 0;
    // The room kept below the maximum lets the rounding that follows add 63 without overflowing.
    if (__builtin_mul_overflow(span, ANEMemoryUtils::elementSize(dataType), &bytes)
        || bytes > std::numeric_limits<int64_t>::max() - alignment)
        throw ANEMemoryError(ANEMemoryErrorKind::allocationFailed);
    // 336 float16 elements take 672 bytes, rounded up to 704. A span of zero still gets 64 bytes,
    // so the allocator is never asked for none.
    return std::max((bytes + alignment - 1) / alignment * alignment, alignment);
}

MultiArray createAlignedArray(const std::vector<int64_t>& shape, MultiArrayDataType dataType, bool zeroClear)
{
    // Has to precede the size calculation, where two negative dimensions would multiply to a
    // plausible positive count.
    for (auto dimension : shape)
        if (dimension < 0)
            throw ANEMemoryError(ANEMemoryErrorKind::allocationFailed);
    const int64_t size = allocationSize(shape, dataType);
    auto strides = alignedStrides(shape);
    // aligned_alloc expects a size that is a multiple of the alignment, which allocationSize
    // provides.
    void* storage = std::aligned_alloc(static_cast<size_t>(alignment), static_cast<size_t>(size));
    if (!storage)
        throw ANEMemoryError(ANEMemoryErrorKind::allocationFailed);
    if (zeroClear)
        std::memset(storage, 0, static_cast<size_t>(size));
    try {
        // On success the array's deleter owns the storage; if wrapping throws, the handler below
        // frees it.
        return MultiArray::wrapping(storage, shape, dataType, std::move(strides), [](void* data) { std::free(data); });
    } catch (...) {
        std::free(storage);
        throw;
    }
}

MultiArray createView(const MultiArray& source, int64_t offset, const std::vector<int64_t>& shape,
    std::optional<std::vector<int64_t>> strides)
{
    auto viewStrides = strides ? std::move(*strides) : alignedStrides(shape);
    const int64_t size = ANEMemoryUtils::elementSize(source.dataType());
    const int64_t sourceSpan = stridedSpan(source.shape(), source.strides()) * size;
    // A [3, 100] source with aligned strides spans 336 elements and a [2, 100] view 224, so offset
    // 112 fits and 113 does not.
    if (offset < 0 || sourceSpan < offset * size + stridedSpan(shape, viewStrides) * size)
        throw ANEMemoryError(ANEMemoryErrorKind::invalidShape);
    try {
        return source.view(offset, shape, std::move(viewStrides));
    } catch (const platform::MultiArrayError& error) {
        if (error.kind() == platform::MultiArrayErrorKind::outOfBounds)
            throw ANEMemoryError(ANEMemoryErrorKind::invalidShape);
        throw;
    }
}

MultiArray convertToFloat16(const MultiArray& source)
{
    if (source.dataType() != MultiArrayDataType::float32)
        throw ANEMemoryError(ANEMemoryErrorKind::unsupportedDataType);
    auto destination = createAlignedArray(source.shape(), MultiArrayDataType::float16, false);
    // Both storages taken as one dense run of count() elements.
    const auto count = static_cast<size_t>(std::min(source.count(), destination.count()));
    platform::convertFloatToHalf(static_cast<const float*>(source.dataPointer()),
        static_cast<uint16_t*>(destination.dataPointer()), count);
    return destination;
}

void optimizedCopy(const MultiArray& from, const MultiArray& to)
{
    // Has to come first: back() in the next check needs at least one stride.
    if (from.shape().empty())
        return;
    if (from.shape() != to.shape() || from.dataType() != to.dataType() || from.strides().back() != 1
        || to.strides().back() != 1)
        throw std::invalid_argument("optimizedCopy needs equal shapes and types with unit innermost strides");
    const int64_t size = ANEMemoryUtils::elementSize(from.dataType());
    const auto* source = static_cast<const std::byte*>(from.dataPointer());
    auto* destination = static_cast<std::byte*>(to.dataPointer());
    // Equal strides mean the same layout, so the whole span, padding included, moves as one block.
    if (from.strides() == to.strides()) {
        std::memmove(destination, source, static_cast<size_t>(stridedSpan(from.shape(), from.strides()) * size));
        return;
    }
    const auto& shape = from.shape();
    // The loop further down copies a row before it tests any index, so a shape with a zero
    // dimension must leave here.
    for (auto dimension : shape)
        if (dimension == 0)
            return;
    const size_t rowBytes = static_cast<size_t>(shape.back() * size);
    if (shape.size() == 1) {
        std::memmove(destination, source, rowBytes);
        return;
    }
    const size_t outer = shape.size() - 1;
    // Counts through the outer dimensions with the last one fastest: [2, 3, 100] copies six rows,
    // from (0, 0) to (1, 2), and returns when index[0] wraps.
    std::vector<int64_t> index(outer, 0);
    for (;;) {
        int64_t sourceOffset = 0;
        int64_t destinationOffset = 0;
        for (size_t d = 0; d < outer; ++d) {
            sourceOffset += index[d] * from.strides()[d];
            destinationOffset += index[d] * to.strides()[d];
        }
        // Going from strides [112, 1] to [100, 1], row 1 of a float32 array is read at byte 448
        // and written at byte 400.
        std::memmove(destination + destinationOffset * size, source + sourceOffset * size, rowBytes);
        size_t d = outer;
        while (d > 0) {
            --d;
            if (++index[d] < shape[d])
                break;
            index[d] = 0;
            if (d == 0)
                return;
        }
    }
}

void fill(const MultiArray& array, double value)
{
    const auto count = static_cast<size_t>(array.count());
    if (array.dataType() == MultiArrayDataType::float32) {
        auto* data = static_cast<float*>(array.dataPointer());
        std::fill(data, data + count, static_cast<float>(value));
    } else if (array.dataType() == MultiArrayDataType::int32) {
        auto* data = static_cast<int32_t*>(array.dataPointer());
        // The cast drops the fraction, so 2.9 fills with 2.
        std::fill(data, data + count, static_cast<int32_t>(value));
    }
}

void prefetch(const MultiArray& array)
{
    if (array.count() < 1)
        return;
    // volatile keeps the compiler from dropping reads whose result is not used.
    volatile double sink = array.value(0);
    sink = array.value(array.count() - 1);
    (void)sink;
}

} // namespace zerrant::ANEMemoryUtils
