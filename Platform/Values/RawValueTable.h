#pragma once

#include "Platform/Values/JsonError.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace platform {

// The raw strings of an enumeration, one entry per case in declaration order.
// The enumeration's rawValue, fromRawValue, list of all cases and JSON coding
// follow from it: a case writes its raw string and only an exact raw string
// reads back.
template <typename Enum, std::size_t Count>
struct RawValueTable {
    const char* typeName;
    std::array<std::pair<Enum, std::string_view>, Count> entries;

    constexpr std::string_view rawValue(Enum value) const
    {
        for (const auto& [candidate, raw] : entries)
            if (candidate == value)
                return raw;
        return {};
    }

    constexpr std::optional<Enum> fromRawValue(std::string_view raw) const
    {
        for (const auto& [candidate, name] : entries)
            if (name == raw)
                return candidate;
        return std::nullopt;
    }

    constexpr std::array<Enum, Count> allCases() const
    {
        std::array<Enum, Count> cases{};
        for (std::size_t i = 0; i < Count; ++i)
            cases[i] = entries[i].first;
        return cases;
    }

    // Throws JsonError for anything but one of the raw strings. A template so
    // that the enumerations' headers need no JSON library.
    template <typename JsonValue>
    Enum decode(const JsonValue& json) const
    {
        if (!json.is_string())
            throw JsonError(std::string("Expected a string for ") + typeName + ".");
        const auto& raw = json.template get_ref<const std::string&>();
        if (auto value = fromRawValue(raw))
            return *value;
        throw JsonError(std::string("Cannot initialize ") + typeName + " from invalid String value " + raw);
    }
};

// An enumeration with raw strings declares its table beside it, as a
// function that argument-dependent lookup finds:
//   constexpr platform::RawValueTable<Mode, 2> rawValueTable(Mode) { return {"Mode", {{...}}}; }
// and has, from the templates below, rawValue(mode), fromRawValue<Mode>(raw),
// allCases<Mode> and its JSON coding. A module's namespace takes rawValue,
// fromRawValue and allCases in with using-declarations, so calls need no
// qualification.
template <typename Enum>
concept RawValueEnumeration = std::is_enum_v<Enum> && requires(Enum value) { rawValueTable(value); };

template <RawValueEnumeration Enum>
inline constexpr auto rawValuesOf = rawValueTable(Enum{});

template <RawValueEnumeration Enum>
constexpr std::string_view rawValue(Enum value)
{
    return rawValuesOf<Enum>.rawValue(value);
}

template <RawValueEnumeration Enum>
constexpr std::optional<Enum> fromRawValue(std::string_view raw)
{
    return rawValuesOf<Enum>.fromRawValue(raw);
}

template <RawValueEnumeration Enum>
inline constexpr auto allCases = rawValuesOf<Enum>.allCases();

} // namespace platform

// A case is written as its raw string; reading throws platform::JsonError
// for anything else.
NLOHMANN_JSON_NAMESPACE_BEGIN
template <typename Enum>
struct adl_serializer<Enum, std::enable_if_t<platform::RawValueEnumeration<Enum>>> {
    template <typename Json>
    static void to_json(Json& json, Enum value)
    {
        json = std::string(platform::rawValue(value));
    }
    template <typename Json>
    static void from_json(const Json& json, Enum& value)
    {
        value = platform::rawValuesOf<Enum>.decode(json);
    }
};
NLOHMANN_JSON_NAMESPACE_END
