#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Config.h"

#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/ComputeUnits.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace zerrant {

// Owns the four Supertonic-3 models and the configuration of tts.json. The
// state lock is never held across the download or a model load; models
// handed out are shared handles that stay valid after unload().
class Supertonic3ModelStore {
public:
    // `directory` is the base folder of "supertonic-3"; none is the speech
    // models cache.
    Supertonic3ModelStore(std::optional<std::filesystem::path> directory, platform::ComputeUnits computeUnits);

    // Resolves (or downloads) the assets, reads tts.json (a missing file
    // keeps the defaults silently, a bad one with a warning), then loads the
    // four models in order, each kept as soon as it loads. Returns at once
    // while the text encoder is loaded. Throws the downloader's errors,
    // Supertonic3Error::modelFileNotFound or corruptedModel.
    void load();

    // Each throws Supertonic3Error::notInitialized while its model is absent.
    platform::CompiledModel textEncoder() const;
    platform::CompiledModel durationPredictor() const;
    platform::CompiledModel vectorEstimator() const;
    platform::CompiledModel vocoder() const;
    // Throw notInitialized until load() has resolved the folder; the
    // indexer's path is not checked for existence.
    std::filesystem::path repoDirectoryURL() const;
    std::filesystem::path unicodeIndexerURL() const;

    // Drops the models; the folder and configuration stay.
    void unload();

    // folder/name loaded; throws modelFileNotFound (the name) when nothing is
    // there, corruptedModel when the runtime refuses it.
    platform::CompiledModel loadModel(const std::filesystem::path& folder, const std::string& name,
        const platform::ModelConfiguration& configuration) const;

    Supertonic3Config config() const;
    const std::optional<std::filesystem::path>& directory() const { return directory_; }
    platform::ComputeUnits computeUnits() const { return computeUnits_; }

private:
    platform::CompiledModel presentModel(const std::optional<platform::CompiledModel>& model) const;

    const AppLogger logger_{"Supertonic3ModelStore"};
    const std::optional<std::filesystem::path> directory_;
    const platform::ComputeUnits computeUnits_;

    mutable std::mutex mutex_;
    std::optional<std::filesystem::path> repoDirectory_;
    std::optional<platform::CompiledModel> textEncoderModel_;
    std::optional<platform::CompiledModel> durationPredictorModel_;
    std::optional<platform::CompiledModel> vectorEstimatorModel_;
    std::optional<platform::CompiledModel> vocoderModel_;
    Supertonic3Config config_;
};

} // namespace zerrant
