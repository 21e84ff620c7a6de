#pragma once

#include "Platform/Values/RawValueTable.h"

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

namespace MultiArrayDataTypes {
// The names of the model description; the raw values are the numbers.
inline constexpr RawValueTable<MultiArrayDataType, 4> names{"MultiArrayDataType", {{
                                                                                      {MultiArrayDataType::float16, "float16"},
                                                                                      {MultiArrayDataType::float32, "float32"},
                                                                                      {MultiArrayDataType::float64, "float64"},
                                                                                      {MultiArrayDataType::int32, "int32"},
                                                                                  }}};
inline constexpr auto allCases = names.allCases();
} // namespace MultiArrayDataTypes

inline constexpr int32_t rawValue(MultiArrayDataType type) { return static_cast<int32_t>(type); }
std::optional<MultiArrayDataType> multiArrayDataTypeFromRawValue(int64_t raw);

// "float16", "float32", "float64", "int32": the names of the model description.
inline std::string_view name(MultiArrayDataType type) { return MultiArrayDataTypes::names.rawValue(type); }
inline std::optional<MultiArrayDataType> multiArrayDataTypeFromName(std::string_view name)
{
    return MultiArrayDataTypes::names.fromRawValue(name);
}

size_t elementSize(MultiArrayDataType type);
bool isFloatingPoint(MultiArrayDataType type);

} // namespace platform
