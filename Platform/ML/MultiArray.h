#pragma once

#include "Platform/ML/Float16.h"
#include "Platform/ML/MultiArrayDataType.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// A shaped array of numbers, the currency of model inputs and outputs.
//
// A MultiArray is a handle: copies refer to the same array (same storage,
// same layout), so an array handed to a feature provider sees later writes.
// Shape and strides are fixed at creation; strides count elements and may
// leave gaps (rows padded to an alignment), so code that touches the storage
// directly goes through strides(). The storage is either owned (zeroed,
// 64-byte aligned), the caller's memory wrapped without copying, or another
// array's storage seen through a view.
//
// Element access by linear index counts in row-major order over the shape,
// whatever the strides; values are converted to and from double.
class MultiArray {
public:
    using Deallocator = std::function<void(void* data)>;

    // An array with no elements (shape [0], float32).
    MultiArray();
    // New zeroed storage with dense row-major strides.
    MultiArray(std::vector<int64_t> shape, MultiArrayDataType dataType);
    // New zeroed storage laid out with the given strides.
    MultiArray(std::vector<int64_t> shape, MultiArrayDataType dataType, std::vector<int64_t> strides);

    // The caller's memory seen as an array, without copying. The deallocator,
    // if any, runs once the last array over that memory is gone; without one
    // the caller keeps the memory alive for as long as the array is used.
    static MultiArray wrapping(void* data, std::vector<int64_t> shape, MultiArrayDataType dataType,
        std::vector<int64_t> strides, Deallocator deallocator = {});
    // The same, with the memory kept alive by an owner object.
    static MultiArray wrapping(void* data, std::vector<int64_t> shape, MultiArrayDataType dataType,
        std::vector<int64_t> strides, std::shared_ptr<void> owner);

    // A new dense array holding the values (row-major), converted to `dataType`.
    static MultiArray fromValues(std::vector<int64_t> shape, std::span<const float> values,
        MultiArrayDataType dataType = MultiArrayDataType::float32);
    static MultiArray fromValues(std::vector<int64_t> shape, std::span<const double> values,
        MultiArrayDataType dataType = MultiArrayDataType::float64);
    static MultiArray fromValues(std::vector<int64_t> shape, std::span<const int32_t> values,
        MultiArrayDataType dataType = MultiArrayDataType::int32);
    static MultiArray fromValues(std::vector<int64_t> shape, std::span<const Float16> values,
        MultiArrayDataType dataType = MultiArrayDataType::float16);

    static std::vector<int64_t> denseStrides(const std::vector<int64_t>& shape);

    // A view of this array's storage starting `offset` elements after its
    // first element, with its own shape and strides (dense when not given).
    // Throws outOfBounds when the view would reach past the storage.
    MultiArray view(int64_t offset, std::vector<int64_t> shape,
        std::optional<std::vector<int64_t>> strides = std::nullopt) const;

    MultiArrayDataType dataType() const;
    const std::vector<int64_t>& shape() const;
    const std::vector<int64_t>& strides() const;
    size_t rank() const { return shape().size(); }
    int64_t count() const;
    bool isContiguous() const;

    void* dataPointer() const;
    // Typed storage pointer; T must match the element type (Float16 for float16).
    template <typename T>
    T* data() const;
    // Bytes of storage reachable from dataPointer().
    int64_t storageSpanInBytes() const;

    bool isSameArray(const MultiArray& other) const { return impl_ == other.impl_; }
    bool sharesStorage(const MultiArray& other) const;

    // Element access; indexes are checked (outOfBounds).
    double value(int64_t linearIndex) const;
    void setValue(int64_t linearIndex, double value);
    double value(std::initializer_list<int64_t> index) const;
    void setValue(std::initializer_list<int64_t> index, double value);
    // Storage offset, in elements, of the element at a linear index.
    int64_t storageOffset(int64_t linearIndex) const;

    void fill(double value);
    // Copies another array of the same shape, converting element types.
    void copyFrom(const MultiArray& source);
    // Dense row-major values in and out, converting element types.
    void copyIn(std::span<const float> values);
    void copyIn(std::span<const double> values);
    void copyIn(std::span<const int32_t> values);
    void copyIn(std::span<const Float16> values);
    template <typename T>
    std::vector<T> toVector() const; // float, double, int32_t, Float16
    // A new dense array of the given element type holding these values.
    MultiArray converted(MultiArrayDataType dataType) const;

    // "Float32 [1, 3, 100]"-style summary for messages.
    std::string description() const;

    struct Impl; // storage and layout, shared by copies

private:
    explicit MultiArray(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> impl_;
};

// "[1, 3, 100]"
std::string shapeText(const std::vector<int64_t>& shape);

} // namespace platform
