/*
 * Builds timeline configs and converts durations in seconds to the frame counts that are stored.
 * The frame duration is the basis of each conversion, so it has to be set before any of the
 * setters runs.
 */
#include "ZerrantAudio/Diarizer/Streaming/DiarizerTimelineConfig.h"

#include "ZerrantAudio/Diarizer/Streaming/DiarizerFrames.h"

namespace zerrant {

// The fields not listed here keep the defaults from their declarations.
DiarizerTimelineConfig::DiarizerTimelineConfig(int64_t numSpeakers, float frameDurationSeconds)
    : numSpeakers(numSpeakers)
    , frameDurationSeconds(frameDurationSeconds)
{
}

// The fallback of 1 speaker applies only to an empty optional; a default-constructed config has 4.
DiarizerTimelineConfig::DiarizerTimelineConfig(std::optional<int64_t> numSpeakers,
    std::optional<float> frameDurationSeconds, float onsetThreshold, float offsetThreshold, int64_t onsetPadFrames,
    int64_t offsetPadFrames, int64_t minFramesOn, int64_t minFramesOff, std::optional<int64_t> maxStoredFrames,
    DiarizerActivityType activityType, bool storeSegments)
    : numSpeakers(numSpeakers.value_or(1))
    , frameDurationSeconds(frameDurationSeconds.value_or(0.08f))
    , onsetThreshold(onsetThreshold)
    , offsetThreshold(offsetThreshold)
    , onsetPadFrames(onsetPadFrames)
    , offsetPadFrames(offsetPadFrames)
    , minFramesOn(minFramesOn)
    , minFramesOff(minFramesOff)
    , maxStoredFrames(maxStoredFrames)
    , activityType(activityType)
    , storeSegments(storeSegments)
{
}

DiarizerTimelineConfig DiarizerTimelineConfig::withDurations(std::optional<int64_t> numSpeakers,
    std::optional<float> frameDurationSeconds, float onsetThreshold, float offsetThreshold, float onsetPadSeconds,
    float offsetPadSeconds, float minDurationOnSeconds, float minDurationOffSeconds,
    std::optional<int64_t> maxStoredFrames, DiarizerActivityType activityType, bool storeSegments)
{
    // The four frame counts start as zeros and are filled in by the setters, which need the frame
    // duration already resolved, including its fallback.
    DiarizerTimelineConfig config(numSpeakers, frameDurationSeconds, onsetThreshold, offsetThreshold, 0, 0, 0, 0,
        maxStoredFrames, activityType, storeSegments);
    config.setOnsetPadSeconds(onsetPadSeconds);
    config.setOffsetPadSeconds(offsetPadSeconds);
    config.setMinDurationOnSeconds(minDurationOnSeconds);
    config.setMinDurationOffSeconds(minDurationOffSeconds);
    return config;
}

// Only the frame count is kept, so the getter may return a rounded value: at 0.08 s per frame,
// 0.25 s is 3.125 frames, stored as 3 and read back as 0.24 s. Changing frameDurationSeconds later
// leaves the count as it is and so changes the duration it stands for.
void DiarizerTimelineConfig::setOnsetPadSeconds(float seconds)
{
    onsetPadFrames = framesForSeconds(seconds, frameDurationSeconds);
}

void DiarizerTimelineConfig::setOffsetPadSeconds(float seconds)
{
    offsetPadFrames = framesForSeconds(seconds, frameDurationSeconds);
}

void DiarizerTimelineConfig::setMinDurationOnSeconds(float seconds)
{
    minFramesOn = framesForSeconds(seconds, frameDurationSeconds);
}

void DiarizerTimelineConfig::setMinDurationOffSeconds(float seconds)
{
    minFramesOff = framesForSeconds(seconds, frameDurationSeconds);
}

} // namespace zerrant
