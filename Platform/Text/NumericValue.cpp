/*
 * Passes on ICU's numeric value, a double, only when it is whole and no larger than 9.0e15 either
 * way.
 */
#include "Platform/Text/NumericValue.h"

#include <unicode/uchar.h>

#include <cmath>

namespace platform {

std::optional<int64_t> wholeNumberValue(char32_t c)
{
    const double value = u_getNumericValue(static_cast<UChar32>(c));
    if (value == U_NO_NUMERIC_VALUE || value != std::floor(value) || std::fabs(value) > 9.0e15)
        return std::nullopt;
    return static_cast<int64_t>(value);
}

} // namespace platform
