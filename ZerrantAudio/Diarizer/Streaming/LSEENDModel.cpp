#include "ZerrantAudio/Diarizer/Streaming/LSEENDModel.h"

#include "ZerrantAudio/Diarizer/Streaming/LSEENDError.h"
#include "ZerrantAudio/Downloads/DownloadUtils.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/ML/MLModelConfigurationUtils.h"

#include <algorithm>
#include <string>

namespace zerrant {

namespace {

const AppLogger& lseendModelLogger()
{
    static const AppLogger instance("LS-EEND Model");
    return instance;
}

LSEENDMetadata metadataOf(const platform::CompiledModel& model)
{
    const auto& entries = model.modelDescription().metadata.creatorDefined;
    const auto config = entries.find("config");
    if (config == entries.end())
        throw LSEENDError::initializationFailed("No `config` found in model metadata");
    return LSEENDMetadata::decode(config->second);
}

std::string stridesText(const std::vector<int64_t>& strides)
{
    std::string text = "[";
    for (size_t i = 0; i < strides.size(); ++i)
        text += (i ? ", " : "") + std::to_string(strides[i]);
    return text + "]";
}

} // namespace

LSEENDModel::LSEENDModel(const std::filesystem::path& modelURL, platform::ComputeUnits computeUnits)
    : model_(platform::CompiledModel::load(modelURL, MLModelConfigurationUtils::defaultConfiguration(computeUnits)))
{
    metadata_ = metadataOf(model_);
}

std::shared_ptr<LSEENDModel> LSEENDModel::load(ModelNames::LSEEND::Variant variant, ModelNames::LSEEND::StepSize stepSize,
    const std::optional<std::filesystem::path>& cacheDirectory, platform::ComputeUnits computeUnits)
{
    namespace fs = std::filesystem;
    const fs::path base = cacheDirectory.value_or(MLModelConfigurationUtils::defaultModelsDirectory());
    fs::create_directories(base);
    const Repo repo = ModelNames::LSEEND::repo(variant);
    const fs::path repoFolder = base / folderName(repo);
    const std::string compiled = ModelNames::LSEEND::fileName(variant, stepSize);
    const auto sub = subPath(repo);
    const std::string modelPath = sub ? std::string(*sub) + "/" + compiled : compiled;
    const fs::path modelURL = repoFolder / modelPath;

    // A folder is a cached model only when whole: a download broken off
    // leaves part of one, which the next load completes. A model that still
    // fails to load is fetched afresh once.
    DownloadUtils::RepairAllowance allowance;
    std::shared_ptr<LSEENDModel> model;
    DownloadUtils::runRepairingOnce(modelURL, allowance, [&] {
        if (DownloadUtils::modelFolderFault(modelURL, compiled)) {
            lseendModelLogger().info(
                "Models not found in cache at " + modelURL.string() + "; downloading " + modelPath + "…");
            DownloadUtils::downloadSubdirectory(repo, modelPath, repoFolder);
            if (!fs::exists(modelURL))
                throw LSEENDError::initializationFailed("HF download completed but mlmodelc missing at "
                    + modelURL.string() + ". Expected HF path: " + modelPath);
            if (auto fault = DownloadUtils::modelFolderFault(modelURL, compiled))
                throw *fault;
        }
        model = std::make_shared<LSEENDModel>(modelURL, computeUnits);
    });
    return model;
}

std::vector<float> LSEENDModel::predict(LSEENDInput& input) const
{
    std::lock_guard guard(lock_);
    model_.prediction(input, input.predictionOptions());

    const int64_t speakers = metadata_.maxSpeakers;
    const int64_t warmup = std::max<int64_t>(input.warmupFrames, 0);
    const int64_t valid = metadata_.chunkSize - warmup;
    if (valid < 1 || speakers < 1)
        return {};
    const auto& probs = input.outputProbs();
    const auto& strides = probs.strides();
    if (strides.back() != 1)
        throw LSEENDError::inferenceFailed(
            "Probs innermost stride must be 1. CoreML model produced strides: " + stridesText(strides) + ".");
    const int64_t rowStride = strides[1];
    const float* source = probs.data<float>() + warmup * rowStride;
    std::vector<float> rows(static_cast<size_t>(valid * speakers));
    for (int64_t row = 0; row < valid; ++row)
        std::copy_n(source + row * rowStride, speakers, rows.begin() + row * speakers);
    return rows;
}

} // namespace zerrant
