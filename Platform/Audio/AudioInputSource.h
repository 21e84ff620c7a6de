#pragma once

#include "Platform/Audio/AudioFormat.h"

#include <cstdint>
#include <string>

namespace platform {

// One input of the sound server (a microphone, a headset, a line in);
// monitors of outputs are not inputs and never listed.
struct AudioInputSource {
    // The server's index: unique while the input exists, reused later.
    uint32_t index = 0;
    // The stable name a capture asks for (CaptureSource::named).
    std::string name;
    // The name to show ("Built-in Audio Analog Stereo").
    std::string description;
    // The input's own rate and channel count.
    AudioFormat format;
    // The server's default input when the list was read.
    bool isDefault = false;

    bool operator==(const AudioInputSource&) const = default;
};

} // namespace platform
