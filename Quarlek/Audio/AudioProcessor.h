#pragma once

#include "Quarlek/Audio/AudioDevice.h"
#include "Quarlek/Audio/AudioInputConfig.h"
#include "Quarlek/Audio/AudioProcessing.h"
#include "Quarlek/VAD/AudioEnergy.h"

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioPieces.h"
#include "Platform/Audio/DiskBackedAudioSampleSource.h"
#include "Platform/Audio/SoundServerOptions.h"
#include "Platform/ML/MultiArray.h"

#include <atomic>
#include <memory>
#include <mutex>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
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

// The recogniser's audio processor. Its static functions are the audio
// front end: files of any format FFmpeg reads become 16 kHz mono float
// samples, channels mixed or chosen on the way; they keep no state and may be
// called from any thread. An instance records from the sound server (one
// recording at a time), its samples and energies guarded by one lock so that
// readers on other threads get consistent copies. Failures that reach the
// caller are WhisperError (loadAudioFailed, audioProcessingFailed) or the
// reader's own platform::AudioFileError, and platform::CancellationError when the
// load's task is cancelled; the buffer-level conversions report
// failure by returning nothing after an error line in the recogniser's log.
class AudioProcessor : public AudioProcessing {
public:
    static constexpr double sampleRate = 16000;
    // The length of one piece when a file is loaded as samples.
    static constexpr double pieceSeconds = platform::AudioPieces::pieceSeconds;

    // Frames [start × rate, min(end × rate, length)) of the file at `path` as a
    // 16 kHz mono buffer. Throws WhisperError::loadAudioFailed("Resource path does
    // not exist " + path) when nothing is there, "Failed to process audio buffer"
    // when conversion fails; the reader's error when the file is not audio.
    static platform::AudioBuffer loadAudio(const std::filesystem::path& path, const AudioInputConfig::ChannelMode& channelMode,
        std::optional<double> startTime = std::nullopt,
        std::optional<double> endTime = std::nullopt,
        std::optional<uint32_t> maxReadFrameSize = std::nullopt);
    // The same on an open file; moves its read position.
    static platform::AudioBuffer loadAudio(platform::AudioFile& file, const AudioInputConfig::ChannelMode& channelMode,
        std::optional<double> startTime = std::nullopt,
        std::optional<double> endTime = std::nullopt,
        std::optional<uint32_t> maxReadFrameSize = std::nullopt);

    // `frameCount` frames (the whole file when absent) from the file's read
    // position, reduced to one channel chunk by chunk (a mix is scaled per
    // chunk of at most maxReadFrameSize frames; reads are smaller) and
    // resampled: frameCount ÷ file rate × target rate frames,
    // truncated. Nothing, after an error line, when any step fails.
    static std::optional<platform::AudioBuffer> resampleAudio(platform::AudioFile& file, double targetSampleRate,
        int targetChannelCount,
        const AudioInputConfig::ChannelMode& channelMode,
        std::optional<int64_t> frameCount, uint32_t maxReadFrameSize);

    // The range as samples, loaded in pieces of 600 s, each through a
    // converter of its own (the file's rule for every stage that loads it),
    // side by side on up to the model threads; any failing piece fails the
    // whole load, the first in the file's order being the one reported.
    static std::vector<float> loadAudioAsFloatArray(const std::filesystem::path& path,
        const AudioInputConfig::ChannelMode& channelMode,
        std::optional<double> startTime = std::nullopt,
        std::optional<double> endTime = std::nullopt);
    // The same samples in a temporary file that is read window by window, so
    // that a long recording is never in memory whole: each piece is written
    // to its place block by block. Kept where platform::SampleStore keeps
    // them (in memory only when no folder takes them, told to the thread's
    // ScopedSampleNotices). Throws as loadAudioAsFloatArray does, and
    // platform::AudioFileError when not even memory holds them.
    static platform::DiskBackedAudioSampleSource loadAudioAsSampleSource(const std::filesystem::path& path,
        const AudioInputConfig::ChannelMode& channelMode,
        std::optional<double> startTime = std::nullopt,
        std::optional<double> endTime = std::nullopt);
    // The range's pieces converted into the sink made for their total count
    // of samples; the samples given. What loadAudioAsFloatArray throws.
    using SinkMaker = std::function<platform::SampleSink(int64_t samples)>;
    static int64_t loadAudioInPieces(const std::filesystem::path& path, const AudioInputConfig::ChannelMode& channelMode,
        std::optional<double> startTime, std::optional<double> endTime, const SinkMaker& prepare);

    // Every file at once, one thread each; results in the order of the paths, a
    // failing file failing only its own entry.
    static std::vector<AudioLoadResult> loadAudio(const std::vector<std::filesystem::path>& paths,
        const AudioInputConfig::ChannelMode& channelMode);

    // The whole file mixed from all channels.
    static platform::AudioBuffer loadAudioAsync(const std::filesystem::path& path);

    // One channel chosen or a peak-preserving mix; a mono buffer comes back as it is.
    static std::optional<platform::AudioBuffer> convertToMono(const platform::AudioBuffer& buffer,
        const AudioInputConfig::ChannelMode& mode);

    // The buffer at another rate and channel count; nothing after an error line on failure.
    static std::optional<platform::AudioBuffer> resampleAudio(const platform::AudioBuffer& buffer, double targetSampleRate,
        int targetChannelCount);
    // The buffer through `converter` into round(frames × out rate ÷ in rate)
    // frames, at least 1. Throws WhisperError::audioProcessingFailed.
    static platform::AudioBuffer resampleBuffer(const platform::AudioBuffer& buffer, platform::AudioFormatConverter& converter);

    // The first channel's samples; the buffer's first channel is left silent.
    static std::vector<float> convertBufferToArray(platform::AudioBuffer& buffer, int64_t chunkSize = 1024);

    // A window of `length` samples from `startIndex`, padded with zeros; nothing
    // (after an error line) when the start lies outside the samples or the length
    // is not positive. `saveSegment` has no effect.
    static std::optional<platform::MultiArray> padOrTrimAudio(const std::vector<float>& samples, int64_t startIndex,
        int64_t length, bool saveSegment = false);

    // Nothing when the size is not positive or the samples are fewer than its pixels.
    static std::optional<WaveformImage> createWaveformImage(const std::vector<float>& samples, double width, double height);

    // ---- Live capture from the sound server ----

    // `server`: the sound server to record from (the user's own when not given).
    explicit AudioProcessor(platform::SoundServerOptions server = {});
    // Stops a running recording first.
    ~AudioProcessor() override;
    AudioProcessor(const AudioProcessor&) = delete;
    AudioProcessor& operator=(const AudioProcessor&) = delete;

    std::vector<float> audioSamples() const override;
    void purgeAudioSamples(int64_t keepingLast) override;
    std::vector<AudioEnergy::Record> audioEnergy() const;
    std::vector<float> relativeEnergy() const override;
    int64_t relativeEnergyWindow() const override;
    void setRelativeEnergyWindow(int64_t window) override;
    // The frames of each captured buffer (1600: ten buffers a second).
    int64_t minBufferLength() const;
    std::optional<uint32_t> lastInputDevice() const;
    bool isRecording() const;

    bool isInputSuppressed() const;
    // While set, captured samples are replaced by zeros.
    void setInputSuppressed(bool suppressed);

    bool hasRecordPermission() const override { return requestRecordPermission(server_); }
    void startRecordingLive(std::optional<uint32_t> inputDeviceID, BufferCallback callback) override;
    platform::ChannelReceiver<std::vector<float>> startStreamingRecordingLive(
        std::optional<uint32_t> inputDeviceID) override;
    // Stops delivering; the samples stay and resumeRecordingLive goes on.
    void pauseRecording() override;
    // Same device: the paused recording goes on. Another device: a new
    // recording from it (lastInputDevice keeps its value). After
    // stopRecording there is nothing to resume.
    void resumeRecordingLive(std::optional<uint32_t> inputDeviceID, BufferCallback callback) override;
    // Ends the recording and drops the callback (whoever gave it may go
    // now); samples, energies and device stay.
    void stopRecording() override;

    std::optional<platform::MultiArray> padOrTrim(const std::vector<float>& samples, int64_t startIndex,
        int64_t length) const override;

    // Stores one buffer of 16 kHz samples: appends them, adds its energy
    // record (rel against the quietest of the last 20 buffers) and hands them
    // to the callback.
    void processBuffer(const std::vector<float>& samples);

    // The inputs of the sound server; ids are the server's indexes.
    static std::vector<AudioDevice> getAudioDevices(const platform::SoundServerOptions& server = {});
    // Recording needs no permission here: true when the server offers an input.
    static bool requestRecordPermission(const platform::SoundServerOptions& server = {});

private:
    enum class State {
        stopped,
        recording,
        paused
    };
    void startEngine(std::optional<uint32_t> inputDeviceID);
    void handleTappedBuffer(const platform::AudioBuffer& buffer);

    struct Capture;
    // What handlers that may outlive the processor reach it through; the
    // destructor empties it.
    struct Handle {
        std::mutex mutex;
        AudioProcessor* processor = nullptr;
    };
    std::shared_ptr<Handle> handle_;
    platform::SoundServerOptions server_;
    std::unique_ptr<Capture> capture_; // guarded by engineMutex_
    mutable std::mutex engineMutex_;
    State state_ = State::stopped;
    std::optional<uint32_t> lastInputDevice_;

    mutable std::mutex mutex_; // samples, energies, callback
    std::vector<float> samples_;
    std::vector<AudioEnergy::Record> energy_;
    BufferCallback callback_;
    std::atomic<int64_t> relativeEnergyWindow_{20};
    std::atomic<bool> inputSuppressed_{false};
    static constexpr int64_t minBufferLength_ = 1600;
};

} // namespace quarlek
