/*
 * Answers permission questions by running probes, held as functions so that a caller can supply
 * its own. The sound-server constructors build those probes and delegate to the one taking Probes.
 * No answer is cached, and for audio a request runs the same probe as the status query.
 */
#include "VondrelMac/Capture/MacPermissionResolver.h"

#include "VondrelCore/Calendar/CalendarEventSource.h"

#include "Platform/Audio/AudioSourceWatcher.h"

namespace vondrel {

namespace {

// An empty probe counts as a no, so callers need not check whether one was set.
bool ask(const std::function<bool()>& probe)
{
    return probe && probe();
}

PermissionStatus grantedOrDenied(bool reachable)
{
    return reachable ? PermissionStatus::granted : PermissionStatus::denied;
}

PermissionStatus permissionStatus(CalendarAuthorization authorization)
{
    switch (authorization) {
    case CalendarAuthorization::authorized:
        return PermissionStatus::granted;
    case CalendarAuthorization::denied:
        return PermissionStatus::denied;
    case CalendarAuthorization::restricted:
        return PermissionStatus::restricted;
    case CalendarAuthorization::notDetermined:
    case CalendarAuthorization::unknown:
        // Both undecided values leave the switch for the shared return below. Without a default
        // label, compilers that check switches over enums can point out a newly added value.
        break;
    }
    return PermissionStatus::notDetermined;
}

} // namespace

MacPermissionResolver::MacPermissionResolver(platform::SoundServerOptions server)
    : MacPermissionResolver(std::move(server), nullptr)
{
}

MacPermissionResolver::MacPermissionResolver(platform::SoundServerOptions server,
                                             std::shared_ptr<CalendarEventSource> calendar)
    : MacPermissionResolver(Probes{
        [server] {
            try {
                return !platform::listAudioInputSources(server).empty();
            } catch (const std::exception&) {
                // An unreachable server counts as having no microphone, so the caller sees a
                // denial and not an exception.
                return false;
            }
        },
        [server] { return platform::systemAudioAvailable(server); },
        calendar ? std::function<PermissionStatus()>([calendar] { return permissionStatus(calendar->authorizationStatus()); })
                 : std::function<PermissionStatus()>(),
        calendar ? std::function<bool()>([calendar] {
            try {
                return calendar->requestAccess();
            } catch (const std::exception&) {
                return false;
            }
        })
                 : std::function<bool()>(),
    })
{
}

MacPermissionResolver::MacPermissionResolver(Probes probes)
    : probes_(std::move(probes))
{
}

PermissionStatus MacPermissionResolver::screenRecordingStatus()
{
    // With the monitor unreachable this says not determined, while requestScreenRecording() says
    // denied for the same probe result.
    return ask(probes_.systemAudioReachable) ? PermissionStatus::granted : PermissionStatus::notDetermined;
}

PermissionStatus MacPermissionResolver::requestScreenRecording()
{
    return grantedOrDenied(ask(probes_.systemAudioReachable));
}

PermissionStatus MacPermissionResolver::microphoneStatus()
{
    return grantedOrDenied(ask(probes_.microphoneReachable));
}

PermissionStatus MacPermissionResolver::requestMicrophone()
{
    return grantedOrDenied(ask(probes_.microphoneReachable));
}

PermissionStatus MacPermissionResolver::calendarStatus()
{
    return probes_.calendarStatus ? probes_.calendarStatus() : PermissionStatus::notDetermined;
}

bool MacPermissionResolver::requestCalendarAccess()
{
    return ask(probes_.requestCalendarAccess);
}

void MacPermissionResolver::openSystemSettings(const std::string&)
{
}

} // namespace vondrel
