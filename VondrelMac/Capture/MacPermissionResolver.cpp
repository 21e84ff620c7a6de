#include "VondrelMac/Capture/MacPermissionResolver.h"

#include "Platform/Audio/AudioSourceWatcher.h"

namespace vondrel {

namespace {

bool ask(const std::function<bool()>& probe)
{
    return probe && probe();
}

PermissionStatus grantedOrDenied(bool reachable)
{
    return reachable ? PermissionStatus::granted : PermissionStatus::denied;
}

} // namespace

MacPermissionResolver::MacPermissionResolver(platform::SoundServerOptions server)
    : MacPermissionResolver(Probes{
        [server] {
            try {
                return !platform::listAudioInputSources(server).empty();
            } catch (const std::exception&) {
                return false;
            }
        },
        [server] { return platform::systemAudioAvailable(server); },
        {},
        {},
    })
{
}

MacPermissionResolver::MacPermissionResolver(Probes probes)
    : probes_(std::move(probes))
{
}

PermissionStatus MacPermissionResolver::screenRecordingStatus()
{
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
