#pragma once

#include "VondrelCore/Engines/TranscriptionEngine.h"
#include "VondrelCore/Engines/TranscriptionError.h"

#include <string>

namespace vondrel {

// The application's adapter over the Whisper recogniser. This build knows no
// recogniser yet: loading a model fails, so nothing claims a transcription
// model is ready. The recogniser's own subsystem fills this in.
class QuarlekEngine : public TranscriptionEngine {
public:
    // Makes the named Whisper model ready (fetching it when not cached);
    // blocking, throws on failure.
    void loadModel(const std::string& modelName) override
    {
        throw TranscriptionError::modelLoadFailed("The Whisper recogniser is not available in this build yet (model " + modelName + ").");
    }
    std::vector<TranscribedSegment> transcribe(const std::filesystem::path&, const std::optional<std::string>&,
        const std::optional<std::string>&) override
    {
        throw TranscriptionError::modelNotLoaded();
    }
    void startStreaming(const std::optional<std::string>&) override { throw TranscriptionError::modelNotLoaded(); }
    void feed(std::span<const float>, double) override { throw TranscriptionError::modelNotLoaded(); }
    std::vector<TranscribedSegment> endStreaming() override { throw TranscriptionError::modelNotLoaded(); }
};

} // namespace vondrel
