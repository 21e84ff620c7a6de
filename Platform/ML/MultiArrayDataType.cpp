/*
 * Finds the element type for a raw number and answers size and kind questions about element types.
 */
#include "Platform/ML/MultiArrayDataType.h"

namespace platform {

std::optional<MultiArrayDataType> multiArrayDataTypeFromRawValue(int64_t raw)
{
    // The int32_t raw values widen to int64_t for the comparison, so a number too large for
    // int32_t matches nothing.
    for (auto type : MultiArrayDataTypes::allCases)
        if (rawValue(type) == raw)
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
