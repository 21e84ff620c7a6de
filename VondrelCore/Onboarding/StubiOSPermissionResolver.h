#pragma once

#include "VondrelCore/Onboarding/iOSPermissionResolver.h"

#include <atomic>

namespace vondrel {

// A phone resolver whose answers are its own fields; a request copies its
// result into the status the matching query answers. Atomic fields, as the
// flow asks from worker threads.
class StubiOSPermissionResolver final : public iOSPermissionResolver {
public:
    StubiOSPermissionResolver(iOSPermissionStatus microphone, iOSPermissionStatus notification, bool callObserverAck,
        iOSPermissionStatus requestMicrophoneResult, iOSPermissionStatus requestNotificationsResult);

    std::atomic<iOSPermissionStatus> microphone;
    std::atomic<iOSPermissionStatus> notification;
    std::atomic<bool> callObserverAck;
    std::atomic<iOSPermissionStatus> requestMicrophoneResult;
    std::atomic<iOSPermissionStatus> requestNotificationsResult;

    iOSPermissionStatus microphoneStatus() override;
    iOSPermissionStatus requestMicrophone() override;
    bool isCallObserverAcknowledged() override;
    void acknowledgeCallObserver() override;
    iOSPermissionStatus notificationStatus() override;
    iOSPermissionStatus requestNotifications() override;
};

} // namespace vondrel
