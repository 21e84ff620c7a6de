#pragma once

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioFormat.h"

#include <cstdint>
#include <memory>

namespace platform {

// Converts planar float audio from one rate and channel count to another:
// a band-limited resampler of very high quality (libswresample over soxr),
// channels mixed down to one by averaging them, one channel copied into
// every output channel, other layouts by the standard downmix.
//
// A converter is a stream: `convert` takes consecutive pieces of one signal
// and returns what is ready (the resampler holds back a short tail);
// `finish` returns the tail. Over the whole stream, N input frames give
// exactly `outputFrameCount(N)` output frames, aligned in time with the
// input. After `finish` the converter starts a new stream.
class AudioFormatConverter {
public:
    // Throws std::invalid_argument for a format that is not valid.
    AudioFormatConverter(AudioFormat source, AudioFormat target);
    ~AudioFormatConverter();
    AudioFormatConverter(AudioFormatConverter&&) noexcept;
    AudioFormatConverter& operator=(AudioFormatConverter&&) noexcept;

    const AudioFormat& source() const { return source_; }
    const AudioFormat& target() const { return target_; }

    // `input` must be in the source format (std::invalid_argument otherwise).
    AudioBuffer convert(const AudioBuffer& input);
    AudioBuffer finish();

    // One whole signal at once.
    static AudioBuffer convert(const AudioBuffer& input, AudioFormat target);

    // N × target rate ÷ source rate, rounded to the nearest frame.
    static int64_t outputFrameCount(int64_t inputFrames, double sourceRate, double targetRate);

private:
    struct Resampler;
    AudioFormat source_;
    AudioFormat target_;
    std::unique_ptr<Resampler> resampler_; // none when the formats are equal
    int64_t inputFrames_ = 0;
    int64_t outputFrames_ = 0;
};

} // namespace platform
