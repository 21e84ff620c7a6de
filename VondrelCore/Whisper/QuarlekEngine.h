#pragma once

#include <stdexcept>
#include <string>

namespace vondrel {

// The application's adapter over the Whisper recogniser. This build knows no
// recogniser yet: loading a model fails, so nothing claims a transcription
// model is ready. The recogniser's own subsystem fills this in.
class QuarlekEngine {
public:
    virtual ~QuarlekEngine() = default;

    // Makes the named Whisper model ready (fetching it when not cached);
    // blocking, throws on failure.
    virtual void loadModel(const std::string& modelName)
    {
        throw std::runtime_error("The Whisper recogniser is not available in this build yet (model " + modelName + ").");
    }
};

} // namespace vondrel
