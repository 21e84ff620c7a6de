#pragma once

#include "ZerrantAudio/TTS/Magpie/MagpieLocalTransformerWeights.h"
#include "ZerrantAudio/TTS/Magpie/MagpieModelConfig.h"

#include <filesystem>
#include <string>
#include <vector>

namespace zerrant {
class AppLogger;
}

// Reads the "local_transformer" folder of a constants folder.
namespace zerrant::MagpieLocalTransformerLoader {

const AppLogger& logger();

// Throws MagpieError (modelFileNotFound, invalidNpyFile) or the platform's
// file error. A negative numCodebooks reads no per-codebook file.
MagpieLocalTransformerWeights load(const std::filesystem::path& directory, const MagpieModelConfig& config);
// One array that may have either of two shapes.
std::vector<float> loadArray(const std::string& name, const std::filesystem::path& folder,
    const std::vector<int64_t>& expected, const std::vector<int64_t>& orExpected);

} // namespace zerrant::MagpieLocalTransformerLoader
