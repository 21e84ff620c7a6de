#pragma once

#include "VondrelMac/Capture/SoundServerCapture.h"

#include <cstdint>
#include <optional>

namespace vondrel {

// Records the chosen audio input (a sound-server source) in its own rate and
// channel count into a WAV file of 32-bit float samples, handing every
// 4096-frame buffer, unchanged, to the live consumer.
class MacMicCapture : public SoundServerCapture {
public:
    explicit MacMicCapture(platform::SoundServerOptions server = {});

    // The input to record (AudioInputDevice::id), read at each start; none,
    // or one that has gone: the default input.
    std::optional<uint32_t> preferredDeviceID() const { return preferredDeviceID_; }
    void setPreferredDeviceID(std::optional<uint32_t> id) { preferredDeviceID_ = id; }

    static constexpr int64_t framesPerBuffer = 4096;

protected:
    // AudioCaptureError::configurationFailed("invalid input format") when no
    // usable input exists; the sound server's error when it cannot be reached.
    Plan plan() override;

private:
    std::optional<uint32_t> preferredDeviceID_;
};

} // namespace vondrel
