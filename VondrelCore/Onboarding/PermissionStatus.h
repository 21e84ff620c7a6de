#pragma once

#include "Platform/Values/RawValueTable.h"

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

namespace PermissionStatuses {
inline constexpr platform::RawValueTable<PermissionStatus, 4> rawValues{"PermissionStatus", {{
                                                                                                {PermissionStatus::notDetermined, "notDetermined"},
                                                                                                {PermissionStatus::granted, "granted"},
                                                                                                {PermissionStatus::denied, "denied"},
                                                                                                {PermissionStatus::restricted, "restricted"},
                                                                                            }}};
inline constexpr auto allCases = rawValues.allCases();
} // namespace PermissionStatuses

inline std::string_view rawValue(PermissionStatus status) { return PermissionStatuses::rawValues.rawValue(status); }
// Only an exact case name.
inline std::optional<PermissionStatus> permissionStatusFromRawValue(std::string_view text)
{
    return PermissionStatuses::rawValues.fromRawValue(text);
}

} // namespace vondrel
