#pragma once

#include "Platform/Audio/SoundServerOptions.h"
#include "VondrelCore/Onboarding/PermissionResolver.h"

#include <memory>

#include <functional>
#include <string>

namespace vondrel {

class CalendarEventSource;

// The desktop's answers to the permission questions. Linux asks no
// per-application privacy questions, so each status is derived from what is
// really there, read afresh on every call: the microphone is granted when a
// capture source is reachable, system audio (the screen-recording
// permission) when the default output's monitor is, and the calendar answers
// through the calendar facility's own consent.
class MacPermissionResolver : public PermissionResolver {
public:
    struct Probes {
        std::function<bool()> microphoneReachable;
        std::function<bool()> systemAudioReachable;
        std::function<PermissionStatus()> calendarStatus;
        std::function<bool()> requestCalendarAccess;
    };

    // The sound server's inputs and output monitor; the calendar is not
    // determined until a calendar facility answers for it.
    explicit MacPermissionResolver(platform::SoundServerOptions server = {});
    // The same, with the calendar answering through `calendar`'s consent:
    // authorized is granted, unknown not determined.
    MacPermissionResolver(platform::SoundServerOptions server, std::shared_ptr<CalendarEventSource> calendar);
    explicit MacPermissionResolver(Probes probes);

    // Reachable: granted; otherwise not determined (the platform cannot tell
    // a refusal from a question not asked).
    PermissionStatus screenRecordingStatus() override;
    // Granted or denied.
    PermissionStatus requestScreenRecording() override;
    PermissionStatus microphoneStatus() override;
    PermissionStatus requestMicrophone() override;
    PermissionStatus calendarStatus() override;
    bool requestCalendarAccess() override;

    // There is no privacy settings pane to open on this desktop: nothing happens.
    static void openSystemSettings(const std::string& address);

private:
    Probes probes_;
};

} // namespace vondrel
