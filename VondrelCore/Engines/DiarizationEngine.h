#pragma once

#include "VondrelCore/Engines/DiarizationSegment.h"

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace vondrel {

// A speaker diarizer behind which the recording pipeline splits a file into
// speakers. Every operation blocks and may throw. The streaming operations
// have defaults: starting fails with DiarizationError::streamingNotSupported,
// feeding and ending give nothing.
class DiarizationEngine {
public:
    virtual ~DiarizationEngine() = default;

    // With both bounds absent the engine uses its own default configuration.
    virtual std::vector<DiarizationSegment> diarize(const std::filesystem::path& audioFile,
        std::optional<int64_t> minSpeakers, std::optional<int64_t> maxSpeakers)
        = 0;

    virtual void startStreaming(std::optional<int64_t> minSpeakers, std::optional<int64_t> maxSpeakers);
    virtual std::vector<DiarizationSegment> feed(std::span<const float> samples, double sampleRate);
    virtual std::vector<DiarizationSegment> endStreaming();
};

} // namespace vondrel
