#pragma once

#include "ZerrantAudio/TTS/PocketTTS/PocketTtsMimiKeys.h"

#include "Platform/ML/MultiArray.h"

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace platform {
class CompiledModel;
}

// The Mimi decoder's streaming state and one decoder step (32 latent
// values in, 1920 samples out). Failures are TTSError::processingFailed.
namespace zerrant::PocketTtsSynthesizer {

struct MimiState {
    std::map<std::string, platform::MultiArray> tensors; // by state input name
};

// One float32 tensor per shape, from constants_bin/mimi_init_state/<name>.bin
// when that file holds exactly its values; zeros otherwise.
MimiState loadMimiInitialState(const std::filesystem::path& languageRoot, const std::map<std::string, std::vector<int64_t>>& stateShapes);
std::vector<float> runMimiDecoderStep(std::span<const float> latent, MimiState& state, const platform::CompiledModel& model,
    const std::string& audioOutput, const std::vector<PocketTtsMimiKeys::StateMapping>& stateMapping);
// The first `count` values in logical order; refuses a shorter array, naming `what`.
std::vector<float> floats(const platform::MultiArray& array, size_t count, const std::string& what);

} // namespace zerrant::PocketTtsSynthesizer
