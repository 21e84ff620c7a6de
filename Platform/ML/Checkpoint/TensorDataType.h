#pragma once

#include <cstddef>

namespace platform {

// The element types a model file's tensors are stored in, for every reader
// of them (PyTorch checkpoints, safetensors files).
enum class TensorDataType { float32, float16, bfloat16, int64 };

// Bytes of one element.
constexpr size_t tensorElementSize(TensorDataType type)
{
    switch (type) {
    case TensorDataType::float16:
    case TensorDataType::bfloat16:
        return 2;
    case TensorDataType::float32:
        return 4;
    case TensorDataType::int64:
        return 8;
    }
    return 0;
}

} // namespace platform
