#pragma once

#include "VondrelCore/Onboarding/iOSPermissionStatus.h"

namespace vondrel {

// How the phone first run asks the platform about the microphone, the
// phone-call explanation and notifications. Each call blocks until the
// platform answers; none fails. The embedding application supplies the real
// one.
class iOSPermissionResolver {
public:
    virtual ~iOSPermissionResolver() = default;

    virtual iOSPermissionStatus microphoneStatus() = 0;
    virtual iOSPermissionStatus requestMicrophone() = 0;
    virtual bool isCallObserverAcknowledged() = 0;
    virtual void acknowledgeCallObserver() = 0;
    virtual iOSPermissionStatus notificationStatus() = 0;
    virtual iOSPermissionStatus requestNotifications() = 0;
};

} // namespace vondrel
