#pragma once

#include "Quarlek/Audio/AudioInputConfig.h"

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class AudioFile;
class AudioFormatConverter;
} // namespace platform

namespace quarlek {

// One file's outcome in a batch load: its samples, or the error it ended with.
struct AudioLoadResult {
    std::vector<float> samples;
    std::exception_ptr error;
};

// The raw bytes of samples seen as an image: one 32-bit pixel per sample,
// width × 4 bytes per row, premultiplied alpha first, little-endian.
struct WaveformImage {
    int64_t width = 0;
    int64_t height = 0;
    std::vector<uint8_t> pixels;
};

// The recogniser's audio front end: files of any format FFmpeg reads become
// 16 kHz mono float samples, channels mixed or chosen on the way. Stateless;
// every function may be called from any thread. Failures that reach the
// caller are WhisperError (loadAudioFailed, audioProcessingFailed) or the
// reader's own platform::AudioFileError; the buffer-level conversions report
// failure by returning nothing after an error line in the recogniser's log.
namespace AudioProcessor {

inline constexpr double sampleRate = 16000;
// The length of one piece when a file is loaded as samples.
inline constexpr double pieceSeconds = 600;

// Frames [start × rate, min(end × rate, length)) of the file at `path` as a
// 16 kHz mono buffer. Throws WhisperError::loadAudioFailed("Resource path does
// not exist " + path) when nothing is there, "Failed to process audio buffer"
// when conversion fails; the reader's error when the file is not audio.
platform::AudioBuffer loadAudio(const std::filesystem::path& path, const AudioInputConfig::ChannelMode& channelMode,
                                std::optional<double> startTime = std::nullopt,
                                std::optional<double> endTime = std::nullopt,
                                std::optional<uint32_t> maxReadFrameSize = std::nullopt);
// The same on an open file; moves its read position.
platform::AudioBuffer loadAudio(platform::AudioFile& file, const AudioInputConfig::ChannelMode& channelMode,
                                std::optional<double> startTime = std::nullopt,
                                std::optional<double> endTime = std::nullopt,
                                std::optional<uint32_t> maxReadFrameSize = std::nullopt);

// `frameCount` frames (the whole file when absent) from the file's read
// position, reduced to one channel chunk by chunk (at most maxReadFrameSize
// frames a read) and resampled: frameCount ÷ file rate × target rate frames,
// truncated. Nothing, after an error line, when any step fails.
std::optional<platform::AudioBuffer> resampleAudio(platform::AudioFile& file, double targetSampleRate,
                                                   int targetChannelCount,
                                                   const AudioInputConfig::ChannelMode& channelMode,
                                                   std::optional<int64_t> frameCount, uint32_t maxReadFrameSize);

// The range as samples, loaded in pieces of 600 s whose buffers are released
// before the next; any failing piece fails the whole load.
std::vector<float> loadAudioAsFloatArray(const std::filesystem::path& path,
                                         const AudioInputConfig::ChannelMode& channelMode,
                                         std::optional<double> startTime = std::nullopt,
                                         std::optional<double> endTime = std::nullopt);

// Every file at once, one thread each; results in the order of the paths, a
// failing file failing only its own entry.
std::vector<AudioLoadResult> loadAudio(const std::vector<std::filesystem::path>& paths,
                                       const AudioInputConfig::ChannelMode& channelMode);

// The whole file mixed from all channels.
platform::AudioBuffer loadAudioAsync(const std::filesystem::path& path);

// One channel chosen or a peak-preserving mix; a mono buffer comes back as it is.
std::optional<platform::AudioBuffer> convertToMono(const platform::AudioBuffer& buffer,
                                                   const AudioInputConfig::ChannelMode& mode);

// The buffer at another rate and channel count; nothing after an error line on failure.
std::optional<platform::AudioBuffer> resampleAudio(const platform::AudioBuffer& buffer, double targetSampleRate,
                                                   int targetChannelCount);
// The buffer through `converter` into round(frames × out rate ÷ in rate)
// frames, at least 1. Throws WhisperError::audioProcessingFailed.
platform::AudioBuffer resampleBuffer(const platform::AudioBuffer& buffer, platform::AudioFormatConverter& converter);

// The first channel's samples; the buffer's first channel is left silent.
std::vector<float> convertBufferToArray(platform::AudioBuffer& buffer, int64_t chunkSize = 1024);

// A window of `length` samples from `startIndex`, padded with zeros; nothing
// (after an error line) when the start lies outside the samples or the length
// is not positive. `saveSegment` has no effect.
std::optional<platform::MultiArray> padOrTrimAudio(const std::vector<float>& samples, int64_t startIndex,
                                                   int64_t length, bool saveSegment = false);

// Nothing when the size is not positive or the samples are fewer than its pixels.
std::optional<WaveformImage> createWaveformImage(const std::vector<float>& samples, double width, double height);

} // namespace AudioProcessor
} // namespace quarlek
