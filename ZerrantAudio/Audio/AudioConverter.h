#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioFormat.h"

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace platform {
class AudioFile;
}

namespace zerrant {

// Turns any audio into mono float samples at the target rate (16 kHz by
// default): files of any decodable format, buffers, or sample arrays at
// another rate. Buffers of three or more channels are averaged and resampled
// linearly here; everything else goes through the platform's band-limited
// converter. Holds no state besides its settings: one converter serves any
// number of callers. Errors: AudioConverterError, and the audio file's own.
class AudioConverter {
public:
    // The target's channel count plays no part: results are always one channel.
    explicit AudioConverter(std::optional<platform::AudioFormat> targetFormat = std::nullopt, bool debug = false);
    // Throws AudioConverterError::failedToCreateSourceFormat for a rate the
    // platform cannot make a format of.
    static AudioConverter withSampleRate(double sampleRate, bool debug = false);

    const platform::AudioFormat& targetFormat() const { return targetFormat_; }

    // The whole file, read in blocks of one second (at least 4096 frames),
    // mixed to mono, then resampled once.
    std::vector<float> resampleAudioFile(const std::filesystem::path& path) const;
    // The same of the file's first `seconds` only: decoding stops a little
    // past them, however long the file is.
    std::vector<float> resampleAudioFileHead(const std::filesystem::path& path, double seconds) const;
    // A copy of the first channel when the buffer is already in the target format.
    std::vector<float> resampleBuffer(const platform::AudioBuffer& buffer) const;
    // Unchanged when empty or already at the target rate.
    std::vector<float> resample(std::span<const float> samples, double sourceRate) const;
    std::vector<float> resample(std::span<const float> samples, double sourceRate, double destinationRate) const;
    // The first channel of the buffer converted to `destination`.
    std::vector<float> convertBuffer(const platform::AudioBuffer& buffer, const platform::AudioFormat& destination) const;

    // The mean of the channels, then linear interpolation with no
    // anti-aliasing filter: output i reads position i × source ÷ destination.
    static std::vector<float> manualResample(const platform::AudioBuffer& buffer, double destinationRate);

private:
    bool matchesTargetFormat(const platform::AudioFormat& format) const;
    // Up to `limit` frames (all when none) from the read position, mixed to
    // mono in blocks of one second (at least 4096 frames), then resampled once.
    std::vector<float> resampledMono(platform::AudioFile& file, int64_t expectedFrames, std::optional<int64_t> limit) const;

    AppLogger logger_{"AudioConverter"};
    platform::AudioFormat targetFormat_;
    bool debug_;
};

// A complete 16-bit PCM mono WAV file in memory, peak-normalised to full scale.
// Non-finite samples are written as silence and do not count for the peak.
namespace AudioWAV {
std::vector<uint8_t> data(std::span<const float> samples, double sampleRate);
}

} // namespace zerrant
