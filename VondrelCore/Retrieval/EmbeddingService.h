#pragma once

#include <string>

namespace vondrel {

// The sentence-embedding service of the retrieval index, made for a Hub
// model id; the model is loaded on first use. This build records the model
// id only: embedding arrives with the retrieval subsystem.
class EmbeddingService {
public:
    explicit EmbeddingService(std::string modelSource)
        : modelSource_(std::move(modelSource))
    {
    }

    const std::string& modelSource() const { return modelSource_; }

private:
    std::string modelSource_;
};

} // namespace vondrel
