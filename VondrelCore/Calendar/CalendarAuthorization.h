/*
 * Defines the calendar permission states and pairs each with its text name.
 */
#pragma once

#include "VondrelCore/Support/RawValues.h"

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

// The parameter has no name because only its type matters, for picking this overload. The size 5
// must grow with the enum and the rows below.
constexpr platform::RawValueTable<CalendarAuthorization, 5> rawValueTable(CalendarAuthorization)
{
    return {"CalendarAuthorization", {{
        {CalendarAuthorization::notDetermined, "notDetermined"},
        {CalendarAuthorization::authorized, "authorized"},
        {CalendarAuthorization::denied, "denied"},
        {CalendarAuthorization::restricted, "restricted"},
        {CalendarAuthorization::unknown, "unknown"},
    }}};
}

} // namespace vondrel
