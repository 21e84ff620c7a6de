/*
 * Finds the asset folder, reads the configuration and loads the four models one after another,
 * then hands them out to callers on any thread. load() fills the folder, configuration and model
 * fields in that order, and the getters read them under the same mutex. Slow work such as the
 * download, the file read and each model load happens on local values outside the lock, which is
 * taken only to publish a result. Until a tts.json has been decoded, config() gives the built-in
 * defaults rather than an error.
 */
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3ModelStore.h"

#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Error.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3ResourceDownloader.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Files/AtomicFile.h"

#include <chrono>
#include <cstdio>
#include <system_error>
#include <utility>

namespace zerrant {

Supertonic3ModelStore::Supertonic3ModelStore(std::optional<std::filesystem::path> directory, platform::ComputeUnits computeUnits)
    : directory_(std::move(directory))
    , computeUnits_(computeUnits)
{
}

void Supertonic3ModelStore::load()
{
    {
        std::lock_guard lock(mutex_);
        if (textEncoderModel_)
            return;
    }
    const auto folder = Supertonic3ResourceDownloader::ensureModels(directory_);
    {
        // Published before any model loads, so repoDirectoryURL() and unicodeIndexerURL() answer
        // even when a later model load throws.
        std::lock_guard lock(mutex_);
        repoDirectory_ = folder;
    }

    const auto configFile = folder / ModelNames::Supertonic3::configFile;
    std::error_code error;
    // With an error code passed in, exists() returns false instead of throwing, so a path that
    // cannot be examined is treated like a missing file.
    if (std::filesystem::exists(configFile, error)) {
        try {
            // Decoded into a local first: a failed decode leaves config_ as it was, and the file
            // is read without holding the lock.
            const auto config = Supertonic3Config::decode(platform::readFile(configFile));
            std::lock_guard lock(mutex_);
            config_ = config;
        } catch (const platform::CancellationError&) {
            // Cancellation is caught first so that it ends load() instead of passing for a bad
            // file and falling back to the defaults.
            throw;
        } catch (const std::exception& failure) {
            logger_.warning(std::string("Failed to decode tts.json (") + failure.what() + "); using compile-time defaults");
        }
    }

    logger_.info("Loading Supertonic-3 CoreML models from " + folder.string() + "\u2026");
    const auto start = std::chrono::steady_clock::now();
    const platform::ModelConfiguration configuration{computeUnits_};
    // Pairs each file name with the member it fills, so one loop serves them all; the order of the
    // array is the order of loading.
    const std::pair<std::string_view, std::optional<platform::CompiledModel> Supertonic3ModelStore::*> models[] = {
        {ModelNames::Supertonic3::textEncoderFile, &Supertonic3ModelStore::textEncoderModel_},
        {ModelNames::Supertonic3::durationPredictorFile, &Supertonic3ModelStore::durationPredictorModel_},
        {ModelNames::Supertonic3::vectorEstimatorFile, &Supertonic3ModelStore::vectorEstimatorModel_},
        {ModelNames::Supertonic3::vocoderFile, &Supertonic3ModelStore::vocoderModel_},
    };
    for (const auto& [name, field] : models) {
        // The load runs unlocked and only the move into the member is guarded, so getters on other
        // threads are not held up by it.
        auto model = loadModel(folder, std::string(name), configuration);
        std::lock_guard lock(mutex_);
        this->*field = std::move(model);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", elapsed.count());
    logger_.info(std::string("Supertonic-3 models loaded in ") + seconds + "s");
}

platform::CompiledModel Supertonic3ModelStore::presentModel(const std::optional<platform::CompiledModel>& model) const
{
    // The argument is a reference to one of the members, so it may be read only from here on, with
    // the lock held. Callers must not hold mutex_ themselves, since std::mutex is not recursive.
    std::lock_guard lock(mutex_);
    if (!model)
        throw Supertonic3Error::notInitialized();
    return *model;
}

platform::CompiledModel Supertonic3ModelStore::textEncoder() const { return presentModel(textEncoderModel_); }
platform::CompiledModel Supertonic3ModelStore::durationPredictor() const { return presentModel(durationPredictorModel_); }
platform::CompiledModel Supertonic3ModelStore::vectorEstimator() const { return presentModel(vectorEstimatorModel_); }
platform::CompiledModel Supertonic3ModelStore::vocoder() const { return presentModel(vocoderModel_); }

std::filesystem::path Supertonic3ModelStore::repoDirectoryURL() const
{
    std::lock_guard lock(mutex_);
    if (!repoDirectory_)
        throw Supertonic3Error::notInitialized();
    return *repoDirectory_;
}

std::filesystem::path Supertonic3ModelStore::unicodeIndexerURL() const
{
    // Takes no lock of its own: repoDirectoryURL() already locks mutex_, and locking it twice on
    // one thread would be undefined.
    return repoDirectoryURL() / ModelNames::Supertonic3::unicodeIndexerFile;
}

void Supertonic3ModelStore::unload()
{
    std::lock_guard lock(mutex_);
    // Clearing the text encoder also lifts the early return in load(), so the store can be loaded
    // again after this.
    textEncoderModel_.reset();
    durationPredictorModel_.reset();
    vectorEstimatorModel_.reset();
    vocoderModel_.reset();
}

platform::CompiledModel Supertonic3ModelStore::loadModel(const std::filesystem::path& folder, const std::string& name,
    const platform::ModelConfiguration& configuration) const
{
    const auto url = folder / name;
    std::error_code error;
    if (!std::filesystem::exists(url, error))
        throw Supertonic3Error::modelFileNotFound(name);
    try {
        auto model = platform::CompiledModel::load(url, configuration);
        logger_.info("Loaded " + name);
        return model;
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& failure) {
        throw Supertonic3Error::corruptedModel(name, failure.what());
    }
}

Supertonic3Config Supertonic3ModelStore::config() const
{
    // The copy is made under the lock, so a caller works with one consistent configuration even if
    // load() replaces it meanwhile.
    std::lock_guard lock(mutex_);
    return config_;
}

} // namespace zerrant
