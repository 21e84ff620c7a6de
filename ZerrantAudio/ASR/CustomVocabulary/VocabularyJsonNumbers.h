#pragma once

#include "Platform/Values/JsonFwd.h"

namespace zerrant {

// A JSON number as a finite 32-bit float. A boolean, a value of another type
// or a number beyond the float range throws platform::JsonError: the
// conversion would give infinity (or be undefined) and every later
// comparison against it would be meaningless.
float float32Value(const platform::Json& json);
// The float as the number of its shortest decimal form, so 0.52f is written
// "0.52" rather than as its double expansion.
platform::Json float32Json(float value);

} // namespace zerrant
