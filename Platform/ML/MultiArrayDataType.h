#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// Element types of a multi-array, with the platform's raw type numbers:
// error texts quote them (a float32 array reads 65568).
enum class MultiArrayDataType : int32_t {
    float16 = 65552,
    float32 = 65568,
    float64 = 65600,
    int32 = 131104,
};

inline constexpr int32_t rawValue(MultiArrayDataType type) { return static_cast<int32_t>(type); }
std::optional<MultiArrayDataType> multiArrayDataTypeFromRawValue(int64_t raw);

// "float16", "float32", "float64", "int32": the names of the model description.
std::string_view name(MultiArrayDataType type);
std::optional<MultiArrayDataType> multiArrayDataTypeFromName(std::string_view name);

size_t elementSize(MultiArrayDataType type);
bool isFloatingPoint(MultiArrayDataType type);

} // namespace platform
