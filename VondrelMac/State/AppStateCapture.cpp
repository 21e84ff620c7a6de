#include "VondrelMac/State/AppState.h"

#include "VondrelCore/Capture/AudioCaptureError.h"
#include "VondrelCore/Threading/MainThread.h"
#include "VondrelMac/Capture/AudioDeviceManager.h"
#include "VondrelMac/Capture/MacMicCapture.h"
#include "VondrelMac/Capture/MacSystemAudioCapture.h"
#include "VondrelMac/Capture/RecordingFileURL.h"
#include "VondrelMac/State/AppStateEnvironment.h"
#include "VondrelMac/State/AppStateInternals.h"

namespace vondrel {

using appstate::logger;

void AppState::makeCaptureServices()
{
    micCapture_ = std::make_unique<MacMicCapture>(environment_->soundServer);
    systemCapture_ = std::make_unique<MacSystemAudioCapture>(environment_->soundServer);
    for (SoundServerCapture* source : {static_cast<SoundServerCapture*>(micCapture_.get()),
             static_cast<SoundServerCapture*>(systemCapture_.get())}) {
        // Reported on the stream's thread; handled on this one.
        source->setOnFailure([this, source](const std::string& reason) {
            runOnMainThread(this, [this, source, reason] { captureFailed(source, reason); });
        });
    }
    audioDevices_ = new AudioDeviceManager(environment_->soundServer, this);
    forwardInputDeviceChanges(audioDevices_, &AudioDeviceManager::inputDevicesChanged);
    forwardInputDeviceChanges(audioDevices_, &AudioDeviceManager::selectedDeviceIDChanged);
}

AudioDeviceManager* AppState::audioDevicesObject()
{
    return audioDevices_;
}

std::filesystem::path AppState::startCapture(const std::string& title, platform::Date startedAt)
{
    if (activeCapture_)
        throw AudioCaptureError::alreadyCapturing();
    const auto file = recordingFileURL(recordingsDirectory(), title, startedAt);
    SoundServerCapture* source = prepareCaptureSource();
    source->start(file);
    activeCapture_ = source;
    return source->currentURL().value_or(file);
}

SoundServerCapture* AppState::prepareCaptureSource()
{
    // A recording stopped while paused leaves its pause behind.
    setCapturesPaused(false);
    if (captureMode_ == CaptureMode::systemAudio)
        return systemCapture_.get();
    micCapture_->setPreferredDeviceID(audioDevices_->selectedDeviceID());
    return micCapture_.get();
}

std::optional<std::filesystem::path> AppState::stopCapture()
{
    SoundServerCapture* source = std::exchange(activeCapture_, nullptr);
    if (!source)
        return std::nullopt;
    source->stop();
    return source->currentURL();
}

void AppState::captureFailed(SoundServerCapture* source, const std::string& reason)
{
    // A failure of a capture that was stopped meanwhile has nothing left to
    // do; one that breaks off a recording ends it as a stop would.
    if (source != activeCapture_)
        return;
    endRecording(false, reason);
}

void AppState::setCapturesPaused(bool paused)
{
    // Both sources: a recording of the microphone and the system audio
    // together pauses as one.
    micCapture_->setPaused(paused);
    systemCapture_->setPaused(paused);
}

} // namespace vondrel
