/*
 * Loads and pairs the segmentation and embedding models. load() opens two given paths, while
 * downloadIfNeeded() goes through DownloadUtils and picks the two out of the returned map by file
 * name. Both fall back to defaultConfiguration() when the caller gives none, and both store the
 * seconds the step took.
 */
#include "ZerrantAudio/Diarizer/Chunked/DiarizerModels.h"

#include "ZerrantAudio/Downloads/DownloadUtils.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/ML/DiarizerError.h"
#include "ZerrantAudio/ML/MLModelConfigurationUtils.h"
#include "ZerrantAudio/Models/Repo.h"

#include "Platform/Concurrency/ElapsedSeconds.h"

#include <chrono>
#include <cstdlib>

namespace zerrant {

namespace fs = std::filesystem;

namespace {

const AppLogger& modelsLogger()
{
    // Built on first use; the language makes that initialization thread-safe.
    static const AppLogger instance("DiarizerModels");
    return instance;
}

// The folder that holds the repository folder; a trailing separator does not
// count as a level.
fs::path modelsRoot(const fs::path& repositoryFolder)
{
    fs::path folder = repositoryFolder.lexically_normal();
    // A path like /models/repo/ has no filename, and its parent_path() is only /models/repo.
    // Dropping the separator first makes both spellings give /models.
    if (!folder.has_filename())
        folder = folder.parent_path();
    return folder.parent_path();
}

} // namespace

const ModelNames::NameSet& DiarizerModels::requiredModels()
{
    return ModelNames::Diarizer::requiredModels();
}

platform::ModelConfiguration DiarizerModels::defaultConfiguration()
{
    // Just the presence of CI counts, even with an empty value.
    const bool onCI = std::getenv("CI") != nullptr;
    return MLModelConfigurationUtils::defaultConfiguration(
        onCI ? platform::ComputeUnits::cpuAndNeuralEngine : platform::ComputeUnits::all);
}

DiarizerModels DiarizerModels::load(const fs::path& localSegmentationModel, const fs::path& localEmbeddingModel,
    const std::optional<platform::ModelConfiguration>& configuration)
{
    modelsLogger().info("Loading predownloaded models");
    const auto chosen = configuration ? *configuration : defaultConfiguration();
    const auto start = std::chrono::steady_clock::now();
    auto segmentation = platform::CompiledModel::load(localSegmentationModel, chosen);
    auto embedding = platform::CompiledModel::load(localEmbeddingModel, chosen);
    return {std::move(segmentation), std::move(embedding), platform::secondsSince(start)};
}

DiarizerModels DiarizerModels::downloadIfNeeded(const std::optional<fs::path>& directory,
    const std::optional<platform::ModelConfiguration>& configuration, const DownloadUtils::ProgressHandler& progress)
{
    modelsLogger().info("Checking for diarizer models...");
    const auto start = std::chrono::steady_clock::now();
    const fs::path folder = directory ? *directory : MLModelConfigurationUtils::defaultModelsDirectory(Repo::diarizer);
    const auto chosen = configuration ? *configuration : defaultConfiguration();
    const auto& required = requiredModels();
    const std::vector<std::string> names(required.begin(), required.end());

    // The loader is given the folder above the repository folder, hence modelsRoot(). Of the
    // configuration only computeUnits is passed on, whereas load() hands over the whole of it.
    const auto loaded = DownloadUtils::loadModelsWithAutoRecovery(
        Repo::diarizer, names, modelsRoot(folder), chosen.computeUnits, std::nullopt, progress);
    const auto segmentation = loaded.find(std::string(ModelNames::Diarizer::segmentationFile));
    const auto embedding = loaded.find(std::string(ModelNames::Diarizer::embeddingFile));
    // Either model absent counts as failure, so the result is not returned half filled.
    if (segmentation == loaded.end() || embedding == loaded.end())
        throw DiarizerError::modelDownloadFailed();
    // The time includes any download, not just loading.
    return {segmentation->second, embedding->second, platform::secondsSince(start)};
}

DiarizerModels DiarizerModels::download(const std::optional<fs::path>& directory,
    const std::optional<platform::ModelConfiguration>& configuration, const DownloadUtils::ProgressHandler& progress)
{
    // Takes the same steps as downloadIfNeeded(); nothing here forces a fresh fetch.
    return downloadIfNeeded(directory, configuration, progress);
}

} // namespace zerrant
