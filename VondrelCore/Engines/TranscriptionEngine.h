#pragma once

#include "VondrelCore/Engines/TranscribedSegment.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vondrel {

// A speech recogniser behind which the recording pipeline transcribes files.
// Every operation blocks and may throw (TranscriptionError, or the engine's
// own errors); implementations serialise access to their model themselves.
class TranscriptionEngine {
public:
    virtual ~TranscriptionEngine() = default;

    // Must complete before transcribe().
    virtual void loadModel(const std::string& modelName) = 0;
    // The whole file, segments in time order. No prompt / no language: none
    // given, the engine's default language.
    virtual std::vector<TranscribedSegment> transcribe(const std::filesystem::path& audioFile,
        const std::optional<std::string>& initialPrompt, const std::optional<std::string>& language)
        = 0;
    virtual void startStreaming(const std::optional<std::string>& initialPrompt) = 0;
    virtual void feed(std::span<const float> samples, double sampleRate) = 0;
    virtual std::vector<TranscribedSegment> endStreaming() = 0;
};

} // namespace vondrel
