#pragma once

#include "Platform/Values/Json.h"

#include <cstdint>

namespace vondrel {

// Number fields read strictly, as the platform decoder does: a boolean is no
// number, and an integer field refuses a value with a fraction. Throw
// platform::JsonError naming the key.
int64_t requiredInteger(const platform::Json& object, const char* key);
double requiredNumber(const platform::Json& object, const char* key);

} // namespace vondrel
