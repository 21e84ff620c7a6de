/*
 * Gets a Sortformer model, either downloaded by variant or compiled from a local path, and runs
 * single predictions on it. Both load paths end in the same constructor, which allocates the input
 * arrays once for the sizes in the configuration. runMainModel then overwrites those arrays on
 * each call, asks the model for a prediction and copies the three results it needs out of the
 * outputs. Since the arrays are shared between calls, two predictions on the same value must not
 * overlap.
 */
#include "ZerrantAudio/Diarizer/Streaming/SortformerModels.h"

#include "ZerrantAudio/Diarizer/Streaming/SortformerError.h"
#include "ZerrantAudio/Downloads/DownloadUtils.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/ML/MLModelConfigurationUtils.h"

#include "Platform/Concurrency/ElapsedSeconds.h"
#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/Values/NumberText.h"

#include <chrono>

namespace fs = std::filesystem;

namespace zerrant {

using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

const AppLogger& sortformerModelsLogger()
{
    // A function-local static is built on the first call, and the language makes that thread-safe,
    // so loads on several threads can share it.
    static const AppLogger shared(librarySubsystem, "SortformerModels");
    return shared;
}

// The first of the names whose output is an array of the given type.
const MultiArray* output(const platform::DictionaryFeatureProvider& outputs,
    std::initializer_list<const char*> names, MultiArrayDataType type)
{
    for (const char* name : names) {
        const auto* value = outputs.find(name);
        const auto* array = value ? value->multiArrayPointer() : nullptr;
        // An output with a fitting name but another element type is passed over and the next name
        // is tried. The order of the names is therefore an order of preference.
        if (array && array->dataType() == type)
            return array;
    }
    return nullptr;
}

} // namespace

// The arrays have the full size the configuration allows, with a leading batch dimension of 1. How
// many frames in them are real is told to the model through the three one-element length arrays.
SortformerModels::SortformerModels(const SortformerConfig& config, platform::CompiledModel model, double duration)
    : mainModel(std::move(model))
    , compilationDuration(duration)
    , memoryOptimizer(std::make_shared<ANEMemoryOptimizer>())
{
    const auto f32 = MultiArrayDataType::float32;
    const auto i32 = MultiArrayDataType::int32;
    chunkArray = memoryOptimizer->createAlignedArray({1, config.chunkMelFrames(), config.melFeatures}, f32);
    fifoArray = memoryOptimizer->createAlignedArray({1, config.fifoLen, config.preEncoderDims}, f32);
    spkcacheArray = memoryOptimizer->createAlignedArray({1, config.spkcacheLen, config.preEncoderDims}, f32);
    chunkLengthArray = memoryOptimizer->createAlignedArray({1}, i32);
    fifoLengthArray = memoryOptimizer->createAlignedArray({1}, i32);
    spkcacheLengthArray = memoryOptimizer->createAlignedArray({1}, i32);
}

SortformerModels SortformerModels::load(const SortformerConfig& config, const std::optional<fs::path>& cacheDirectory,
    platform::ComputeUnits computeUnits, const DownloadUtils::ProgressHandler& progressHandler)
{
    sortformerModelsLogger().info("Loading Sortformer models from HuggingFace...");
    const auto start = std::chrono::steady_clock::now();
    // value_or evaluates its argument first, so the default folder is looked up even when a cache
    // directory was given.
    const fs::path directory = cacheDirectory.value_or(MLModelConfigurationUtils::defaultModelsDirectory());
    if (!config.modelVariant)
        throw SortformerError::modelLoadFailed("Unsupported Sortformer configuration");
    const std::string bundle = ModelNames::Sortformer::fileName(*config.modelVariant);
    sortformerModelsLogger().info("Downloading Sortformer models from HuggingFace from bundle: " + bundle + "...");

    // One retry after an integrity failure, with the cache folder removed;
    // other failures keep the cache and are passed on.
    auto models = DownloadUtils::loadModelsWithAutoRecovery(Repo::sortformer, {bundle}, directory, computeUnits,
        bundle, progressHandler);
    const auto found = models.find(bundle);
    if (found == models.end())
        throw SortformerError::modelLoadFailed("Failed to load Sortformer models from HuggingFace");
    // Covers the download as well as the load, so compilationDuration is much larger on a first
    // run than with a filled cache.
    const double elapsed = platform::secondsSince(start);
    sortformerModelsLogger().info("Sortformer models loaded from HuggingFace in " + platform::fixedText(elapsed, 2) + "s");
    return SortformerModels(config, found->second, elapsed);
}

SortformerModels SortformerModels::load(const SortformerConfig& config, const fs::path& mainModelPath)
{
    sortformerModelsLogger().info("Loading Sortformer models from local paths (combined pipeline mode)");
    const auto start = std::chrono::steady_clock::now();
    sortformerModelsLogger().info("Compiling main model...");
    auto model = MLModelConfigurationUtils::compileAndLoad(
        mainModelPath, MLModelConfigurationUtils::defaultConfiguration(platform::ComputeUnits::all));
    sortformerModelsLogger().info("Loaded main Sortformer model");
    const double elapsed = platform::secondsSince(start);
    sortformerModelsLogger().info("Models loaded in " + platform::fixedText(elapsed, 2) + "s");
    return SortformerModels(config, std::move(model), elapsed);
}

SortformerModels::MainModelOutput SortformerModels::runMainModel(std::span<const float> chunk, int64_t chunkLength,
    std::span<const float> spkcache, int64_t spkcacheLength, std::span<const float> fifo, int64_t fifoLength)
{
    // The three buffers are refilled on every call, because they still hold the previous call's
    // input.
    ANEMemoryOptimizer::copy(chunk, chunkArray, 0, true);
    ANEMemoryOptimizer::copy(fifo, fifoArray, 0, true);
    ANEMemoryOptimizer::copy(spkcache, spkcacheArray, 0, true);
    // The length arrays are int32 while setValue takes a double. The inner cast fixes the value to
    // the int32 range, and a double holds every int32 exactly.
    chunkLengthArray.setValue(0, static_cast<double>(static_cast<int32_t>(chunkLength)));
    fifoLengthArray.setValue(0, static_cast<double>(static_cast<int32_t>(fifoLength)));
    spkcacheLengthArray.setValue(0, static_cast<double>(static_cast<int32_t>(spkcacheLength)));

    const platform::DictionaryFeatureProvider inputs{{"chunk", chunkArray}, {"chunk_lengths", chunkLengthArray},
        {"spkcache", spkcacheArray}, {"spkcache_lengths", spkcacheLengthArray}, {"fifo", fifoArray},
        {"fifo_lengths", fifoLengthArray}};
    const auto outputs = mainModel.prediction(inputs);

    const auto* predictions = output(outputs, {"speaker_preds_out", "speaker_preds"}, MultiArrayDataType::float32);
    if (!predictions)
        throw SortformerError::inferenceFailed("Missing speaker_preds or speaker_preds_out");
    // Asks for one name at a time, unlike the other outputs, because an array of the right type
    // may still be empty. Such an array is set back to null so that the second name gets its turn,
    // and value(0) below can rely on at least one element.
    const MultiArray* length = nullptr;
    for (const char* name : {"chunk_pre_encoder_lengths_out", "chunk_pre_encoder_lengths"}) {
        length = output(outputs, {name}, MultiArrayDataType::int32);
        if (length && length->count() > 0)
            break;
        length = nullptr;
    }
    if (!length)
        throw SortformerError::inferenceFailed("Missing chunk_pre_encoder_lengths or chunk_pre_encoder_lengths_out");
    // A float16 embedding output is widened.
    const auto* embeddings = output(outputs, {"chunk_pre_encoder_embs_out", "chunk_pre_encoder_embs"}, MultiArrayDataType::float32);
    // The float16 fallback is tried for the "_out" name only; float32 is preferred under either
    // name.
    if (!embeddings)
        embeddings = output(outputs, {"chunk_pre_encoder_embs_out"}, MultiArrayDataType::float16);
    if (!embeddings)
        throw SortformerError::inferenceFailed("Missing chunk_pre_encoder_embs_out");

    // The pointers refer to arrays held by outputs, so the values are copied into vectors here,
    // before outputs goes out of scope.
    return MainModelOutput{predictions->toVector<float>(), embeddings->toVector<float>(),
        static_cast<int64_t>(length->value(0))};
}

} // namespace zerrant
