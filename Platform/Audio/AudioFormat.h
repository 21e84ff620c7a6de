#pragma once

namespace platform {

// The shape of planar 32-bit float audio: samples per second and channels.
// Every buffer of the audio layer holds float samples, so the sample type is
// not part of the format.
struct AudioFormat {
    double sampleRate = 0;
    int channelCount = 0;

    bool operator==(const AudioFormat&) const = default;

    // What the speech models take: 16 kHz, one channel.
    static constexpr AudioFormat speech() { return {16000, 1}; }

    // A whole, positive rate up to 10 MHz and 1 to 64 channels: what the
    // converters and the sound server accept.
    bool isValid() const;
};

} // namespace platform
