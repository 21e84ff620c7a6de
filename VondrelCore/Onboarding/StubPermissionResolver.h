#pragma once

#include "VondrelCore/Onboarding/PermissionResolver.h"

#include <atomic>

namespace vondrel {

// A resolver whose answers are its own fields, for tests and previews. A
// request copies its result into the status the matching query answers.
// The fields are atomic: the flow asks from worker threads, and overlapping
// calls may run side by side.
class StubPermissionResolver final : public PermissionResolver {
public:
    StubPermissionResolver(PermissionStatus screenRecording, PermissionStatus microphone,
        PermissionStatus requestScreenRecordingResult, PermissionStatus requestMicrophoneResult);

    std::atomic<PermissionStatus> screenRecording;
    std::atomic<PermissionStatus> microphone;
    std::atomic<PermissionStatus> requestScreenRecordingResult;
    std::atomic<PermissionStatus> requestMicrophoneResult;
    std::atomic<PermissionStatus> calendar {PermissionStatus::notDetermined};
    std::atomic<bool> requestCalendarResult {true};

    PermissionStatus screenRecordingStatus() override;
    PermissionStatus requestScreenRecording() override;
    PermissionStatus microphoneStatus() override;
    PermissionStatus requestMicrophone() override;
    PermissionStatus calendarStatus() override;
    // Sets `calendar` to granted or denied by the result.
    bool requestCalendarAccess() override;
};

} // namespace vondrel
