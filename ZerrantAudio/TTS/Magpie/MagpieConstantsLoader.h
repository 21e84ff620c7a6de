#pragma once

#include "ZerrantAudio/TTS/Magpie/MagpieConstantsBundle.h"

#include <filesystem>

namespace zerrant {
class AppLogger;
}

// Reads a repository's "constants" folder. Keeps no state but its logger.
namespace zerrant::MagpieConstantsLoader {

const AppLogger& logger();

// Throws MagpieError (modelFileNotFound, invalidNpyFile, invalidConstants)
// or the platform's file error; never a partial bundle.
MagpieConstantsBundle load(const std::filesystem::path& directory);
// Built-in defaults with a warning when constants.json is absent; throws
// MagpieError::invalidConstants when it cannot be read or is no object.
MagpieModelConfig loadConfig(const std::filesystem::path& directory);
// "eos_token_id", else "text_eos_id", else 0; never fails.
int32_t loadTextEosId(const std::filesystem::path& directory);

// Reads one .npy file of the folder and checks its shape; throws
// modelFileNotFound(displayName) when the file is absent.
std::vector<float> loadShapedArray(const std::filesystem::path& file, const std::string& displayName,
    const std::vector<int64_t>& shape);

} // namespace zerrant::MagpieConstantsLoader
