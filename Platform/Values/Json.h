#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/JsonError.h"
#include "Platform/Values/JsonFwd.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The JSON value of the project (Json, declared in JsonFwd.h) is
// nlohmann::ordered_json: keys keep the order in which they were written, as
// the records declare their fields.

// How dates are written and read, chosen per file like an encoder setting.
enum class DateEncoding { secondsSinceReferenceDate, iso8601, secondsSince1970, millisecondsSince1970 };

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

// Absent key or null reads as nullopt; a present value of the wrong type throws JsonError.
template <typename T>
std::optional<T> optionalValue(const Json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    try {
        return it->template get<T>();
    } catch (const nlohmann::json::exception& e) {
        throw JsonError(std::string("Invalid value for key \"") + key + "\": " + e.what());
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
