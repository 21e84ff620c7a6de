#pragma once

#include "Platform/Concurrency/Task.h"
#include "Platform/Values/Uuid.h"
#include "VondrelCore/Calendar/CalendarEvent.h"
#include "VondrelMac/Capture/CaptureMode.h"

#include <cstdint>
#include <map>
#include <memory>

namespace vondrel {

class AudioDeviceManager;
class MacMicCapture;
class MacSystemAudioCapture;
class SoundServerCapture;

// The recording in progress and the capture sources that feed it.
struct RecordingSessionState {
    bool isRecording = false;
    bool isPaused = false;
    int64_t elapsedSeconds = 0;
    // A start or a stop is under way.
    bool lifecycleBusy = false;
    // Cancel was asked: whichever path ends the capture (its stop, a quit)
    // throws the recording away.
    bool discardAsked = false;
    CaptureMode captureMode = CaptureMode::mic;
    // The calendar event each recording of this run started with.
    std::map<platform::Uuid, CalendarEvent> events;

    std::unique_ptr<MacMicCapture> micCapture;
    std::unique_ptr<MacSystemAudioCapture> systemCapture;
    // One of the two above while a recording runs.
    SoundServerCapture* activeCapture = nullptr;
    // A child of the area.
    AudioDeviceManager* audioDevices = nullptr;
    platform::Task elapsedTimerTask;
};

} // namespace vondrel
