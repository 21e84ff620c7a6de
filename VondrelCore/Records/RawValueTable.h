#pragma once

#include "Platform/Values/Json.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vondrel {

// The raw strings of an enumeration, one entry per case, and the JSON coding
// that follows from them: a case writes its raw string and only an exact raw
// string reads back.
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

    // Throws platform::JsonError for anything but one of the raw strings.
    Enum decode(const platform::Json& json) const
    {
        if (!json.is_string())
            throw platform::JsonError(std::string("Expected a string for ") + typeName + ".");
        const auto& raw = json.get_ref<const std::string&>();
        if (auto value = fromRawValue(raw))
            return *value;
        throw platform::JsonError(std::string("Cannot initialize ") + typeName + " from invalid String value " + raw);
    }
};

} // namespace vondrel
