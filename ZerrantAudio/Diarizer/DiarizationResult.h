#pragma once

#include "ZerrantAudio/Diarizer/PipelineTimings.h"
#include "ZerrantAudio/Diarizer/TimedSpeakerSegment.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zerrant {

// A diarizer's whole answer for one run.
struct DiarizationResult {
    std::vector<TimedSpeakerSegment> segments;
    // Per speakerId, one embedding (the offline diarizer's is the mean of its segments').
    std::optional<std::map<std::string, std::vector<float>>> speakerDatabase;
    std::optional<PipelineTimings> timings;

    bool operator==(const DiarizationResult&) const = default;
};

} // namespace zerrant
