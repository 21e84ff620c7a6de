#pragma once

#include "Platform/Values/RawValueTable.h"

#include <optional>
#include <string_view>

namespace vondrel {

// The calendar permission as the application sees it.
enum class CalendarAuthorization {
    notDetermined,
    authorized,
    denied,
    restricted,
    unknown
};

namespace CalendarAuthorizations {
inline constexpr platform::RawValueTable<CalendarAuthorization, 5> rawValues{"CalendarAuthorization", {{
    {CalendarAuthorization::notDetermined, "notDetermined"},
    {CalendarAuthorization::authorized, "authorized"},
    {CalendarAuthorization::denied, "denied"},
    {CalendarAuthorization::restricted, "restricted"},
    {CalendarAuthorization::unknown, "unknown"},
}}};
inline constexpr auto allCases = rawValues.allCases();
} // namespace CalendarAuthorizations

inline std::string_view rawValue(CalendarAuthorization value) { return CalendarAuthorizations::rawValues.rawValue(value); }
inline std::optional<CalendarAuthorization> calendarAuthorizationFromRawValue(std::string_view raw)
{
    return CalendarAuthorizations::rawValues.fromRawValue(raw);
}

} // namespace vondrel
