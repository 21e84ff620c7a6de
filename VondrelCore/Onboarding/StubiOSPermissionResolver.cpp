/*
 * Plays the phone's permission resolver out of atomic fields: queries load a field, requests store
 * a preset into the status, and the acknowledgement is a flag.
 */
#include "VondrelCore/Onboarding/StubiOSPermissionResolver.h"

namespace vondrel {

StubiOSPermissionResolver::StubiOSPermissionResolver(iOSPermissionStatus microphone,
    iOSPermissionStatus notification, bool callObserverAck, iOSPermissionStatus requestMicrophoneResult,
    iOSPermissionStatus requestNotificationsResult)
    : microphone(microphone)
    , notification(notification)
    , callObserverAck(callObserverAck)
    , requestMicrophoneResult(requestMicrophoneResult)
    , requestNotificationsResult(requestNotificationsResult)
{
}

iOSPermissionStatus StubiOSPermissionResolver::microphoneStatus()
{
    return microphone;
}

iOSPermissionStatus StubiOSPermissionResolver::requestMicrophone()
{
    // Read once, so that the status stored and the status returned are the same value even when
    // the preset changes during the call.
    const iOSPermissionStatus result = requestMicrophoneResult;
    microphone = result;
    return result;
}

bool StubiOSPermissionResolver::isCallObserverAcknowledged()
{
    return callObserverAck;
}

void StubiOSPermissionResolver::acknowledgeCallObserver()
{
    // No method here clears the flag, so a second acknowledgement changes nothing.
    callObserverAck = true;
}

iOSPermissionStatus StubiOSPermissionResolver::notificationStatus()
{
    return notification;
}

iOSPermissionStatus StubiOSPermissionResolver::requestNotifications()
{
    const iOSPermissionStatus result = requestNotificationsResult;
    notification = result;
    return result;
}

} // namespace vondrel
