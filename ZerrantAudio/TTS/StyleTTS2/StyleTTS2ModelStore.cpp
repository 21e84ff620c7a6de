#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2ModelStore.h"

#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Constants.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Error.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2ResourceDownloader.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/ElapsedSeconds.h"

#include <cstdio>

namespace zerrant {

namespace fs = std::filesystem;
using platform::ComputeUnits;

namespace {

constexpr std::array<std::string_view, StyleTTS2ModelStore::slotCount> storeFolders{
    "text_encoder_fp16.mlmodelc",
    "bert_fp16.mlmodelc",
    "ref_encoder_fp16.mlmodelc",
    "fused_diffusion_sampler_fp16.mlmodelc",
    "duration_predictor_fp16.mlmodelc",
    "fused_f0n_har_source.mlmodelc",
    "decoder_pre_fp16.mlmodelc",
    "decoder_upsample_fp16.mlmodelc",
};

constexpr std::array<ComputeUnits, StyleTTS2ModelStore::slotCount> storeUnits{
    ComputeUnits::cpuOnly,
    ComputeUnits::all,
    ComputeUnits::cpuAndGPU,
    ComputeUnits::all,
    ComputeUnits::cpuOnly,
    ComputeUnits::cpuOnly,
    ComputeUnits::cpuAndNeuralEngine,
    ComputeUnits::cpuOnly,
};

std::string bucketFolder(StyleTTS2ModelStore::Slot slot, int64_t bucket)
{
    const std::string stem = slot == StyleTTS2ModelStore::Slot::bert ? "bert_fp16_t" : "fused_diffusion_sampler_fp16_t";
    return stem + std::to_string(bucket) + ".mlmodelc";
}

} // namespace

std::string_view StyleTTS2ModelStore::folderName(Slot slot) { return storeFolders[static_cast<size_t>(slot)]; }

ComputeUnits StyleTTS2ModelStore::computeUnitsFor(Slot slot, ComputeUnits requested)
{
    return requested == ComputeUnits::cpuOnly ? ComputeUnits::cpuOnly : storeUnits[static_cast<size_t>(slot)];
}

StyleTTS2ModelStore::StyleTTS2ModelStore(std::optional<fs::path> directory, ComputeUnits computeUnits)
    : logger_("StyleTTS2ModelStore")
    , directory_(std::move(directory))
    , computeUnits_(computeUnits)
{
    for (const auto bucket : StyleTTS2Constants::tokenBuckets)
        bucketMutexes_[bucket];
}

platform::CompiledModel StyleTTS2ModelStore::open(const fs::path& folder, std::string_view name, Slot slot) const
{
    const fs::path url = folder / name;
    std::error_code error;
    if (!fs::exists(url, error))
        throw StyleTTS2Error::modelFileNotFound(std::string(name));
    platform::ModelConfiguration configuration;
    configuration.computeUnits = computeUnitsFor(slot, computeUnits_);
    try {
        auto model = platform::CompiledModel::load(url, configuration);
        logger_.info("Loaded " + std::string(name));
        return model;
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& failure) {
        throw StyleTTS2Error::corruptedModel(std::string(name), failure.what());
    }
}

void StyleTTS2ModelStore::load()
{
    std::lock_guard loading(loadMutex_);
    {
        std::lock_guard lock(mutex_);
        if (models_[0])
            return;
    }
    const fs::path repo = StyleTTS2ResourceDownloader::ensureModels(directory_);
    {
        std::lock_guard lock(mutex_);
        repoDirectory_ = repo;
    }
    logger_.info("Loading StyleTTS2 CoreML models from " + repo.string() + "…");
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < slotCount; ++i) {
        auto model = open(repo, storeFolders[i], static_cast<Slot>(i));
        std::lock_guard lock(mutex_);
        models_[i] = std::move(model);
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", platform::secondsSince(start));
    logger_.info(std::string("StyleTTS2 default models loaded in ") + seconds + "s");
}

void StyleTTS2ModelStore::unload()
{
    std::lock_guard lock(mutex_);
    for (auto& model : models_)
        model.reset();
    bucketBertModels_.clear();
    bucketSamplerModels_.clear();
}

platform::CompiledModel StyleTTS2ModelStore::model(Slot slot) const
{
    std::lock_guard lock(mutex_);
    const auto& model = models_[static_cast<size_t>(slot)];
    if (!model)
        throw StyleTTS2Error::notInitialized();
    return *model;
}

int64_t StyleTTS2ModelStore::bucketSize(int64_t tokenCount)
{
    for (const auto bucket : StyleTTS2Constants::tokenBuckets)
        if (bucket >= tokenCount)
            return bucket;
    throw StyleTTS2Error::noBucketAvailable(tokenCount);
}

fs::path StyleTTS2ModelStore::repoDirectoryURL() const
{
    std::lock_guard lock(mutex_);
    if (!repoDirectory_)
        throw StyleTTS2Error::notInitialized();
    return *repoDirectory_;
}

platform::CompiledModel StyleTTS2ModelStore::bertModel(int64_t tokenCount) { return bucketModel(Slot::bert, tokenCount); }

platform::CompiledModel StyleTTS2ModelStore::samplerModel(int64_t tokenCount)
{
    return bucketModel(Slot::fusedDiffusionSampler, tokenCount);
}

platform::CompiledModel StyleTTS2ModelStore::bucketModel(Slot slot, int64_t tokenCount)
{
    if (tokenCount <= StyleTTS2Constants::maxDefaultTokens)
        return model(slot);
    const int64_t bucket = bucketSize(tokenCount);
    auto& loaded = slot == Slot::bert ? bucketBertModels_ : bucketSamplerModels_;
    const auto cached = [&]() -> std::optional<platform::CompiledModel> {
        std::lock_guard lock(mutex_);
        if (const auto found = loaded.find(bucket); found != loaded.end())
            return found->second;
        return std::nullopt;
    };
    if (auto model = cached())
        return *model;
    std::lock_guard fetching(bucketMutexes_.at(bucket));
    if (auto model = cached())
        return *model;
    const fs::path repo = repoDirectoryURL();
    StyleTTS2ResourceDownloader::ensureBucket(bucket, repo);
    auto model = open(repo, bucketFolder(slot, bucket), slot);
    std::lock_guard lock(mutex_);
    loaded.insert_or_assign(bucket, model);
    return model;
}

} // namespace zerrant
