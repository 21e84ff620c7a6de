#pragma once

#include <filesystem>

namespace zerrant {

// Where the chunked diarizer's two compiled models lie.
struct ModelPaths {
    std::filesystem::path segmentationPath;
    std::filesystem::path embeddingPath;

    bool operator==(const ModelPaths&) const = default;
};

} // namespace zerrant
