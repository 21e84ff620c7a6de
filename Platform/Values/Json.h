#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/JsonError.h"
#include "Platform/Values/JsonFwd.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

// The JSON value of the project (Json, declared in JsonFwd.h) is
// nlohmann::ordered_json: keys keep the order in which they were written, as
// the records declare their fields.

// How dates are written and read, chosen per file like an encoder setting.
enum class DateEncoding {
    secondsSinceReferenceDate,
    iso8601,
    secondsSince1970,
    millisecondsSince1970
};

// The date encoding in force on this thread (default: seconds since 2001).
DateEncoding currentDateEncoding();

// Sets the date encoding of this thread for the scope of one encode or decode.
class ScopedDateEncoding {
public:
    explicit ScopedDateEncoding(DateEncoding encoding);
    ~ScopedDateEncoding();
    ScopedDateEncoding(const ScopedDateEncoding&) = delete;
    ScopedDateEncoding& operator=(const ScopedDateEncoding&) = delete;

private:
    DateEncoding previous_;
};

Json encodeDate(Date date, DateEncoding encoding);
Date decodeDate(const Json& json, DateEncoding encoding);

struct JsonWriteOptions {
    bool prettyPrinted = false; // two-space indent, "key" : value
    bool sortedKeys = false;
    bool escapeSlashes = true; // "/" written as "\/"
};

// Serialises `json`; throws JsonError for a non-finite number.
std::string writeJson(const Json& json, const JsonWriteOptions& options = {});

// Parses text; throws JsonError with the parser's reason.
Json parseJson(std::string_view text);

// An absent optional writes no key at all.
template <typename T>
void setOptional(Json& object, const char* key, const std::optional<T>& value)
{
    if (value)
        object[key] = *value;
}

// Throws JsonError saying what was expected in place of `json`.
[[noreturn]] void throwUnexpected(const Json& json, std::string_view expected);
// Throws JsonError naming the key whose value could not be read, and why.
[[noreturn]] void throwInvalidValue(std::string_view key, const std::exception& reason);

// A whole number that fits T. Written as an integer, or with a fraction or an
// exponent whose value is whole ("3.0", "1e3") and less than 2^63 from zero:
// the parser turns integers beyond the 64-bit range into doubles, and the
// strict bounds keep those (-2^63 - 1 rounds to -2^63) out. A boolean, a
// fraction or a number outside T's range throws JsonError; nothing wraps.
template <std::integral T>
requires(!std::same_as<T, bool>)
    T integerValue(const Json& json)
{
    if (json.is_number_unsigned()) {
        if (const auto value = json.get<uint64_t>(); std::in_range<T>(value))
            return static_cast<T>(value);
    } else if (json.is_number_integer()) {
        if (const auto value = json.get<int64_t>(); std::in_range<T>(value))
            return static_cast<T>(value);
    } else if (json.is_number_float()) {
        const double value = json.get<double>();
        if (value == std::trunc(value) && value > -0x1p63 && value < 0x1p63
            && std::in_range<T>(static_cast<int64_t>(value)))
            return static_cast<T>(static_cast<int64_t>(value));
    }
    throwUnexpected(json, "an integer from " + std::to_string(std::numeric_limits<T>::min()) + " to " + std::to_string(std::numeric_limits<T>::max()));
}

// Any JSON number; a boolean is no number. Throws JsonError.
double numberValue(const Json& json);

namespace detail {
template <typename T>
struct IsVector : std::false_type {
};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {
};
} // namespace detail

// One JSON value as T: integers through integerValue, floating-point numbers
// through numberValue, lists element by element, anything else through its
// from_json. Throws JsonError, or nlohmann's exception for a wrong type.
template <typename T>
T decodeValue(const Json& json)
{
    if constexpr (std::integral<T> && !std::same_as<T, bool>) {
        return integerValue<T>(json);
    } else if constexpr (std::floating_point<T>) {
        return static_cast<T>(numberValue(json));
    } else if constexpr (detail::IsVector<T>::value) {
        if (!json.is_array())
            throwUnexpected(json, "an array");
        T values;
        values.reserve(json.size());
        for (const auto& element : json)
            values.push_back(decodeValue<typename T::value_type>(element));
        return values;
    } else {
        return json.template get<T>();
    }
}

// Absent key or null reads as nullopt; a present value of the wrong type throws JsonError.
template <typename T>
std::optional<T> optionalValue(const Json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    try {
        return decodeValue<T>(*it);
    } catch (const nlohmann::json::exception& e) {
        throwInvalidValue(key, e);
    } catch (const JsonError& e) {
        throwInvalidValue(key, e);
    }
}

// A key that must be present; throws JsonError naming the key otherwise.
template <typename T>
T requiredValue(const Json& object, const char* key)
{
    if (!object.is_object() || !object.contains(key))
        throw JsonError(std::string("Missing key \"") + key + "\".");
    auto value = optionalValue<T>(object, key);
    if (!value)
        throw JsonError(std::string("Null value for key \"") + key + "\".");
    return *value;
}

} // namespace platform

// Dates follow the date encoding in force on the thread.
template <>
struct nlohmann::adl_serializer<platform::Date> {
    template <typename BasicJson>
    static void to_json(BasicJson& json, const platform::Date& date)
    {
        json = platform::encodeDate(date, platform::currentDateEncoding());
    }
    template <typename BasicJson>
    static void from_json(const BasicJson& json, platform::Date& date)
    {
        date = platform::decodeDate(platform::Json(json), platform::currentDateEncoding());
    }
};
