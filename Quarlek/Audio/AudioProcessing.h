#pragma once

#include "Platform/Concurrency/Channel.h"
#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quarlek {

// The recogniser's audio processor as the streaming transcriber reaches it:
// live capture of 16 kHz mono samples with one energy record per buffer.
class AudioProcessing {
public:
    using BufferCallback = std::function<void(const std::vector<float>& samples)>;

    virtual ~AudioProcessing() = default;

    // Everything captured since the recording started (minus purged samples).
    virtual std::vector<float> audioSamples() const = 0;
    // Keeps only the last `count` samples.
    virtual void purgeAudioSamples(int64_t keepingLast) = 0;
    // The relative energy of each captured buffer, in order.
    virtual std::vector<float> relativeEnergy() const = 0;
    virtual int64_t relativeEnergyWindow() const = 0;
    virtual void setRelativeEnergyWindow(int64_t window) = 0;

    // Whether the microphone may be recorded.
    virtual bool hasRecordPermission() const = 0;
    // Throws WhisperError or platform::SoundServerError when recording cannot start.
    virtual void startRecordingLive(std::optional<uint32_t> inputDeviceID, BufferCallback callback) = 0;
    // A recording whose buffers arrive through the returned channel; it ends
    // with the recording's error when one cannot start, and abandoning the
    // channel stops the recording.
    virtual platform::ChannelReceiver<std::vector<float>> startStreamingRecordingLive(
        std::optional<uint32_t> inputDeviceID)
        = 0;
    virtual void pauseRecording() = 0;
    // Ends the recording; the callback given for it is not called any more.
    virtual void stopRecording() = 0;
    // Throws as startRecordingLive; an empty callback keeps the current one.
    virtual void resumeRecordingLive(std::optional<uint32_t> inputDeviceID, BufferCallback callback) = 0;

    // One model window of `length` samples from `startIndex`, zero-padded.
    virtual std::optional<platform::MultiArray> padOrTrim(const std::vector<float>& samples, int64_t startIndex,
        int64_t length) const = 0;
};

} // namespace quarlek
