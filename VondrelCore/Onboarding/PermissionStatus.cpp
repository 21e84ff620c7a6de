/*
 * Converts permission statuses to their raw text and back, with one table serving both directions
 * so they can't disagree.
 */
#include "VondrelCore/Onboarding/PermissionStatus.h"

#include "VondrelCore/Records/RawValueTable.h"

namespace vondrel {

namespace {

// A new status needs a row here and a larger size argument.
constexpr RawValueTable<PermissionStatus, 4> kRawValues {"PermissionStatus",
    {{
        {PermissionStatus::notDetermined, "notDetermined"},
        {PermissionStatus::granted, "granted"},
        {PermissionStatus::denied, "denied"},
        {PermissionStatus::restricted, "restricted"},
    }}};

} // namespace

std::string_view rawValue(PermissionStatus status)
{
    return kRawValues.rawValue(status);
}

std::optional<PermissionStatus> permissionStatusFromRawValue(std::string_view text)
{
    return kRawValues.fromRawValue(text);
}

} // namespace vondrel
