#include "Quarlek/Engine/Quarlek.h"

#include "Quarlek/Audio/AudioProcessing.h"
#include "Quarlek/Encoding/AudioEncoding.h"
#include "Quarlek/Encoding/FeatureExtracting.h"
#include "Quarlek/Models/ModelFiles.h"
#include "Quarlek/Models/WhisperMLModel.h"
#include "Quarlek/Support/Logging.h"
#include "Quarlek/Support/NumberText.h"
#include "Quarlek/Support/WhisperError.h"
#include "Quarlek/TextDecoder/TextDecoding.h"

#include "Platform/Concurrency/ElapsedSeconds.h"

#include <chrono>

namespace fs = std::filesystem;

namespace quarlek {
void Quarlek::prewarmModels() { loadModels(true); }

void Quarlek::loadModels(bool prewarmMode)
{
    const std::lock_guard lock(loadMutex_);
    setModelState(prewarmMode ? ModelState::prewarming : ModelState::loading);
    const auto start = std::chrono::steady_clock::now();
    if (!modelFolder_)
        throw WhisperError::modelsUnavailable("Model folder is not set.");
    Logging::debug("Loading models from ", modelFolder_->string(), " with prewarmMode: ", prewarmMode ? "true" : "false");

    const fs::path melUrl = ModelUtilities::detectModelURL(*modelFolder_, ModelUtilities::kMelSpectrogramModelName);
    const fs::path encoderUrl = ModelUtilities::detectModelURL(*modelFolder_, ModelUtilities::kAudioEncoderModelName);
    const fs::path decoderUrl = ModelUtilities::detectModelURL(*modelFolder_, ModelUtilities::kTextDecoderModelName);
    for (const fs::path& url : {melUrl, encoderUrl, decoderUrl})
        if (!fs::exists(url))
            throw WhisperError::modelsUnavailable("Model file not found at " + url.string());

    if (auto* stage = dynamic_cast<WhisperMLModel*>(featureExtractor_.get())) {
        Logging::debug("Loading feature extractor");
        stage->loadModel(melUrl, modelCompute_.melCompute, prewarmMode);
        Logging::debug("Loaded feature extractor");
    }
    // A prewarm's time is the runtime specialising the model, a load's the load itself.
    const auto loadTimed = [&](WhisperMLModel* stage, const char* name, const fs::path& url, platform::ComputeUnits units,
                               double& specializationTime, double& loadTime) {
        if (!stage)
            return;
        Logging::debug("Loading ", name);
        const auto stageStart = std::chrono::steady_clock::now();
        stage->loadModel(url, units, prewarmMode);
        const double elapsed = platform::secondsSince(stageStart);
        (prewarmMode ? specializationTime : loadTime) = elapsed;
        Logging::debug("Loaded ", name, " in ", fixedDecimal(elapsed, 2), "s");
    };
    loadTimed(dynamic_cast<WhisperMLModel*>(textDecoder_.get()), "text decoder", decoderUrl, modelCompute_.textDecoderCompute,
        currentTimings_.decoderSpecializationTime, currentTimings_.decoderLoadTime);
    loadTimed(dynamic_cast<WhisperMLModel*>(audioEncoder_.get()), "audio encoder", encoderUrl,
        modelCompute_.audioEncoderCompute, currentTimings_.encoderSpecializationTime, currentTimings_.encoderLoadTime);

    if (prewarmMode) {
        setModelState(ModelState::prewarmed);
        currentTimings_.prewarmLoadTime = platform::secondsSince(start);
        return;
    }
    loadTokenizerIfNeeded();
    setModelState(ModelState::loaded);
    // An earlier prewarm counts into the loading time.
    currentTimings_.modelLoading = platform::secondsSince(start) + currentTimings_.prewarmLoadTime;
    Logging::info("Loaded models for whisper size: ", description(modelVariant_), " in ",
        fixedDecimal(currentTimings_.modelLoading, 2), "s");
}

void Quarlek::unloadModels()
{
    const std::lock_guard lock(loadMutex_);
    setModelState(ModelState::unloading);
    for (WhisperMLModel* stage : {dynamic_cast<WhisperMLModel*>(featureExtractor_.get()),
             dynamic_cast<WhisperMLModel*>(audioEncoder_.get()), dynamic_cast<WhisperMLModel*>(textDecoder_.get())})
        if (stage)
            stage->unloadModel();
    setModelState(ModelState::unloaded);
    Logging::info("Unloaded all models");
}

void Quarlek::clearState()
{
    audioProcessor_->stopRecording();
    currentTimings_ = TranscriptionTimings{};
}

void Quarlek::loggingCallback(Logging::Callback callback) { Logging::setCallback(std::move(callback)); }

} // namespace quarlek
