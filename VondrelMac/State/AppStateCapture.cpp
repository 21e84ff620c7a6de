#include "VondrelMac/State/AppState.h"
#include "VondrelMac/Library/LibraryArea.h"

#include "VondrelCore/Capture/AudioCaptureError.h"
#include "VondrelCore/Threading/MainThread.h"
#include "VondrelMac/Capture/AudioDeviceManager.h"
#include "VondrelMac/Capture/MacMicCapture.h"
#include "VondrelMac/Capture/MacSystemAudioCapture.h"
#include "VondrelMac/Capture/RecordingFileURL.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/State/AppStateInternals.h"

namespace vondrel {

using appstate::logger;

void AppState::makeCaptureServices()
{
    recording_.micCapture = std::make_unique<MacMicCapture>(environment_->soundServer);
    recording_.systemCapture = std::make_unique<MacSystemAudioCapture>(environment_->soundServer);
    for (SoundServerCapture* source : {static_cast<SoundServerCapture*>(recording_.micCapture.get()),
             static_cast<SoundServerCapture*>(recording_.systemCapture.get())}) {
        // Reported on the stream's thread; handled on this one.
        source->setOnFailure([this, source](const std::string& reason) {
            runOnMainThread(this, [this, source, reason] { captureFailed(source, reason); });
        });
    }
    recording_.audioDevices = new AudioDeviceManager(environment_->soundServer, this);
    forwardInputDeviceChanges(recording_.audioDevices, &AudioDeviceManager::inputDevicesChanged);
    forwardInputDeviceChanges(recording_.audioDevices, &AudioDeviceManager::selectedDeviceIDChanged);
}

AudioDeviceManager* AppState::audioDevicesObject()
{
    return recording_.audioDevices;
}

// Starts the source of the capture mode (the microphone on the input
// chosen in the device list) writing a new file, named from the title and
// the start time, in the recordings folder, and makes it the active
// capture; returns the file. Throws what the source throws, leaving
// nothing running. A capture that breaks off later (the disk refuses the
// file, the input or the sound server goes away) is stopped, its file
// completed, and reported through alertMessage and captureInterrupted().
std::filesystem::path AppState::startCapture(const std::string& title, platform::Date startedAt)
{
    if (recording_.activeCapture)
        throw AudioCaptureError::alreadyCapturing();
    const auto file = recordingFileURL(library_->recordingsDirectory(), title, startedAt);
    SoundServerCapture* source = prepareCaptureSource();
    source->start(file);
    recording_.activeCapture = source;
    return source->currentURL().value_or(file);
}

SoundServerCapture* AppState::prepareCaptureSource()
{
    // A recording stopped while paused leaves its pause behind.
    setCapturesPaused(false);
    if (recording_.captureMode == CaptureMode::systemAudio)
        return recording_.systemCapture.get();
    recording_.micCapture->setPreferredDeviceID(recording_.audioDevices->selectedDeviceID());
    return recording_.micCapture.get();
}

std::optional<std::filesystem::path> AppState::stopCapture()
{
    SoundServerCapture* source = std::exchange(recording_.activeCapture, nullptr);
    if (!source)
        return std::nullopt;
    source->stop();
    return source->currentURL();
}

void AppState::captureFailed(SoundServerCapture* source, const std::string& reason)
{
    // A failure of a capture that was stopped meanwhile has nothing left to
    // do; one that breaks off a recording ends it as a stop would.
    if (source != recording_.activeCapture)
        return;
    endRecording(false, reason);
}

void AppState::setCapturesPaused(bool paused)
{
    // Both sources: a recording of the microphone and the system audio
    // together pauses as one.
    recording_.micCapture->setPaused(paused);
    recording_.systemCapture->setPaused(paused);
}

} // namespace vondrel
