#pragma once

#include "VondrelCore/Diarization/SimpleVAD.h"
#include "VondrelCore/Diarization/SpeechInterval.h"
#include "VondrelCore/Diarization/StereoChannelSplitter.h"
#include "VondrelCore/Engines/DiarizationEngine.h"
#include "VondrelCore/Engines/DiarizationSegment.h"

#include <memory>
#include <optional>
#include <vector>

namespace vondrel {

// Diarizes a two-channel recording whose right channel carries exactly one
// voice: the left channel goes through the wrapped engine, the right
// channel's speech (found by energy) becomes speaker 0.
class ChannelAwareOptimizer {
public:
    ChannelAwareOptimizer(std::shared_ptr<DiarizationEngine> underlying, StereoChannelSplitter splitter, SimpleVAD vad);

    // Segments ordered by start. The channels are split into a work folder of
    // the system's temporary folder, removed again on success and on failure;
    // failures of the split, the engine and the detector pass unchanged.
    std::vector<DiarizationSegment> diarize(const std::filesystem::path& stereoFile,
        std::optional<int64_t> minSpeakers, std::optional<int64_t> maxSpeakers) const;

    // The engine's speakers renumbered 1, 2, … in the order of their numbers,
    // joined with the right channel's speech as speaker 0, stably sorted by
    // start (the engine's segment first on a tie).
    static std::vector<DiarizationSegment> merge(
        std::vector<DiarizationSegment> engineSegments, const std::vector<SpeechInterval>& rightChannelSpeech);

    static constexpr double frameDurationSec = 0.05;

private:
    std::shared_ptr<DiarizationEngine> underlying_;
    StereoChannelSplitter splitter_;
    SimpleVAD vad_;
};

} // namespace vondrel
