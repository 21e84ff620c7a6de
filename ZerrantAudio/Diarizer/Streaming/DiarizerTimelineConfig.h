#pragma once

#include "ZerrantAudio/Diarizer/Streaming/DiarizerActivityType.h"

#include <cstdint>
#include <optional>

namespace zerrant {

// How a timeline turns per-frame speaker probabilities into segments.
struct DiarizerTimelineConfig {
    int64_t numSpeakers = 4;
    float frameDurationSeconds = 0.08f;
    // A silent slot starts speaking above onsetThreshold and goes on while at
    // or above offsetThreshold.
    float onsetThreshold = 0.5f;
    float offsetThreshold = 0.5f;
    int64_t onsetPadFrames = 0;
    int64_t offsetPadFrames = 0;
    // Shorter runs (pads not counted) are dropped.
    int64_t minFramesOn = 0;
    // Gaps of at most this many frames between padded runs are joined.
    int64_t minFramesOff = 0;
    // Finalized frames kept: none = all, 0 = none, n = the last n.
    std::optional<int64_t> maxStoredFrames;
    DiarizerActivityType activityType = DiarizerActivityType::sigmoids;
    bool storeSegments = true;

    static DiarizerTimelineConfig defaultConfig() { return {}; }

    DiarizerTimelineConfig() = default;
    DiarizerTimelineConfig(int64_t numSpeakers, float frameDurationSeconds);
    // Every field given; a missing speaker count is 1, a missing frame
    // duration 0.08 s.
    DiarizerTimelineConfig(std::optional<int64_t> numSpeakers, std::optional<float> frameDurationSeconds,
        float onsetThreshold, float offsetThreshold, int64_t onsetPadFrames, int64_t offsetPadFrames,
        int64_t minFramesOn, int64_t minFramesOff, std::optional<int64_t> maxStoredFrames,
        DiarizerActivityType activityType, bool storeSegments);

    // The same with the four durations in seconds, stored as rounded frames.
    static DiarizerTimelineConfig withDurations(std::optional<int64_t> numSpeakers,
        std::optional<float> frameDurationSeconds, float onsetThreshold, float offsetThreshold,
        float onsetPadSeconds, float offsetPadSeconds, float minDurationOnSeconds, float minDurationOffSeconds,
        std::optional<int64_t> maxStoredFrames, DiarizerActivityType activityType, bool storeSegments);

    float onsetPadSeconds() const { return frameDurationSeconds * static_cast<float>(onsetPadFrames); }
    float offsetPadSeconds() const { return frameDurationSeconds * static_cast<float>(offsetPadFrames); }
    float minDurationOnSeconds() const { return frameDurationSeconds * static_cast<float>(minFramesOn); }
    float minDurationOffSeconds() const { return frameDurationSeconds * static_cast<float>(minFramesOff); }
    void setOnsetPadSeconds(float seconds);
    void setOffsetPadSeconds(float seconds);
    void setMinDurationOnSeconds(float seconds);
    void setMinDurationOffSeconds(float seconds);

    bool operator==(const DiarizerTimelineConfig&) const = default;
};

} // namespace zerrant
