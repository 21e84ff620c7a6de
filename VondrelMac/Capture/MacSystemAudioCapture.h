#pragma once

#include "VondrelMac/Capture/SoundServerCapture.h"

namespace vondrel {

// Records what the computer plays: the monitor of the default output (the
// other side of an online meeting), followed when the default output
// changes. The two channels are averaged to mono and written as 32-bit float
// at 48 kHz; the live consumer gets the same mono buffers. A monitor hears
// everything the output plays, this program's own sounds included.
class MacSystemAudioCapture : public SoundServerCapture {
public:
    explicit MacSystemAudioCapture(platform::SoundServerOptions server = {});

    static constexpr double rate = 48000;
    static constexpr int64_t framesPerBuffer = 2048;

    // Two channels averaged; any other layout passes unchanged.
    static platform::AudioBuffer downmixToMono(const platform::AudioBuffer& buffer);

protected:
    Plan plan() override;
};

} // namespace vondrel
