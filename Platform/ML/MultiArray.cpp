/*
 * Stores n-dimensional numeric arrays as a data pointer, a shape and strides counted in elements,
 * over storage that is allocated here or wrapped from outside. Each way of making an array ends in
 * makeImpl, which refuses a layout that reaches beyond its storage; the copying and filling code
 * relies on that and does no bounds checks of its own. Bulk copies run from copyBetween, which
 * picks the element types, through copyElements and forEachRow to convertElement. Views hold the
 * same owner as their source, so writes through one show in the other.
 */
#include "Platform/ML/MultiArray.h"

#include "Platform/ML/MultiArrayError.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <type_traits>

namespace platform {

// The state behind an array handle. Layout and span are checked together in makeImpl, so changing
// one of these fields elsewhere would break the guarantee that each element lies within spanBytes.
struct MultiArray::Impl {
    std::shared_ptr<void> owner; // keeps the storage alive
    std::byte* data = nullptr;
    int64_t spanBytes = 0; // storage reachable from data
    MultiArrayDataType dataType = MultiArrayDataType::float32;
    std::vector<int64_t> shape;
    std::vector<int64_t> strides;
    int64_t count = 0;
};

namespace {

constexpr size_t kAlignment = 64;

// Multiplies the dimensions into an element count. An empty shape gives 1, a scalar; a zero
// anywhere gives 0.
int64_t checkedCount(const std::vector<int64_t>& shape)
{
    int64_t count = 1;
    for (int64_t dimension : shape) {
        if (dimension < 0)
            throw MultiArrayError(MultiArrayError::Kind::invalidShape, "A multi-array cannot have the shape " + shapeText(shape) + ".");
        // Dividing the limit avoids computing the product that might overflow. The factor 16
        // leaves headroom, so the count times an element size of at most 8 bytes still fits in 64
        // bits.
        if (dimension != 0 && count > std::numeric_limits<int64_t>::max() / 16 / dimension)
            throw MultiArrayError(MultiArrayError::Kind::invalidShape, "The multi-array shape " + shapeText(shape) + " is too large.");
        count *= dimension;
    }
    return count;
}

// Runs before spanInBytes, which indexes the strides by the shape's rank. A stride of 0 is allowed
// and makes a dimension repeat the same elements.
void checkStrides(const std::vector<int64_t>& shape, const std::vector<int64_t>& strides)
{
    if (strides.size() != shape.size())
        throw MultiArrayError(MultiArrayError::Kind::invalidStrides,
            "The strides " + shapeText(strides) + " do not fit the shape " + shapeText(shape) + ".");
    for (int64_t stride : strides)
        if (stride < 0)
            throw MultiArrayError(MultiArrayError::Kind::invalidStrides, "A multi-array cannot have the strides " + shapeText(strides) + ".");
}

// Bytes from the first element to the end of the last one the layout
// reaches. Layouts whose extent does not fit in 64 bits are refused, so that
// no bounds check below works on a wrapped-around size.
int64_t spanInBytes(const std::vector<int64_t>& shape, const std::vector<int64_t>& strides, int64_t count,
    MultiArrayDataType dataType)
{
    if (count == 0)
        return 0;
    // Shape [2, 3] with strides [4, 1] has its last element at 1*4 + 2*1 = 6, so it spans 7
    // elements, or 28 bytes as float32, though it holds only 6 elements.
    int64_t last = 0;
    int64_t bytes = 0;
    bool overflow = false;
    for (size_t i = 0; i < shape.size(); ++i) {
        int64_t step = 0;
        // The builtins store a wrapped result and report it, so the loop may run on and the flag
        // is tested once at the end.
        overflow |= __builtin_mul_overflow(shape[i] - 1, strides[i], &step);
        overflow |= __builtin_add_overflow(last, step, &last);
    }
    overflow |= __builtin_add_overflow(last, int64_t(1), &last);
    overflow |= __builtin_mul_overflow(last, static_cast<int64_t>(elementSize(dataType)), &bytes);
    if (overflow)
        throw MultiArrayError(MultiArrayError::Kind::invalidStrides,
            "The layout " + shapeText(shape) + " with strides " + shapeText(strides) + " reaches past any memory.");
    return bytes;
}

std::shared_ptr<MultiArray::Impl> makeImpl(std::shared_ptr<void> owner, void* data, int64_t spanBytes,
    MultiArrayDataType dataType, std::vector<int64_t> shape, std::vector<int64_t> strides)
{
    auto impl = std::make_shared<MultiArray::Impl>();
    // The checks come before the moves below because the error texts still need the shape and
    // strides.
    impl->count = checkedCount(shape);
    checkStrides(shape, strides);
    const int64_t needed = spanInBytes(shape, strides, impl->count, dataType);
    if (needed > spanBytes)
        throw MultiArrayError(MultiArrayError::Kind::outOfBounds,
            "The layout " + shapeText(shape) + " with strides " + shapeText(strides) + " reaches past its storage.");
    impl->owner = std::move(owner);
    impl->data = static_cast<std::byte*>(data);
    // The span given is kept, not the smaller one this layout needs, so a view made from this
    // array may reach storage that lies beyond its own shape.
    impl->spanBytes = spanBytes;
    impl->dataType = dataType;
    impl->shape = std::move(shape);
    impl->strides = std::move(strides);
    return impl;
}

// Makes zeroed storage aligned to 64 bytes that is just large enough for the layout, gaps between
// strided rows included.
std::shared_ptr<MultiArray::Impl> allocate(std::vector<int64_t> shape, MultiArrayDataType dataType, std::vector<int64_t> strides)
{
    checkStrides(shape, strides);
    const int64_t bytes = spanInBytes(shape, strides, checkedCount(shape), dataType);
    // aligned_alloc wants a size that is a multiple of the alignment: 100 bytes become 163 / 64 *
    // 64 = 128.
    const size_t rounded = (static_cast<size_t>(bytes) + kAlignment - 1) / kAlignment * kAlignment;
    // An empty array still gets one block of 64 bytes. A request for 0 bytes may return null,
    // which would pass for a failed allocation.
    void* memory = std::aligned_alloc(kAlignment, std::max(rounded, kAlignment));
    if (!memory)
        throw MultiArrayError(MultiArrayError::Kind::allocationFailed,
            "Could not allocate " + std::to_string(bytes) + " bytes for a multi-array of shape " + shapeText(shape) + ".");
    std::memset(memory, 0, std::max(rounded, kAlignment));
    std::shared_ptr<void> owner(memory, [](void* p) { std::free(p); });
    // The owner already holds the memory, so it is freed if makeImpl throws. The span passed on is
    // the exact one, which keeps the rounding bytes out of bounds.
    return makeImpl(std::move(owner), memory, bytes, dataType, std::move(shape), std::move(strides));
}

// Element conversions. Integers take the value truncated toward zero,
// clamped to their range, NaN as 0.
template <typename D>
D fromDouble(double value)
{
    if constexpr (std::is_same_v<D, Float16>) {
        return Float16(static_cast<float>(value));
    } else if constexpr (std::is_same_v<D, int32_t>) {
        // NaN has to be caught before the clamp, which would let it through to a cast with
        // undefined behaviour.
        if (std::isnan(value))
            return 0;
        // A cast from a double outside the int32 range is undefined, hence the clamp first: 3e9
        // becomes 2147483647 and -2.7 becomes -2. Both limits are exact as doubles.
        value = std::clamp(value, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max()));
        return static_cast<int32_t>(value);
    } else {
        return static_cast<D>(value);
    }
}

// Each of the four element types fits in a double without rounding, which makes double a lossless
// middle step for conversions.
template <typename S>
double toDouble(S value)
{
    if constexpr (std::is_same_v<S, Float16>)
        return value.toFloat();
    else
        return static_cast<double>(value);
}

// Equal types and the two float/Float16 pairs convert directly; the rest go through double. An
// int32 such as 16777217 is thus exact until the single rounding to the destination type.
template <typename D, typename S>
D convertElement(S value)
{
    if constexpr (std::is_same_v<D, S>)
        return value;
    else if constexpr (std::is_same_v<D, Float16> && std::is_same_v<S, float>)
        return Float16(value);
    else if constexpr (std::is_same_v<D, float> && std::is_same_v<S, Float16>)
        return value.toFloat();
    else
        return fromDouble<D>(toDouble(value));
}

// Turns the run-time type into a compile-time one: body gets a zero value only for its type, which
// it recovers with decltype. Body must return the same type for each element type, since the
// return type is deduced from all the branches.
template <typename F>
decltype(auto) withElementType(MultiArrayDataType type, F&& body)
{
    switch (type) {
    case MultiArrayDataType::float16: return body(Float16{});
    case MultiArrayDataType::float32: return body(float{});
    case MultiArrayDataType::float64: return body(double{});
    case MultiArrayDataType::int32: return body(int32_t{});
    }
    return body(float{});
}

// Calls row(offsetA, offsetB) for every innermost row of `shape`, walking two
// layouts at once in row-major order.
template <typename Row>
void forEachRow(const std::vector<int64_t>& shape, const std::vector<int64_t>& stridesA, const std::vector<int64_t>& stridesB, Row&& row)
{
    const size_t rank = shape.size();
    // Nothing to visit when a dimension is 0. The walk below calls row before it tests an index,
    // so it would otherwise touch elements that do not exist.
    for (int64_t dimension : shape)
        if (dimension == 0)
            return;
    // A scalar or a vector is a single row at offset 0; with rank 0 there is no outer index to
    // count with.
    if (rank <= 1) {
        row(int64_t(0), int64_t(0));
        return;
    }
    std::vector<int64_t> index(rank - 1, 0);
    int64_t a = 0;
    int64_t b = 0;
    while (true) {
        row(a, b);
        // Advances the outer indexes like an odometer, the last one first. For shape [2, 2, 5] and
        // strides [10, 5, 1] the rows start at 0, 5, 10 and 15.
        size_t d = rank - 1;
        while (d-- > 0) {
            a += stridesA[d];
            b += stridesB[d];
            if (++index[d] < shape[d])
                break;
            // This index has run through its dimension, so its whole contribution is taken back
            // before the carry. After the row at 5 in the example, a is 10, drops to 0 here, and
            // the next dimension out adds 10.
            a -= stridesA[d] * shape[d];
            b -= stridesB[d] * shape[d];
            index[d] = 0;
            // The outermost index has wrapped, so each row was visited; otherwise the walk would
            // begin again at offset 0.
            if (d == 0)
                return;
        }
    }
}

template <typename S, typename D>
void copyElements(const S* source, const std::vector<int64_t>& sourceStrides, D* destination,
    const std::vector<int64_t>& destinationStrides, const std::vector<int64_t>& shape)
{
    // A scalar has no last dimension, and back() on an empty vector is undefined, so it counts as
    // a row of one element.
    const int64_t inner = shape.empty() ? 1 : shape.back();
    const int64_t sourceStep = shape.empty() ? 1 : sourceStrides.back();
    const int64_t destinationStep = shape.empty() ? 1 : destinationStrides.back();
    forEachRow(shape, sourceStrides, destinationStrides, [&](int64_t s, int64_t d) {
        if constexpr (std::is_same_v<S, D>) {
            // Only the innermost strides need to be 1 for a block copy; the rows themselves may
            // lie apart. memmove rather than memcpy allows the two rows to overlap, as they can
            // with two views of one storage.
            if (sourceStep == 1 && destinationStep == 1) {
                std::memmove(destination + d, source + s, static_cast<size_t>(inner) * sizeof(S));
                return;
            }
        }
        for (int64_t k = 0; k < inner; ++k)
            destination[d + k * destinationStep] = convertElement<D>(source[s + k * sourceStep]);
    });
}

void copyBetween(const void* source, MultiArrayDataType sourceType, const std::vector<int64_t>& sourceStrides,
    void* destination, MultiArrayDataType destinationType, const std::vector<int64_t>& destinationStrides,
    const std::vector<int64_t>& shape)
{
    // Two nested dispatches build copyElements for each pairing of source and destination type.
    // Both layouts must fit their memory and have the rank of shape, which the callers see to.
    withElementType(sourceType, [&](auto s) {
        using S = decltype(s);
        withElementType(destinationType, [&](auto d) {
            using D = decltype(d);
            copyElements(static_cast<const S*>(source), sourceStrides, static_cast<D*>(destination), destinationStrides, shape);
        });
    });
}

// The inverse of withElementType. Any type not named here maps to int32, so a new element type
// needs its own branch.
template <typename T>
constexpr MultiArrayDataType typeOf()
{
    if constexpr (std::is_same_v<T, Float16>)
        return MultiArrayDataType::float16;
    else if constexpr (std::is_same_v<T, float>)
        return MultiArrayDataType::float32;
    else if constexpr (std::is_same_v<T, double>)
        return MultiArrayDataType::float64;
    else
        return MultiArrayDataType::int32;
}

template <typename T>
MultiArray makeFromValues(std::vector<int64_t> shape, std::span<const T> values, MultiArrayDataType dataType)
{
    // Allocating from the shape first lets copyIn compare the number of values with the element
    // count and throw on a mismatch.
    MultiArray array(std::move(shape), dataType);
    array.copyIn(values);
    return array;
}

} // namespace

// Also formats strides and indexes for error messages: "[2, 3]", or "[]" for a scalar.
std::string shapeText(const std::vector<int64_t>& shape)
{
    std::string text = "[";
    for (size_t i = 0; i < shape.size(); ++i) {
        if (i)
            text += ", ";
        text += std::to_string(shape[i]);
    }
    return text + "]";
}

// The default array is an empty vector of shape [0] rather than a null handle, so the accessors
// can use impl_ without a test.
MultiArray::MultiArray()
    : MultiArray(std::vector<int64_t>{0}, MultiArrayDataType::float32)
{
}

MultiArray::MultiArray(std::vector<int64_t> shape, MultiArrayDataType dataType)
{
    // Computed in its own statement, because the shape is moved from in the next one and argument
    // evaluation order is not fixed.
    auto strides = denseStrides(shape);
    impl_ = allocate(std::move(shape), dataType, std::move(strides));
}

MultiArray::MultiArray(std::vector<int64_t> shape, MultiArrayDataType dataType, std::vector<int64_t> strides)
    : impl_(allocate(std::move(shape), dataType, std::move(strides)))
{
}

MultiArray::MultiArray(std::shared_ptr<Impl> impl)
    : impl_(std::move(impl))
{
}

MultiArray MultiArray::wrapping(void* data, std::vector<int64_t> shape, MultiArrayDataType dataType,
    std::vector<int64_t> strides, Deallocator deallocator)
{
    std::shared_ptr<void> owner;
    // Ownership passes here, before the layout is checked: if the other overload throws, the last
    // reference goes and the deallocator runs on data. Without a deallocator the owner stays empty
    // and the caller must keep the memory alive.
    if (deallocator)
        owner = std::shared_ptr<void>(data, [deallocator = std::move(deallocator)](void* p) { deallocator(p); });
    return wrapping(data, std::move(shape), dataType, std::move(strides), std::move(owner));
}

MultiArray MultiArray::wrapping(void* data, std::vector<int64_t> shape, MultiArrayDataType dataType,
    std::vector<int64_t> strides, std::shared_ptr<void> owner)
{
    checkStrides(shape, strides);
    const int64_t span = spanInBytes(shape, strides, checkedCount(shape), dataType);
    // Null is accepted for an empty layout, which reaches no bytes.
    if (!data && span > 0)
        throw MultiArrayError(MultiArrayError::Kind::outOfBounds, "Cannot wrap a null pointer as a multi-array.");
    return MultiArray(makeImpl(std::move(owner), data, span, dataType, std::move(shape), std::move(strides)));
}

MultiArray MultiArray::fromValues(std::vector<int64_t> shape, std::span<const float> values, MultiArrayDataType dataType)
{
    return makeFromValues(std::move(shape), values, dataType);
}
MultiArray MultiArray::fromValues(std::vector<int64_t> shape, std::span<const double> values, MultiArrayDataType dataType)
{
    return makeFromValues(std::move(shape), values, dataType);
}
MultiArray MultiArray::fromValues(std::vector<int64_t> shape, std::span<const int32_t> values, MultiArrayDataType dataType)
{
    return makeFromValues(std::move(shape), values, dataType);
}
MultiArray MultiArray::fromValues(std::vector<int64_t> shape, std::span<const Float16> values, MultiArrayDataType dataType)
{
    return makeFromValues(std::move(shape), values, dataType);
}

// Row-major strides, built from the last dimension: [2, 3, 4] gives [12, 4, 1].
std::vector<int64_t> MultiArray::denseStrides(const std::vector<int64_t>& shape)
{
    std::vector<int64_t> strides(shape.size(), 1);
    int64_t stride = 1;
    for (size_t i = shape.size(); i-- > 0;) {
        strides[i] = stride;
        // A dimension of 0 counts as 1 so that the strides outside it do not collapse to 0: [2, 0,
        // 4] gives [4, 4, 1].
        stride *= std::max<int64_t>(shape[i], 1);
    }
    return strides;
}

// The offset counts elements of storage, not positions in this array's shape. For 6 float32 values
// (24 bytes), offset 4 leaves 8 bytes: a view of shape [2] fits, and one of shape [3] is refused
// by makeImpl.
MultiArray MultiArray::view(int64_t offset, std::vector<int64_t> shape, std::optional<std::vector<int64_t>> strides) const
{
    const int64_t size = static_cast<int64_t>(elementSize(impl_->dataType));
    // Compares in elements, so offset * size is computed only once it is known to fit. An offset
    // exactly at the end passes and can hold an empty view.
    if (offset < 0 || offset > impl_->spanBytes / size)
        throw MultiArrayError(MultiArrayError::Kind::outOfBounds,
            "A view at element " + std::to_string(offset) + " starts past the storage of " + description() + ".");
    auto viewStrides = strides ? std::move(*strides) : denseStrides(shape);
    return MultiArray(makeImpl(impl_->owner, impl_->data + offset * size, impl_->spanBytes - offset * size,
        impl_->dataType, std::move(shape), std::move(viewStrides)));
}

MultiArrayDataType MultiArray::dataType() const { return impl_->dataType; }
const std::vector<int64_t>& MultiArray::shape() const { return impl_->shape; }
const std::vector<int64_t>& MultiArray::strides() const { return impl_->strides; }
int64_t MultiArray::count() const { return impl_->count; }
void* MultiArray::dataPointer() const { return impl_->data; }
int64_t MultiArray::storageSpanInBytes() const { return impl_->spanBytes; }

// Compares strides literally: shape [1, 3] with strides [9, 1] is reported as not contiguous,
// although a dimension of 1 never uses its stride.
bool MultiArray::isContiguous() const
{
    return impl_->count == 0 || impl_->strides == denseStrides(impl_->shape);
}

bool MultiArray::sharesStorage(const MultiArray& other) const
{
    // Arrays with a common owner share storage even if their elements are disjoint, as two
    // separate views are. An owned and an unowned array compare as not sharing, whatever their
    // addresses.
    if (impl_->owner || other.impl_->owner)
        return impl_->owner == other.impl_->owner;
    // Unowned wrappings: compare the memory they reach.
    const auto* begin = impl_->data;
    const auto* otherBegin = other.impl_->data;
    // Half-open ranges overlap when each begins before the other ends; ranges that merely touch do
    // not.
    return begin < otherBegin + other.impl_->spanBytes && otherBegin < begin + impl_->spanBytes;
}

// Hands out the raw pointer without converting, so T must match the stored type exactly. Elements
// follow strides(), not a dense order, unless isContiguous() holds.
template <typename T>
T* MultiArray::data() const
{
    if (typeOf<T>() != impl_->dataType)
        throw MultiArrayError(MultiArrayError::Kind::typeMismatch,
            "Typed access as " + std::string(name(typeOf<T>())) + " to an array of " + std::string(name(impl_->dataType)) + ".");
    return reinterpret_cast<T*>(impl_->data);
}
// The template body is visible only in this file, so the types other files may use are
// instantiated here.
template Float16* MultiArray::data<Float16>() const;
template float* MultiArray::data<float>() const;
template double* MultiArray::data<double>() const;
template int32_t* MultiArray::data<int32_t>() const;

int64_t MultiArray::storageOffset(int64_t linearIndex) const
{
    // This also guards the modulo below: an array with a zero dimension has count 0, so each index
    // is refused before a division by zero.
    if (linearIndex < 0 || linearIndex >= impl_->count)
        throw MultiArrayError(MultiArrayError::Kind::outOfBounds,
            "Index " + std::to_string(linearIndex) + " is outside " + description() + ".");
    int64_t offset = 0;
    // Peels off the coordinates from the last dimension. Index 5 in shape [2, 3] with strides [4,
    // 1] gives 5 % 3 = 2, then 5 / 3 = 1, so the offset is 2*1 + 1*4 = 6 elements.
    for (size_t d = impl_->shape.size(); d-- > 0;) {
        offset += (linearIndex % impl_->shape[d]) * impl_->strides[d];
        linearIndex /= impl_->shape[d];
    }
    return offset;
}

namespace {

int64_t linearIndexOf(const std::vector<int64_t>& shape, std::initializer_list<int64_t> index, const std::string& what)
{
    // The rank is checked first because the loop reads shape[d] for each index given.
    if (index.size() != shape.size())
        throw MultiArrayError(MultiArrayError::Kind::outOfBounds, "An index of rank " + std::to_string(index.size()) + " for " + what + ".");
    int64_t linear = 0;
    size_t d = 0;
    for (int64_t i : index) {
        if (i < 0 || i >= shape[d])
            throw MultiArrayError(MultiArrayError::Kind::outOfBounds,
                "Index " + shapeText(std::vector<int64_t>(index)) + " is outside " + what + ".");
        // Index [1, 2] in shape [2, 3] becomes 1, then 1*3 + 2 = 5. The result ignores strides;
        // storageOffset applies them afterwards.
        linear = linear * shape[d] + i;
        ++d;
    }
    return linear;
}

} // namespace

double MultiArray::value(int64_t linearIndex) const
{
    const int64_t offset = storageOffset(linearIndex);
    return withElementType(impl_->dataType, [&](auto t) {
        using T = decltype(t);
        return toDouble(reinterpret_cast<const T*>(impl_->data)[offset]);
    });
}

// The value is converted as in fromDouble, so 2.7 stored in an int32 array reads back as 2.
void MultiArray::setValue(int64_t linearIndex, double value)
{
    const int64_t offset = storageOffset(linearIndex);
    withElementType(impl_->dataType, [&](auto t) {
        using T = decltype(t);
        reinterpret_cast<T*>(impl_->data)[offset] = fromDouble<T>(value);
    });
}

double MultiArray::value(std::initializer_list<int64_t> index) const
{
    return value(linearIndexOf(impl_->shape, index, description()));
}

void MultiArray::setValue(std::initializer_list<int64_t> index, double value)
{
    setValue(linearIndexOf(impl_->shape, index, description()), value);
}

void MultiArray::fill(double value)
{
    withElementType(impl_->dataType, [&](auto t) {
        using T = decltype(t);
        // Converted once for the whole array rather than per element.
        const T element = fromDouble<T>(value);
        auto* data = reinterpret_cast<T*>(impl_->data);
        const int64_t inner = impl_->shape.empty() ? 1 : impl_->shape.back();
        const int64_t step = impl_->shape.empty() ? 1 : impl_->strides.back();
        // The same strides serve as both layouts and the second offset is ignored. Going row by
        // row leaves the storage between strided elements untouched.
        forEachRow(impl_->shape, impl_->strides, impl_->strides, [&](int64_t offset, int64_t) {
            for (int64_t k = 0; k < inner; ++k)
                data[offset + k * step] = element;
        });
    });
}

void MultiArray::copyFrom(const MultiArray& source)
{
    // Shapes must match exactly, with no broadcasting; types and strides may differ.
    if (source.shape() != shape())
        throw MultiArrayError(MultiArrayError::Kind::shapeMismatch,
            "Cannot copy " + source.description() + " into " + description() + ".");
    // Source and destination are the same elements in the same layout, so there is nothing to
    // move.
    if (source.dataPointer() == dataPointer() && source.dataType() == dataType() && source.strides() == strides())
        return;
    copyBetween(source.dataPointer(), source.dataType(), source.strides(), dataPointer(), dataType(), strides(), shape());
}

namespace {

template <typename T>
void copyInto(MultiArray& array, std::span<const T> values)
{
    // The only check on the span's length: copyBetween reads as many values as the shape asks for.
    if (static_cast<int64_t>(values.size()) != array.count())
        throw MultiArrayError(MultiArrayError::Kind::shapeMismatch,
            "Cannot copy " + std::to_string(values.size()) + " values into " + array.description() + ".");
    // The values are taken as a dense row-major block of the array's shape and spread out over its
    // own strides.
    copyBetween(values.data(), typeOf<T>(), MultiArray::denseStrides(array.shape()), array.dataPointer(), array.dataType(),
        array.strides(), array.shape());
}

} // namespace

void MultiArray::copyIn(std::span<const float> values) { copyInto(*this, values); }
void MultiArray::copyIn(std::span<const double> values) { copyInto(*this, values); }
void MultiArray::copyIn(std::span<const int32_t> values) { copyInto(*this, values); }
void MultiArray::copyIn(std::span<const Float16> values) { copyInto(*this, values); }

template <typename T>
std::vector<T> MultiArray::toVector() const
{
    std::vector<T> values(static_cast<size_t>(count()));
    // Packs the elements in row-major order and drops gaps: shape [2, 3] with strides [4, 1] reads
    // offsets 0, 1, 2, 4, 5, 6. An empty array copies no row, so a null values.data() is not
    // touched.
    copyBetween(dataPointer(), dataType(), strides(), values.data(), typeOf<T>(), denseStrides(shape()), shape());
    return values;
}
template std::vector<Float16> MultiArray::toVector<Float16>() const;
template std::vector<float> MultiArray::toVector<float>() const;
template std::vector<double> MultiArray::toVector<double>() const;
template std::vector<int32_t> MultiArray::toVector<int32_t>() const;

MultiArray MultiArray::converted(MultiArrayDataType type) const
{
    // Always new dense storage, even when the type is unchanged, so the result never shares memory
    // with this array.
    MultiArray result(shape(), type);
    result.copyFrom(*this);
    return result;
}

std::string MultiArray::description() const
{
    // Strides are left out, so arrays that differ only in layout have the same description.
    return std::string(name(impl_->dataType)) + " " + shapeText(impl_->shape);
}

} // namespace platform
