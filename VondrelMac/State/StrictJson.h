#pragma once
// Temporary: replaced by the records' JsonNumbers.h once they are on main.
#include "Platform/Values/Json.h"
#include <cstdint>
namespace vondrel {
inline int64_t strictInteger(const platform::Json& object, const char* key)
{
    if (!object.is_object() || !object.contains(key) || !object.at(key).is_number_integer())
        throw platform::JsonError(std::string("Expected an integer for key \"") + key + "\".");
    return object.at(key).get<int64_t>();
}
} // namespace vondrel
