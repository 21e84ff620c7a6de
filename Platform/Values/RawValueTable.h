#pragma once

#include "Platform/Values/JsonError.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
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

} // namespace platform
