#pragma once

#include <optional>
#include <string_view>

namespace vondrel {

// The state of one permission.
enum class PermissionStatus { notDetermined, granted, denied, restricted };

std::string_view rawValue(PermissionStatus status);
// Only an exact case name.
std::optional<PermissionStatus> permissionStatusFromRawValue(std::string_view text);

} // namespace vondrel
