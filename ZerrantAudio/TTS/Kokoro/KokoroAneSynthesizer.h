#pragma once

#include "ZerrantAudio/TTS/Kokoro/KokoroAneStage.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneSynthesisResult.h"

#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class CompiledModel;
class DictionaryFeatureProvider;
} // namespace platform

namespace zerrant {

class KokoroAneModelStore;

// One token sequence to 24 kHz audio through the seven stages of a loaded
// store. No state; several calls may run against one store at once.
namespace KokoroAneSynthesizer {

// The noise stage's own random draws: when its model takes this float32
// input, it gets uniform values in (0, 1) of shape [1, F, D], F the number
// of F0 values and D the last dimension the model declares for it.
inline constexpr const char* randomInputName = "random_uniform";

// Styles of 128 values each (checked: std::invalid_argument). `seed` fixes
// the noise stage's draws; without one they are seeded from the system.
// Throws KokoroAneError (modelNotLoaded, predictionFailed,
// unexpectedOutputShape, acousticFramesExceedCap) and the runtime's errors.
KokoroAneSynthesisResult synthesize(std::span<const int32_t> tokenIds, std::span<const float> styleS,
    std::span<const float> styleTimbre, float speed, const KokoroAneModelStore& store,
    std::optional<uint64_t> seed = std::nullopt);

// Durations rounded half away from zero, at least 1 frame each, and their
// total. A value that is not finite or whose total passes the cap throws
// acousticFramesExceedCap (have: the total so far with that value, or the
// cap + 1 for a value that cannot be counted in 32 bits).
std::pair<std::vector<int32_t>, int64_t> wholeFrames(std::span<const float> durations);

// One prediction, its milliseconds written to `timing`. A prediction error
// becomes predictionFailed(<stage>, error).
platform::DictionaryFeatureProvider runStage(KokoroAneStage stage, const platform::CompiledModel& model,
    const platform::DictionaryFeatureProvider& inputs, double& timing);
// The named output, or unexpectedOutputShape(stage, "MLMultiArray for '<name>'", "nil").
platform::MultiArray outputArray(const std::string& name, const platform::DictionaryFeatureProvider& outputs,
    KokoroAneStage stage);

// New dense arrays; the value count must equal the shape's product
// (std::invalid_argument).
platform::MultiArray makeInt32Array(std::vector<int64_t> shape, std::span<const int32_t> values);
platform::MultiArray makeFloat16Array(std::vector<int64_t> shape, std::span<const float> values);
platform::MultiArray makeFloat32Array(std::vector<int64_t> shape, std::span<const float> values);
// Any array, read through its strides, as a new dense array of that type
// and shape (same element count).
platform::MultiArray toFloat16(const platform::MultiArray& array, std::vector<int64_t> shape);
platform::MultiArray toFloat32(const platform::MultiArray& array, std::vector<int64_t> shape);
std::vector<float> floatValues(const platform::MultiArray& array);

} // namespace KokoroAneSynthesizer

} // namespace zerrant
