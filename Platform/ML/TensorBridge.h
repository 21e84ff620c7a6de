#pragma once

// Conversions between MultiArray and libtorch tensors, for the few sources
// that include torch. This header itself stays free of torch.

#include "Platform/ML/MultiArray.h"

#include <optional>
#include <vector>

namespace at {
class Tensor;
}

namespace platform::detail {

// The array's storage seen as a tensor of its element type (half for
// float16), without copying and without keeping the array alive.
at::Tensor borrowTensor(const MultiArray& array);
// A tensor owning a copy of the array's values (dense).
at::Tensor tensorCopy(const MultiArray& array);
// A float32 tensor of the given shape that takes over the values rather
// than copying them.
at::Tensor tensorOwning(std::vector<float>&& values, const std::vector<int64_t>& shape);
// The tensor's storage seen as an array, without copying; the array keeps
// the tensor alive. Throws std::invalid_argument for a tensor an array
// cannot show (not on the CPU, not strided, or an element type without a
// multi-array counterpart).
MultiArray adoptTensor(at::Tensor tensor);
// The tensor's values as the given element type: the tensor itself when it
// already has that type, a converted copy otherwise.
at::Tensor convertTensor(const at::Tensor& tensor, MultiArrayDataType dataType);
std::optional<MultiArrayDataType> multiArrayDataType(const at::Tensor& tensor);

} // namespace platform::detail
