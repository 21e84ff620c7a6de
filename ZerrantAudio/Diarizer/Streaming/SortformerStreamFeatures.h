#pragma once

#include "ZerrantAudio/Audio/AudioMelSpectrogram.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zerrant {

// The Sortformer diarizer's streamed log-mel frames (128 bands, 10 ms hop,
// 25 ms window at 16 kHz). Mel frame t of a stream is centred on sample
// 160 × t and computed once, from the stream's real samples only (zeros
// before its start), so streamed frames equal those of the whole recording.
// Frames are handed out frame-major from a buffer the caller trims.
class SortformerStreamFeatures {
public:
    static constexpr int64_t melFeatures = 128;
    static constexpr int64_t hop = 160;
    static constexpr int64_t window = 400;

    // The extractor with the diarizer's fixed settings.
    static std::unique_ptr<AudioMelSpectrogram> makeMelSpectrogram();

    SortformerStreamFeatures();

    void appendAudio(std::span<const float> samples);
    // Extends the buffer to `frames` mel frames from its first one once the
    // stream holds (frames − 1) × hop + window samples past the buffer's
    // start; computes every frame the audio then allows.
    void extract(int64_t frames);
    int64_t frameCount() const { return static_cast<int64_t>(features_.size()) / melFeatures; }
    const std::vector<float>& features() const { return features_; }
    // Forgets the first `count` buffered frames.
    void dropFrames(int64_t count);
    // A new stream; buffers keep their capacity.
    void reset();
    // Samples received since the stream started.
    int64_t streamSampleCount() const { return totalSamples_; }
    // Samples kept for frames not yet computed.
    int64_t bufferedSampleCount() const { return static_cast<int64_t>(audio_.size()); }

private:
    std::unique_ptr<AudioMelSpectrogram> mel_;
    std::vector<float> audio_; // from absolute sample audioStart_
    int64_t audioStart_ = 0;
    float lastAudioSample_ = 0; // the sample before audio_[0]
    int64_t totalSamples_ = 0;
    std::vector<float> features_; // from absolute mel frame featureStart_
    int64_t featureStart_ = 0;
    int64_t nextFrame_ = 0;
};

} // namespace zerrant
