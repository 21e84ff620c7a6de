#pragma once

#include "VondrelCore/Support/RawValues.h"

#include <optional>
#include <string_view>

namespace vondrel {

// The state of one permission.
enum class PermissionStatus {
    notDetermined,
    granted,
    denied,
    restricted
};

constexpr platform::RawValueTable<PermissionStatus, 4> rawValueTable(PermissionStatus)
{
    return {"PermissionStatus", {{
        {PermissionStatus::notDetermined, "notDetermined"},
        {PermissionStatus::granted, "granted"},
        {PermissionStatus::denied, "denied"},
        {PermissionStatus::restricted, "restricted"},
    }}};
}

// Only an exact case name.

} // namespace vondrel
