#pragma once

#include "VondrelCore/Onboarding/PermissionStatus.h"

namespace vondrel {

// How the first-run flow asks the platform about the permissions it needs.
// Each call blocks until the platform answers; none fails.
class PermissionResolver {
public:
    virtual ~PermissionResolver() = default;

    // System audio capture.
    virtual PermissionStatus screenRecordingStatus() = 0;
    virtual PermissionStatus requestScreenRecording() = 0;
    virtual PermissionStatus microphoneStatus() = 0;
    virtual PermissionStatus requestMicrophone() = 0;
    virtual PermissionStatus calendarStatus() = 0;
    // True when access was granted.
    virtual bool requestCalendarAccess() = 0;
};

} // namespace vondrel
