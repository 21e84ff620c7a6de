/*
 * Answers permission questions from atomic fields alone, so tests and previews get preset replies;
 * each request moves its preset into the matching status, and later status queries agree with it.
 */
#include "VondrelCore/Onboarding/StubPermissionResolver.h"

namespace vondrel {

StubPermissionResolver::StubPermissionResolver(PermissionStatus screenRecording, PermissionStatus microphone,
    PermissionStatus requestScreenRecordingResult, PermissionStatus requestMicrophoneResult)
    : screenRecording(screenRecording)
    , microphone(microphone)
    , requestScreenRecordingResult(requestScreenRecordingResult)
    , requestMicrophoneResult(requestMicrophoneResult)
{
}

PermissionStatus StubPermissionResolver::screenRecordingStatus()
{
    return screenRecording;
}

PermissionStatus StubPermissionResolver::requestScreenRecording()
{
    // One load into a local keeps the stored status and the returned one equal, even if another
    // thread changes the preset meanwhile.
    const PermissionStatus result = requestScreenRecordingResult;
    screenRecording = result;
    return result;
}

PermissionStatus StubPermissionResolver::microphoneStatus()
{
    return microphone;
}

PermissionStatus StubPermissionResolver::requestMicrophone()
{
    const PermissionStatus result = requestMicrophoneResult;
    microphone = result;
    return result;
}

PermissionStatus StubPermissionResolver::calendarStatus()
{
    return calendar;
}

bool StubPermissionResolver::requestCalendarAccess()
{
    const bool granted = requestCalendarResult;
    // A refusal is stored as denied, so after one request the status is no longer notDetermined.
    calendar = granted ? PermissionStatus::granted : PermissionStatus::denied;
    return granted;
}

} // namespace vondrel
