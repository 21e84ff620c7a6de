#include "Platform/ML/MultiArrayDataType.h"

#include <array>

namespace platform {

namespace {

constexpr std::array kAll {
    MultiArrayDataType::float16, MultiArrayDataType::float32, MultiArrayDataType::float64, MultiArrayDataType::int32
};

} // namespace

std::optional<MultiArrayDataType> multiArrayDataTypeFromRawValue(int64_t raw)
{
    for (auto type : kAll)
        if (rawValue(type) == raw)
            return type;
    return std::nullopt;
}

std::string_view name(MultiArrayDataType type)
{
    switch (type) {
    case MultiArrayDataType::float16: return "float16";
    case MultiArrayDataType::float32: return "float32";
    case MultiArrayDataType::float64: return "float64";
    case MultiArrayDataType::int32: return "int32";
    }
    return "unknown";
}

std::optional<MultiArrayDataType> multiArrayDataTypeFromName(std::string_view text)
{
    for (auto type : kAll)
        if (name(type) == text)
            return type;
    return std::nullopt;
}

size_t elementSize(MultiArrayDataType type)
{
    switch (type) {
    case MultiArrayDataType::float16: return 2;
    case MultiArrayDataType::float32: return 4;
    case MultiArrayDataType::float64: return 8;
    case MultiArrayDataType::int32: return 4;
    }
    return 0;
}

bool isFloatingPoint(MultiArrayDataType type)
{
    return type != MultiArrayDataType::int32;
}

} // namespace platform
