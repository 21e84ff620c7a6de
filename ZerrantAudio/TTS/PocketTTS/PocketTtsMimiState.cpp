/*
 * Builds the Mimi decoder's starting state and advances it one step at a time. The caller owns the
 * MimiState and passes the same one to successive steps, since runMimiDecoderStep reads its
 * tensors as inputs and then replaces them with the model's outputs. A stream therefore depends on
 * its steps running in order, on one state.
 */
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsMimiState.h"

#include "ZerrantAudio/TTS/PocketTTS/PocketTTSError.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/ML/CompiledModel.h"

#include <algorithm>
#include <cstring>

namespace zerrant::PocketTtsSynthesizer {

MimiState loadMimiInitialState(const std::filesystem::path& languageRoot, const std::map<std::string, std::vector<int64_t>>& stateShapes)
{
    const auto folder = languageRoot / "constants_bin" / "mimi_init_state";
    MimiState state;
    for (const auto& [name, shape] : stateShapes) {
        platform::MultiArray array(shape, platform::MultiArrayDataType::float32);
        // One zero dimension makes the whole tensor empty, so there is nothing to copy from disk.
        const bool empty = std::any_of(shape.begin(), shape.end(), [](int64_t d) { return d == 0; });
        const auto file = folder / (name + ".bin");
        if (!empty && std::filesystem::exists(file)) {
            const auto bytes = platform::readFileBytes(file);
            // A float32 takes four bytes: a shape of [1, 8] needs a file of 32 bytes. The test
            // also keeps memcpy within the array.
            if (int64_t(bytes.size()) == 4 * array.count())
                std::memcpy(array.data<float>(), bytes.data(), bytes.size());
        }
        state.tensors[name] = std::move(array);
    }
    return state;
}

std::vector<float> floats(const platform::MultiArray& array, size_t count, const std::string& what)
{
    auto values = array.toVector<float>();
    if (values.size() < count)
        throw PocketTTSError::processingFailed(what + " holds " + std::to_string(values.size()) + " values, " + std::to_string(count)
            + " needed");
    // Values beyond count are dropped, so callers get exactly count.
    values.resize(count);
    return values;
}

std::vector<float> runMimiDecoderStep(std::span<const float> latent, MimiState& state, const platform::CompiledModel& model,
    const std::string& audioOutput, const std::vector<PocketTtsMimiKeys::StateMapping>& stateMapping)
{
    // Checked first because span::first(32) is undefined on a shorter span. A longer latent is
    // accepted and cut to its first 32 values.
    if (latent.size() < 32)
        throw PocketTTSError::processingFailed("Mimi latent holds " + std::to_string(latent.size()) + " values, 32 needed");
    platform::DictionaryFeatureProvider inputs;
    inputs.set("latent", platform::MultiArray::fromValues({1, 32}, latent.first(32)));
    for (const auto& pair : stateMapping) {
        const auto tensor = state.tensors.find(pair.input);
        if (tensor == state.tensors.end())
            throw PocketTTSError::processingFailed("Mimi state missing tensor '" + pair.input + "'");
        inputs.set(pair.input, tensor->second);
    }
    const auto output = model.prediction(inputs);
    const auto* audio = output.find(audioOutput);
    if (!audio || !audio->multiArrayPointer())
        throw PocketTTSError::processingFailed("Missing Mimi audio output");
    // The audio is taken before any tensor is replaced, so a missing or short audio output throws
    // with the state unchanged.
    auto samples = floats(*audio->multiArrayPointer(), 1920, "Mimi audio output");
    for (const auto& pair : stateMapping) {
        const auto* next = output.find(pair.output);
        if (!next || !next->multiArrayPointer())
            throw PocketTTSError::processingFailed("Missing Mimi state output: " + pair.output + " (for " + pair.input + ")");
        state.tensors[pair.input] = *next->multiArrayPointer();
    }
    return samples;
}

} // namespace zerrant::PocketTtsSynthesizer
