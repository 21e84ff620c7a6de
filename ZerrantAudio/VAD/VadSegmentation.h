#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace zerrant {

// How chunk probabilities become speech segments. validate() throws
// std::invalid_argument for a value outside its range (negative durations, a
// maximum that is not positive, thresholds outside 0 … 1, NaN, durations
// that are infinite or overflow in samples; the maximum may be infinite).
struct VadSegmentationConfig {
    double minSpeechDuration = 0.15;
    double minSilenceDuration = 0.75;
    double maxSpeechDuration = 14.0;
    double speechPadding = 0.1;
    float silenceThresholdForSplit = 0.3f;
    std::optional<float> negativeThreshold;
    float negativeThresholdOffset = 0.15f;
    double minSilenceAtMaxSpeech = 0.098;
    bool useMaxPossibleSilenceAtMaxSpeech = true;

    void validate() const;
    // The silence threshold for a speech threshold.
    float effectiveNegativeThreshold(float speechThreshold) const;
    // (speech threshold, silence threshold) for the manager's default threshold.
    std::pair<float, float> thresholds(float defaultThreshold) const;
};

struct VadSegment {
    double startTime = 0;
    double endTime = 0;
    double duration() const { return endTime - startTime; }
    int64_t startSample(int64_t sampleRate = 16000) const { return static_cast<int64_t>(startTime * static_cast<double>(sampleRate)); }
    int64_t endSample(int64_t sampleRate = 16000) const { return static_cast<int64_t>(endTime * static_cast<double>(sampleRate)); }
    int64_t sampleCount(int64_t sampleRate = 16000) const { return endSample(sampleRate) - startSample(sampleRate); }
    bool operator==(const VadSegment&) const = default;
};

struct SampleSpan {
    int64_t start = 0;
    int64_t end = 0; // exclusive
    bool operator==(const SampleSpan&) const = default;
};

// Hysteresis over chunks of 4096 samples: a segment opens at a chunk at or
// above the speech threshold and closes after enough silence below the
// silence threshold; short segments are dropped, long ones split at the best
// silence inside them, and each is padded on both sides.
std::vector<SampleSpan> speechRanges(std::span<const float> probabilities, int64_t totalSamples,
    const VadSegmentationConfig& config, float threshold);

} // namespace zerrant
