#pragma once

#include "VondrelCore/Engines/DiarizationSegment.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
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
    // (done, total) of a long step, from whichever thread runs it.
    using Progress = std::function<void(int64_t done, int64_t total)>;

    virtual ~DiarizationEngine() = default;

    // Makes the engine ready to diarize (its models loaded, fetched when
    // missing), reporting how far it is where it can; a failure is
    // DiarizationError::modelLoadFailed, and the next call tries again. The
    // default is for engines that need nothing first.
    virtual void prepare(const Progress& progress);

    // With both bounds absent the engine uses its own default configuration.
    virtual std::vector<DiarizationSegment> diarize(const std::filesystem::path& audioFile,
        std::optional<int64_t> minSpeakers, std::optional<int64_t> maxSpeakers)
        = 0;
    // The same, reporting how far it is; the default reports nothing.
    virtual std::vector<DiarizationSegment> diarize(const std::filesystem::path& audioFile,
        std::optional<int64_t> minSpeakers, std::optional<int64_t> maxSpeakers, const Progress& progress);

    // A diarization with, per speaker number, the embedding the engine made
    // of that speaker's voice, which tells the speaker again in another
    // recording. A speaker without one is absent.
    struct Voiced {
        std::vector<DiarizationSegment> segments;
        std::map<int64_t, std::vector<float>> voices;
    };
    // The diarization with progress and the voices the engine has; the
    // default has none.
    virtual Voiced diarizeVoices(const std::filesystem::path& audioFile, std::optional<int64_t> minSpeakers,
        std::optional<int64_t> maxSpeakers, const Progress& progress);

    virtual void startStreaming(std::optional<int64_t> minSpeakers, std::optional<int64_t> maxSpeakers);
    virtual std::vector<DiarizationSegment> feed(std::span<const float> samples, double sampleRate);
    virtual std::vector<DiarizationSegment> endStreaming();
};

} // namespace vondrel
