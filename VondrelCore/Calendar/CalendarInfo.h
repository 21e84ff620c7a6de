#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace vondrel {

// One calendar of the user's calendar list.
struct CalendarInfo {
    std::string id;
    std::string title;
    // "#RRGGBB", upper-case; "#888888" when the calendar has no usable colour.
    std::string colorHex;

    bool operator==(const CalendarInfo&) const = default;
};

} // namespace vondrel

template <>
struct std::hash<vondrel::CalendarInfo> {
    std::size_t operator()(const vondrel::CalendarInfo& info) const noexcept
    {
        const std::hash<std::string> text;
        return text(info.id) ^ (text(info.title) << 1) ^ (text(info.colorHex) << 2);
    }
};
