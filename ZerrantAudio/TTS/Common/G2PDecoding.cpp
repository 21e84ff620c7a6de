/*
 * Holds the steps a grapheme-to-phoneme decoder needs around its models: finding the folder,
 * loading on the CPU, running a prediction and choosing the next id. predictedNextId runs the
 * decoder and passes its logits to bestLastId, which scans a single row. Model failures come back
 * as empty optionals so that the caller can throw its own error, while other exceptions pass
 * through.
 */
#include "ZerrantAudio/TTS/Common/G2PDecoding.h"

#include "ZerrantAudio/TTS/Common/TtsCacheDirectory.h"

#include "ZerrantAudio/Shared/LogitsArgMax.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/MultiArrayError.h"

#include <cstdlib>
#include <limits>
#include <vector>

namespace zerrant::G2PDecoding {

bool inContinuousIntegration() { return std::getenv("CI") != nullptr; }

std::filesystem::path kokoroFolder() { return TtsCacheDirectory::baseDirectory() / "Models" / "kokoro"; }

platform::CompiledModel loadOnCpu(const std::filesystem::path& folder)
{
    platform::ModelConfiguration configuration;
    configuration.computeUnits = platform::ComputeUnits::cpuOnly;
    return platform::CompiledModel::load(folder, configuration);
}

std::optional<int32_t> bestLastId(const platform::MultiArray& logits, int64_t n)
{
    const auto& shape = logits.shape();
    if (shape.empty() || n < 1)
        return std::nullopt;
    const int64_t vocabulary = shape.back();
    // Answered before the division below, which a vocabulary of 0 would break.
    if (vocabulary == 0)
        return 0;
    // The count divided by the vocabulary is the number of rows: shape [1, 3, 50] holds 150 / 50 =
    // 3, so n = 4 gives nothing, while n = 3 reads from element 100. The upper limit keeps every
    // index within the int32_t result.
    if (vocabulary > std::numeric_limits<int32_t>::max() || logits.count() / vocabulary < n)
        return std::nullopt;
    // Only the last row is copied out, through its own stride.
    const int64_t first = logits.storageOffset((n - 1) * vocabulary);
    const auto row = logits.view(first, {vocabulary}, std::vector<int64_t>{logits.strides().back()}).toVector<float>();
    return static_cast<int32_t>(firstArgMax(row, ArgMaxNaN::lowest));
}

bool loadedForWord(const std::function<void()>& load, const AppLogger& logger, std::string_view warning, std::string_view word)
{
    try {
        load();
        return true;
    } catch (const platform::CancellationError&) {
        // Cancellation is passed on even while CI is set; otherwise the catch-all below would turn
        // it into a warning and false.
        throw;
    } catch (...) {
        // The bare throw keeps the type of the original exception for the caller.
        if (!inContinuousIntegration())
            throw;
        logger.warning(std::string(warning) + std::string(word));
        return false;
    }
}

std::optional<platform::MultiArray> predictedArray(const platform::CompiledModel& model,
    const platform::FeatureProvider& inputs, const std::string& name)
{
    try {
        return model.prediction(inputs).multiArray(name);
    } catch (const platform::ModelError&) {
        return std::nullopt;
    }
}

// The logits are read inside the try as well, so an array that cannot be viewed or converted
// counts as a failed step, just like a failed prediction.
std::optional<int32_t> predictedNextId(const platform::CompiledModel& decoder, const platform::FeatureProvider& inputs, int64_t n)
{
    try {
        const auto logits = decoder.prediction(inputs).multiArray("logits");
        return logits ? bestLastId(*logits, n) : std::nullopt;
    } catch (const platform::ModelError&) {
        return std::nullopt;
    } catch (const platform::MultiArrayError&) {
        return std::nullopt;
    }
}

} // namespace zerrant::G2PDecoding
