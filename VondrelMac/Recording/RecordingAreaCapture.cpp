#include "VondrelMac/Recording/RecordingArea.h"
#include "VondrelMac/Library/LibraryArea.h"

#include "VondrelCore/Capture/AudioCaptureError.h"
#include "VondrelCore/Threading/MainThread.h"
#include "VondrelMac/Capture/AudioDeviceManager.h"
#include "VondrelMac/Capture/MacMicCapture.h"
#include "VondrelMac/Capture/MacPermissionResolver.h"
#include "VondrelMac/Capture/MacSystemAudioCapture.h"
#include "VondrelMac/Capture/RecordingFileURL.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"

namespace vondrel {

void RecordingArea::makeCaptureServices()
{
    session_.micCapture = std::make_unique<MacMicCapture>(services_.environment.soundServer);
    session_.systemCapture = std::make_unique<MacSystemAudioCapture>(services_.environment.soundServer);
    for (SoundServerCapture* source : {static_cast<SoundServerCapture*>(session_.micCapture.get()),
             static_cast<SoundServerCapture*>(session_.systemCapture.get())}) {
        // Reported on the stream's thread; handled on this one.
        source->setOnFailure([this, source](const std::string& reason) {
            runOnMainThread(this, [this, source, reason] { captureFailed(source, reason); });
        });
    }
    session_.audioDevices = new AudioDeviceManager(services_.environment.soundServer, this);
    forwardInputDeviceChanges(session_.audioDevices, &AudioDeviceManager::inputDevicesChanged);
    forwardInputDeviceChanges(session_.audioDevices, &AudioDeviceManager::selectedDeviceIDChanged);
}

// Starts the source of the capture mode (the microphone on the input
// chosen in the device list) writing a new file, named from the title and
// the start time, in the recordings folder, and makes it the active
// capture; returns the file. Throws what the source throws, leaving
// nothing running. A capture that breaks off later (the disk refuses the
// file, the input or the sound server goes away) is stopped, its file
// completed, and reported through alertMessage and captureInterrupted().
std::filesystem::path RecordingArea::startCapture(const std::string& title, platform::Date startedAt)
{
    if (session_.activeCapture)
        throw AudioCaptureError::alreadyCapturing();
    const auto file = recordingFileURL(library_.recordingsDirectory(), title, startedAt);
    SoundServerCapture* source = prepareCaptureSource();
    source->start(file);
    session_.activeCapture = source;
    return source->currentURL().value_or(file);
}

SoundServerCapture* RecordingArea::prepareCaptureSource()
{
    // A recording stopped while paused leaves its pause behind.
    setCapturesPaused(false);
    if (session_.captureMode == CaptureMode::systemAudio)
        return session_.systemCapture.get();
    session_.micCapture->setPreferredDeviceID(session_.audioDevices->selectedDeviceID());
    return session_.micCapture.get();
}

std::optional<std::filesystem::path> RecordingArea::stopCapture()
{
    SoundServerCapture* source = std::exchange(session_.activeCapture, nullptr);
    if (!source)
        return std::nullopt;
    source->stop();
    return source->currentURL();
}

void RecordingArea::captureFailed(SoundServerCapture* source, const std::string& reason)
{
    // A failure of a capture that was stopped meanwhile has nothing left to
    // do; one that breaks off a recording ends it as a stop would.
    if (source != session_.activeCapture)
        return;
    endRecording(false, reason);
}

void RecordingArea::setCapturesPaused(bool paused)
{
    // Both sources: a recording of the microphone and the system audio
    // together pauses as one.
    session_.micCapture->setPaused(paused);
    session_.systemCapture->setPaused(paused);
}

bool RecordingArea::systemAudioAvailable()
{
    if (!systemAudioAvailable_)
        refreshSystemAudioAvailable();
    return systemAudioAvailable_.value_or(false);
}

void RecordingArea::refreshSystemAudioAvailable()
{
    const bool available = MacPermissionResolver(services_.environment.soundServer).screenRecordingStatus() == PermissionStatus::granted;
    if (systemAudioAvailable_ == available)
        return;
    const bool known = systemAudioAvailable_.has_value();
    systemAudioAvailable_ = available;
    if (known)
        emit systemAudioAvailableChanged();
}

} // namespace vondrel
