/*
 * Translates between MultiArray and at::Tensor in both directions, sharing memory or copying it.
 * Both sides describe memory by a pointer, a shape and strides counted in elements, so these cross
 * over unchanged; the functions differ in who keeps the memory alive. The two type switches mirror
 * each other over four element types.
 */
#include "Platform/ML/TensorBridge.h"

#include <torch/script.h>

#include <memory>
#include <stdexcept>

namespace platform::detail {

namespace {

c10::ScalarType scalarType(MultiArrayDataType type)
{
    switch (type) {
    case MultiArrayDataType::float16: return c10::ScalarType::Half;
    case MultiArrayDataType::float32: return c10::ScalarType::Float;
    case MultiArrayDataType::float64: return c10::ScalarType::Double;
    case MultiArrayDataType::int32: return c10::ScalarType::Int;
    }
    return c10::ScalarType::Float;
}

} // namespace

std::optional<MultiArrayDataType> multiArrayDataType(const at::Tensor& tensor)
{
    switch (tensor.scalar_type()) {
    case c10::ScalarType::Half: return MultiArrayDataType::float16;
    case c10::ScalarType::Float: return MultiArrayDataType::float32;
    case c10::ScalarType::Double: return MultiArrayDataType::float64;
    case c10::ScalarType::Int: return MultiArrayDataType::int32;
    default: return std::nullopt;
    }
}

at::Tensor borrowTensor(const MultiArray& array)
{
    return torch::from_blob(array.dataPointer(), array.shape(), array.strides(),
        torch::TensorOptions().dtype(scalarType(array.dataType())));
}

at::Tensor tensorOwning(std::vector<float>&& values, const std::vector<int64_t>& shape)
{
    // The vector moves to the heap so that its buffer outlives this call. The tensor's deleter
    // then owns it, and release() keeps the unique_ptr from freeing it a second time.
    auto owned = std::make_unique<std::vector<float>>(std::move(values));
    auto tensor = torch::from_blob(owned->data(), shape, [held = owned.get()](void*) { delete held; }, torch::kFloat32);
    owned.release();
    return tensor;
}

at::Tensor tensorCopy(const MultiArray& array)
{
    // The borrowed view may have gaps between rows; cloning as contiguous closes them, so shape
    // {2, 3} with strides {4, 1} comes out with strides {3, 1}.
    return borrowTensor(array).clone(at::MemoryFormat::Contiguous);
}

MultiArray adoptTensor(at::Tensor tensor)
{
    if (!tensor.defined() || !tensor.device().is_cpu() || tensor.layout() != c10::kStrided || tensor.is_quantized())
        throw std::invalid_argument("Only dense CPU tensors can be seen as multi-arrays.");
    const auto type = multiArrayDataType(tensor);
    if (!type)
        throw std::invalid_argument(std::string("Tensors of ") + c10::toString(tensor.scalar_type()) + " have no multi-array counterpart.");
    for (int64_t stride : tensor.strides())
        if (stride < 0)
            throw std::invalid_argument("Tensors with negative strides cannot be seen as multi-arrays.");
    // Pointer, shape and strides are read before the move below empties `tensor`. The moved tensor
    // holds a reference to the same storage, so `data` stays valid for as long as the owner lives.
    void* data = tensor.data_ptr();
    std::vector<int64_t> shape(tensor.sizes().begin(), tensor.sizes().end());
    std::vector<int64_t> strides(tensor.strides().begin(), tensor.strides().end());
    auto owner = std::make_shared<at::Tensor>(std::move(tensor));
    return MultiArray::wrapping(data, std::move(shape), *type, std::move(strides), std::shared_ptr<void>(std::move(owner)));
}

at::Tensor convertTensor(const at::Tensor& tensor, MultiArrayDataType dataType)
{
    return tensor.to(scalarType(dataType));
}

} // namespace platform::detail
