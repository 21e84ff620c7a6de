#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The element types a model file's tensors are stored in, for every reader
// of them (PyTorch checkpoints, safetensors files, numpy arrays).
enum class TensorDataType { float32, float16, bfloat16, float64, int64, int32, int8, uint8 };

// Bytes of one element.
constexpr size_t tensorElementSize(TensorDataType type)
{
    switch (type) {
    case TensorDataType::int8:
    case TensorDataType::uint8:
        return 1;
    case TensorDataType::float16:
    case TensorDataType::bfloat16:
        return 2;
    case TensorDataType::float32:
    case TensorDataType::int32:
        return 4;
    case TensorDataType::float64:
    case TensorDataType::int64:
        return 8;
    }
    return 0;
}

// "float32", "int64", …: for messages.
constexpr std::string_view tensorDataTypeName(TensorDataType type)
{
    switch (type) {
    case TensorDataType::float32: return "float32";
    case TensorDataType::float16: return "float16";
    case TensorDataType::bfloat16: return "bfloat16";
    case TensorDataType::float64: return "float64";
    case TensorDataType::int64: return "int64";
    case TensorDataType::int32: return "int32";
    case TensorDataType::int8: return "int8";
    case TensorDataType::uint8: return "uint8";
    }
    return "";
}

} // namespace platform
