#pragma once

#include "Platform/Audio/AudioFormat.h"

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// Planar 32-bit float audio: one sample array per channel, all of the same
// length. Files, conversions and captures all hand audio over in this form.
class AudioBuffer {
public:
    AudioBuffer() = default;
    // `frameCount` frames of silence.
    explicit AudioBuffer(AudioFormat format, int64_t frameCount = 0);

    static AudioBuffer mono(double sampleRate, std::vector<float> samples);
    // One array per channel; throws std::invalid_argument when their lengths differ.
    static AudioBuffer fromChannels(double sampleRate, std::vector<std::vector<float>> channels);
    // Frames of `format.channelCount` samples each, one after the other.
    static AudioBuffer fromInterleaved(AudioFormat format, std::span<const float> samples);

    const AudioFormat& format() const { return format_; }
    double sampleRate() const { return format_.sampleRate; }
    int channelCount() const { return format_.channelCount; }
    int64_t frameCount() const { return frameCount_; }
    bool empty() const { return frameCount_ == 0; }
    // Seconds of audio; 0 without a sample rate.
    double duration() const;

    std::span<float> channel(int index);
    std::span<const float> channel(int index) const;

    std::vector<float> interleaved() const;
    // The plain average of the channels, frame by frame; a copy for one channel.
    std::vector<float> mixedToMono() const;
    // Moves the sample arrays out and leaves the buffer empty.
    std::vector<std::vector<float>> takeChannels();

    // Adds the frames of `other`, which must have the same format (an empty
    // buffer without format takes the other's format).
    void append(const AudioBuffer& other);
    // Frames [start, start + count) clipped to the buffer.
    AudioBuffer slice(int64_t start, int64_t count) const;
    // Cuts or pads with silence to `frameCount` frames.
    void resize(int64_t frameCount);
    void reserve(int64_t frameCount);

private:
    AudioFormat format_;
    int64_t frameCount_ = 0;
    std::vector<std::vector<float>> channels_;
};

} // namespace platform
