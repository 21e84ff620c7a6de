#pragma once

#include "ZerrantAudio/Audio/AudioConverter.h"
#include "ZerrantAudio/Audio/AudioMelSpectrogram.h"
#include "ZerrantAudio/Audio/StreamingAudioConverter.h"
#include "ZerrantAudio/Diarizer/Streaming/LSEENDInput.h"
#include "ZerrantAudio/Diarizer/Streaming/LSEENDMetadata.h"
#include "ZerrantAudio/Diarizer/Streaming/LSEENDState.h"
#include "ZerrantAudio/Diarizer/Streaming/StreamingChunkQueue.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace zerrant {

// Turns a stream of audio into successive LS-EEND inputs: audio at the
// model's rate is cut into whole chunks, turned into base-10 log-mel frames,
// normalised by the running mean of all frames so far, and handed out as
// overlapping mel windows together with the valid-frame mask and the count
// of warm-up frames. The whole state, caches included, can be saved and put
// back. Every operation is guarded by one lock.
class LSEENDFeatureProvider {
public:
    // Everything needed to resume a stream; move-only like its caches.
    struct Snapshot {
        LSEENDState state;
        StreamingChunkQueue melQueue;
        StreamingChunkQueue audioQueue;
        std::vector<float> cmnMean;
        int64_t cmnCount = 0;
        int64_t decoderMaskEnd = 0;
    };

    // Fresh, or resuming a snapshot. Throws LSEENDError for metadata out of
    // its limits, or the allocator's error.
    explicit LSEENDFeatureProvider(const LSEENDMetadata& metadata, std::optional<Snapshot> snapshot = std::nullopt);

    // Complete mel windows buffered.
    int64_t availableChunkCount() const;

    // Samples at the given rate (the model's when none); pieces at another
    // rate are resampled as one continuing signal. With processImmediately
    // the audio is turned into mel frames at once. Throws AudioConverterError
    // (nothing appended).
    void addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate = std::nullopt,
        bool processImmediately = true);
    // A whole file, converted to the model's rate before the lock is taken;
    // returns the samples added.
    int64_t addAudio(const std::filesystem::path& file);
    // Ends the stream: the resampler's held-back tail, then enough zeros for
    // the last frames to come out as whole chunks.
    void flush(bool processImmediately = true);

    // The input for the next model call (always the same object), or null
    // when no complete mel window is buffered. Throws invalidInputSize.
    LSEENDInput* nextInput();

    // A deep copy (caches included) of the resumable state.
    Snapshot snapshot() const;
    // Puts the queues, normalisation and mask position back; the caches too
    // unless keepingCurrentState.
    void restore(Snapshot snapshot, bool keepingCurrentState = false);
    // Back to the start of a stream with the same objects.
    void reset();

    static constexpr float log10Scale = 0.4342945f;

private:
    void pumpFeatures();
    void appendAudio(std::span<const float> samples);

    AudioMelSpectrogram melSpectrogram_;
    AudioConverter converter_;
    StreamingAudioConverter streamConverter_;
    LSEENDInput input_;
    StreamingChunkQueue melQueue_;
    StreamingChunkQueue audioQueue_;
    std::vector<float> cmnMean_;
    int64_t cmnCount_ = 0;
    int64_t decoderMaskEnd_ = 0;
    mutable std::mutex lock_;
    std::vector<float> decoderMask_; // convDelay zeros, then chunkSize ones
    int64_t flushSampleCount_;
    int64_t chunkFrames_;
    int64_t nMels_;
};

} // namespace zerrant
