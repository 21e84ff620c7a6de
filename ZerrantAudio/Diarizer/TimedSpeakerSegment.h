#pragma once

#include "Platform/Values/Uuid.h"

#include <string>
#include <vector>

namespace zerrant {

// One speaker turn of a diarizer's answer. Each segment made gets a fresh id,
// so two built from the same values differ.
struct TimedSpeakerSegment {
    platform::Uuid id;
    std::string speakerId; // the offline diarizer's labels are "S1", "S2", ...
    std::vector<float> embedding;
    float startTimeSeconds = 0.0F;
    float endTimeSeconds = 0.0F;
    float qualityScore = 0.0F;

    TimedSpeakerSegment(std::string speakerId, std::vector<float> embedding, float startTimeSeconds, float endTimeSeconds,
        float qualityScore)
        : id(platform::Uuid::random())
        , speakerId(std::move(speakerId))
        , embedding(std::move(embedding))
        , startTimeSeconds(startTimeSeconds)
        , endTimeSeconds(endTimeSeconds)
        , qualityScore(qualityScore)
    {
    }

    bool operator==(const TimedSpeakerSegment&) const = default;
};

} // namespace zerrant
