#pragma once

#include "Platform/Values/Json.h"
#include "Platform/Values/JsonReader.h"
#include "Platform/Values/JsonText.h"
#include "Platform/Values/Uuid.h"

#include <array>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace platform {

// A record's JSON form from one list of its fields, each a key and a member:
//
//     constexpr JsonFields kFields{
//         jsonField("id", &Folder::id),
//         jsonField("parentID", &Folder::parentID),   // std::optional
//         jsonField("tags", &Folder::tags).whenAbsent([] { return std::vector<std::string>{}; }),
//     };
//     void to_json(Json& json, const Folder& folder) { kFields.encode(json, folder); }
//     void from_json(const Json& json, Folder& folder) { kFields.decode(json, folder); }
//
// Writing gives an object with the keys in list order. A std::optional member
// is written only when it holds a value and reads as nullopt when its key is
// missing or null; any other member is required: a missing or null key throws
// JsonError naming it, unless the field says whenAbsent. Values are read as
// decodeValue does (checked integers, strict numbers and booleans, dates in
// the encoding in force, enumerations and nested records through their own
// from_json); a value of the wrong type throws JsonError naming the key.
// Keys the list does not name are ignored. codedWith and omittedWhenEmpty
// serve values with a written form of their own.
//
// `read` applies decode's rules to a value of a document read in one pass
// (JsonReader): a key given twice counts with its last value, as in a tree.
//
// `append` writes the same text as writeJson of the encoded object, straight
// into a string: strings, numbers, booleans, UUIDs, dates and lists directly,
// a nested record through an `appendJson(std::string&, const T&)` found
// beside it, anything else through its JSON value.

namespace detail {

template <typename T>
struct OptionalTraits {
    static constexpr bool isOptional = false;
    using Value = T;
};
template <typename T>
struct OptionalTraits<std::optional<T>> {
    static constexpr bool isOptional = true;
    using Value = T;
};

// Reading and writing through the value's own to_json and decodeValue.
template <typename T>
struct PlainCoding {
    Json encode(const T& value) const { return Json(value); }
    T decode(const Json& json) const { return decodeValue<T>(json); }
};

template <typename Encode, typename Decode>
struct CustomCoding {
    Encode encode;
    Decode decode;
};

template <typename T>
T readCoded(const PlainCoding<T>&, JsonReader& reader)
{
    return readValue<T>(reader);
}
// A decode that takes the reader itself reads in one pass; any other decodes
// a tree of the value.
template <typename Encode, typename Decode>
auto readCoded(const CustomCoding<Encode, Decode>& coding, JsonReader& reader)
{
    if constexpr (std::is_invocable_v<const Decode&, JsonReader&>)
        return coding.decode(reader);
    else
        return coding.decode(reader.tree());
}

struct NoFallback { };

template <typename T>
void appendValue(std::string& out, const T& value)
{
    if constexpr (std::is_same_v<T, std::string>) {
        appendJsonString(out, value);
    } else if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        appendJsonInteger(out, static_cast<int64_t>(value));
    } else if constexpr (std::is_integral_v<T>) {
        appendJsonInteger(out, static_cast<uint64_t>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        appendJsonNumber(out, static_cast<double>(value));
    } else if constexpr (std::is_same_v<T, Uuid>) {
        // Hexadecimal digits and hyphens: nothing to escape.
        out += '"';
        value.appendTo(out);
        out += '"';
    } else if constexpr (std::is_same_v<T, Date>) {
        if (currentDateEncoding() == DateEncoding::secondsSinceReferenceDate)
            appendJsonNumber(out, secondsSinceReferenceDate(value));
        else
            out += writeJson(encodeDate(value, currentDateEncoding()));
    } else if constexpr (IsVector<T>::value) {
        out += '[';
        for (size_t i = 0; i < value.size(); ++i) {
            if (i)
                out += ',';
            appendValue(out, value[i]);
        }
        out += ']';
    } else if constexpr (requires { appendJson(out, value); }) {
        appendJson(out, value);
    } else {
        out += writeJson(Json(value));
    }
}

// What omittedWhenEmpty leaves out: an empty list or map, or false.
template <typename T>
bool isEmptyValue(const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        return !value;
    else
        return value.empty();
}

template <typename T>
struct PlainCoding;
template <typename T>
void appendCoded(std::string& out, const PlainCoding<T>&, const T& value)
{
    appendValue(out, value);
}
template <typename Coding, typename T>
void appendCoded(std::string& out, const Coding& coding, const T& value)
{
    out += writeJson(coding.encode(value));
}

} // namespace detail

template <typename Record, typename Member,
    typename Coding = detail::PlainCoding<typename detail::OptionalTraits<Member>::Value>,
    typename Fallback = detail::NoFallback, bool omitEmpty = false>
struct JsonField {
    using Value = typename detail::OptionalTraits<Member>::Value;
    static constexpr bool isOptional = detail::OptionalTraits<Member>::isOptional;
    static constexpr bool hasFallback = !std::is_same_v<Fallback, detail::NoFallback>;

    const char* key;
    Member Record::*member;
    Coding coding{};
    Fallback fallback{};

    // The value (what an optional holds) has a written form of its own:
    // `encode(const Value&) -> Json`, `decode(const Json&) -> Value`, which
    // throws JsonError or nlohmann's exception for what it cannot read. A
    // decode that also takes a JsonReader& reads documents in one pass.
    template <typename Encode, typename Decode>
    constexpr auto codedWith(Encode encode, Decode decode) const
    {
        return JsonField<Record, Member, detail::CustomCoding<Encode, Decode>, Fallback, omitEmpty>{
            key, member, {encode, decode}, fallback};
    }

    // A missing or null key reads as `make()`, for data written before the
    // field existed. The field is still always written.
    template <typename Make>
    constexpr auto whenAbsent(Make make) const
    {
        static_assert(!isOptional, "an optional member reads as nullopt when absent");
        return JsonField<Record, Member, Coding, Make, omitEmpty>{key, member, coding, make};
    }

    // An empty value (list, map, false) writes no key either.
    constexpr auto omittedWhenEmpty() const
    {
        return JsonField<Record, Member, Coding, Fallback, true>{key, member, coding, fallback};
    }

    void encode(Json& object, const Record& record) const
    {
        const Member& value = record.*member;
        if constexpr (isOptional) {
            if (value)
                write(object, *value);
        } else {
            write(object, value);
        }
    }

    // Appends `,"key":value` (no comma before the first), or nothing for an
    // absent or omitted value.
    void append(std::string& out, const Record& record, bool& first) const
    {
        const Member& stored = record.*member;
        const Value* value = nullptr;
        if constexpr (isOptional)
            value = stored ? &*stored : nullptr;
        else
            value = &stored;
        if (!value)
            return;
        if constexpr (omitEmpty)
            if (detail::isEmptyValue(*value))
                return;
        if (!first)
            out += ',';
        first = false;
        appendJsonString(out, key);
        out += ':';
        detail::appendCoded(out, coding, *value);
    }

    void decode(const Json& object, Record& record) const
    {
        Member& target = record.*member;
        const auto it = object.find(key);
        if (it == object.end() || it->is_null()) {
            if constexpr (isOptional)
                target.reset();
            else if constexpr (hasFallback)
                target = fallback();
            else
                throw JsonError(std::string(it == object.end() ? "Missing key \"" : "Null value for key \"") + key
                    + "\".");
            return;
        }
        try {
            target = coding.decode(*it);
        } catch (const nlohmann::json::exception& e) {
            throwInvalidValue(key, e);
        } catch (const JsonError& e) {
            throwInvalidValue(key, e);
        }
    }

    // The key's value from a one-pass read; false when it is null.
    bool read(JsonReader& reader, Record& record) const
    {
        Member& target = record.*member;
        if (reader.isNull()) {
            if constexpr (isOptional)
                target.reset();
            return false;
        }
        try {
            target = detail::readCoded(coding, reader);
        } catch (const nlohmann::json::exception& e) {
            throwInvalidValue(key, e);
        } catch (const JsonError& e) {
            throwInvalidValue(key, e);
        }
        return true;
    }

    // The key was absent, or null where it stood last.
    void readAbsent(Record& record) const
    {
        Member& target = record.*member;
        if constexpr (isOptional)
            target.reset();
        else if constexpr (hasFallback)
            target = fallback();
        else
            throw JsonError(std::string("Missing key \"") + key + "\".");
    }

private:
    void write(Json& object, const Value& value) const
    {
        if constexpr (omitEmpty)
            if (detail::isEmptyValue(value))
                return;
        object[key] = coding.encode(value);
    }
};

template <typename Record, typename Member>
constexpr JsonField<Record, Member> jsonField(const char* key, Member Record::*member)
{
    return {key, member};
}

// The fields of one record type, in the order they are written.
template <typename... Fields>
class JsonFields {
public:
    constexpr explicit JsonFields(Fields... fields)
        : fields_(std::move(fields)...)
    {
    }

    template <typename Record>
    void encode(Json& json, const Record& record) const
    {
        json = Json::object();
        std::apply([&](const auto&... field) { (field.encode(json, record), ...); }, fields_);
    }

    // The text writeJson gives for encode's object; throws JsonError.
    template <typename Record>
    void append(std::string& out, const Record& record) const
    {
        out += '{';
        bool first = true;
        std::apply([&](const auto&... field) { (field.append(out, record, first), ...); }, fields_);
        out += '}';
    }

    // Throws JsonError; fields already read keep their new values.
    template <typename Record>
    void decode(const Json& json, Record& record) const
    {
        if (!json.is_object())
            throwUnexpected(json, "an object");
        std::apply([&](const auto&... field) { (field.decode(json, record), ...); }, fields_);
    }

    // decode's rules over a value read in one pass; throws JsonError.
    template <typename Record>
    void read(JsonReader& reader, Record& record) const
    {
        std::array<bool, sizeof...(Fields)> present{};
        reader.forEachMember([&](std::string_view key, JsonReader& value) {
            if (!readMember(key, value, record, present, std::index_sequence_for<Fields...>{}))
                value.skip();
        });
        finishRead(record, present, std::index_sequence_for<Fields...>{});
    }

private:
    template <typename Record, size_t... I>
    bool readMember(std::string_view key, JsonReader& value, Record& record,
        std::array<bool, sizeof...(Fields)>& present, std::index_sequence<I...>) const
    {
        return ((key == std::get<I>(fields_).key && (present[I] = std::get<I>(fields_).read(value, record), true))
            || ...);
    }

    template <typename Record, size_t... I>
    void finishRead(Record& record, const std::array<bool, sizeof...(Fields)>& present, std::index_sequence<I...>) const
    {
        ((present[I] ? void() : std::get<I>(fields_).readAbsent(record)), ...);
    }

    std::tuple<Fields...> fields_;
};

} // namespace platform
