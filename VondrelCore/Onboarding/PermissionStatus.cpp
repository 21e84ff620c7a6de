#include "VondrelCore/Onboarding/PermissionStatus.h"

namespace vondrel {

std::string_view rawValue(PermissionStatus status)
{
    switch (status) {
    case PermissionStatus::notDetermined: return "notDetermined";
    case PermissionStatus::granted: return "granted";
    case PermissionStatus::denied: return "denied";
    case PermissionStatus::restricted: return "restricted";
    }
    return "";
}

std::optional<PermissionStatus> permissionStatusFromRawValue(std::string_view text)
{
    for (auto status : {PermissionStatus::notDetermined, PermissionStatus::granted, PermissionStatus::denied,
             PermissionStatus::restricted}) {
        if (rawValue(status) == text)
            return status;
    }
    return std::nullopt;
}

} // namespace vondrel
