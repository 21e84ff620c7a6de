/*
 * Reads number fields out of a JSON object, throwing an error that names the key. Both readers go
 * through `numberAt`, which settles presence and type before either converts the value.
 */
#include "VondrelCore/Records/JsonNumbers.h"

#include <cmath>
#include <limits>
#include <string>

namespace vondrel {

namespace {

const platform::Json& numberAt(const platform::Json& object, const char* key)
{
    // The object test comes first, so an array or a string is reported as a missing key.
    if (!object.is_object() || !object.contains(key))
        throw platform::JsonError(std::string("Missing key \"") + key + "\".");
    const auto& value = object.at(key);
    if (!value.is_number())
        throw platform::JsonError(std::string("Expected a number for key \"") + key + "\".");
    return value;
}

} // namespace

int64_t requiredInteger(const platform::Json& object, const char* key)
{
    const auto& value = numberAt(object, key);
    if (value.is_number_integer())
        return value.get<int64_t>();
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<uint64_t>();
        if (unsignedValue <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return static_cast<int64_t>(unsignedValue);
    } else {
        // A whole real is accepted: 3.0 reads as 3, while 3.5 differs from its truncation and
        // throws. The bounds come before the cast, since casting an out-of-range double is
        // undefined.
        const double real = value.get<double>();
        // 2^63 itself does not fit, hence the strict bound.
        if (real == std::trunc(real) && real >= -9223372036854775808.0 && real < 9223372036854775808.0)
            return static_cast<int64_t>(real);
    }
    throw platform::JsonError(std::string("Expected an integer for key \"") + key + "\".");
}

double requiredNumber(const platform::Json& object, const char* key) { return numberAt(object, key).get<double>(); }

} // namespace vondrel
