#pragma once

#include "VondrelCore/Onboarding/PermissionStatus.h"

namespace vondrel {

// The phone's permission states are the desktop's: the same four cases with
// the same raw values.
using iOSPermissionStatus = PermissionStatus;

} // namespace vondrel
