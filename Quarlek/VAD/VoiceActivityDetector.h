#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quarlek {

// A range of sample or frame indexes with an exclusive end.
struct IndexRange {
    int64_t startIndex = 0;
    int64_t endIndex = 0;
    bool operator==(const IndexRange&) const = default;
};

// A frame-based voice activity detector: frame i covers samples
// i × frameLengthSamples up to (i + 1) × frameLengthSamples, and its
// measurement may take in frameOverlapSamples more. Concrete detectors decide
// per frame; this class turns the decisions into ranges. Immutable, so it can
// be shared between threads.
class VoiceActivityDetector {
public:
    // Throws std::invalid_argument unless frameLengthSamples > 0,
    // frameOverlapSamples >= 0 and sampleRate > 0.
    VoiceActivityDetector(int64_t sampleRate, int64_t frameLengthSamples, int64_t frameOverlapSamples);
    virtual ~VoiceActivityDetector() = default;

    int64_t sampleRate() const { return sampleRate_; }
    int64_t frameLengthSamples() const { return frameLengthSamples_; }
    int64_t frameOverlapSamples() const { return frameOverlapSamples_; }

    // One flag per frame (a partial last frame counts), true for speech.
    virtual std::vector<bool> voiceActivity(const std::vector<float>& samples) const = 0;

    // The sample ranges of runs of active frames; overlap samples are not part of them.
    std::vector<IndexRange> calculateActiveChunks(const std::vector<float>& samples) const;
    int64_t voiceActivityIndexToAudioSampleIndex(int64_t frameIndex) const;
    float voiceActivityIndexToSeconds(int64_t frameIndex) const;
    // The frame range of the longest run of inactive frames, the first of
    // equally long ones; nothing when every frame is active.
    static std::optional<IndexRange> findLongestSilence(const std::vector<bool>& activity);

private:
    int64_t sampleRate_;
    int64_t frameLengthSamples_;
    int64_t frameOverlapSamples_;
};

} // namespace quarlek
