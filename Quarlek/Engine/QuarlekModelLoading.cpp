/*
 * Loads, prewarms and unloads the models behind the engine's stages. A folder with a checkpoint is
 * tried first and replaces the engine's own stage objects; otherwise the separate model files are
 * loaded into the stages that are model-backed. Unloading puts model-backed stages back in place
 * of the checkpoint ones, carrying the decoder's filters, tokenizer and language flag across.
 * Loading and unloading hold loadMutex_ from start to end, so they can't overlap.
 */
#include "Quarlek/Engine/Quarlek.h"

#include "Quarlek/Audio/AudioProcessing.h"
#include "Quarlek/Encoding/AudioEncoder.h"
#include "Quarlek/Encoding/CheckpointAudioEncoder.h"
#include "Quarlek/Encoding/CheckpointFeatureExtractor.h"
#include "Quarlek/Encoding/FeatureExtractor.h"
#include "Quarlek/Models/ModelFiles.h"
#include "Quarlek/Models/WhisperMLModel.h"
#include "Quarlek/Support/Logging.h"
#include "Quarlek/Support/WhisperError.h"
#include "Quarlek/TextDecoder/CheckpointTextDecoder.h"
#include "Quarlek/TextDecoder/TextDecoder.h"

#include "Platform/Concurrency/ElapsedSeconds.h"
#include "Platform/ML/Whisper/WhisperCheckpoint.h"
#include "Platform/Values/NumberText.h"

#include <chrono>
#include <typeinfo>

namespace fs = std::filesystem;

namespace quarlek {
void Quarlek::prewarmModels() { loadModels(true); }

void Quarlek::loadModels(bool prewarmMode)
{
    // The mutex must be one that its owner can lock again: ensureModelsLoaded and
    // runTranscribeTask already hold it when they get here.
    const std::lock_guard lock(loadMutex_);
    // Set before anything can fail. ensureModelsLoaded accepts no state but loaded, so after an
    // exception in here the next run tries to load again.
    setModelState(prewarmMode ? ModelState::prewarming : ModelState::loading);
    const auto start = std::chrono::steady_clock::now();
    if (!modelFolder_)
        throw WhisperError::modelsUnavailable("Model folder is not set.");
    Logging::debug("Loading models from ", modelFolder_->string(), " with prewarmMode: ", prewarmMode ? "true" : "false");

    // The checkpoint wins when a folder holds both kinds of model.
    if (!loadCheckpointStages(prewarmMode))
        loadModelBackedStages(prewarmMode);

    // A prewarm stops short of the tokenizer and never reaches the loaded state, so the first run
    // after it still does a full load.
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
        platform::fixedText(currentTimings_.modelLoading, 2), "s");
}

void Quarlek::loadModelBackedStages(bool prewarmMode)
{
    const fs::path melUrl = ModelUtilities::detectModelURL(*modelFolder_, ModelUtilities::kMelSpectrogramModelName);
    const fs::path encoderUrl = ModelUtilities::detectModelURL(*modelFolder_, ModelUtilities::kAudioEncoderModelName);
    const fs::path decoderUrl = ModelUtilities::detectModelURL(*modelFolder_, ModelUtilities::kTextDecoderModelName);
    // All three files are checked before any stage is touched, so a missing decoder file is found
    // before the feature extractor has been loaded. The check also covers stages that a caller has
    // replaced.
    for (const fs::path& url : {melUrl, encoderUrl, decoderUrl})
        if (!fs::exists(url))
            throw WhisperError::modelsUnavailable("Model file not found at " + url.string());

    // The cast gives null for a caller's stage that isn't a WhisperMLModel, and such a stage is
    // left alone.
    if (auto* stage = dynamic_cast<WhisperMLModel*>(featureExtractor_.get())) {
        Logging::debug("Loading feature extractor");
        stage->loadModel(melUrl, modelCompute_.melCompute, prewarmMode);
        Logging::debug("Loaded feature extractor");
    }
    // A prewarm's time is the runtime specialising the model, a load's the load itself.
    const auto loadTimed = [&](WhisperMLModel* stage, const char* name, const fs::path& url, platform::ComputeUnits units,
                               double& specializationTime, double& loadTime) {
        // Null here means that the stage has no model file to load; its two timings then keep
        // their values.
        if (!stage)
            return;
        Logging::debug("Loading ", name);
        const auto stageStart = std::chrono::steady_clock::now();
        stage->loadModel(url, units, prewarmMode);
        // The references lead into currentTimings_, which the lock held by loadModels covers. A
        // decoder stage that takes 4 s to prewarm and later 1 s to load ends with a specialization
        // time of 4 and a load time of 1.
        const double elapsed = platform::secondsSince(stageStart);
        (prewarmMode ? specializationTime : loadTime) = elapsed;
        Logging::debug("Loaded ", name, " in ", platform::fixedText(elapsed, 2), "s");
    };
    loadTimed(dynamic_cast<WhisperMLModel*>(textDecoder_.get()), "text decoder", decoderUrl, modelCompute_.textDecoderCompute,
        currentTimings_.decoderSpecializationTime, currentTimings_.decoderLoadTime);
    loadTimed(dynamic_cast<WhisperMLModel*>(audioEncoder_.get()), "audio encoder", encoderUrl,
        modelCompute_.audioEncoderCompute, currentTimings_.encoderSpecializationTime, currentTimings_.encoderLoadTime);
}

// False means that the folder lacks one of the two checkpoint files, and it sends loadModels on to
// the model files.
bool Quarlek::loadCheckpointStages(bool prewarmMode)
{
    if (!fs::exists(*modelFolder_ / "config.json") || !fs::exists(*modelFolder_ / "model.safetensors"))
        return false;
    // A prewarm only proves that the checkpoint loads.
    const auto checkpoint = platform::WhisperCheckpoint::load(*modelFolder_);
    if (prewarmMode)
        return true;
    // Compares exact types, where a dynamic_cast would also match subclasses: a caller's class
    // derived from one of the engine's stages must stay in place. A checkpoint stage from an
    // earlier load matches too and is rebuilt on the new checkpoint. The stage pointer must not be
    // null.
    const auto replaceable = [](const auto& stage, const std::type_info& modelBacked, const std::type_info& ours) {
        return typeid(*stage) == modelBacked || typeid(*stage) == ours;
    };
    if (replaceable(featureExtractor_, typeid(FeatureExtractor), typeid(CheckpointFeatureExtractor)))
        featureExtractor_ = std::make_shared<CheckpointFeatureExtractor>(checkpoint->config().melBins);
    // Encoder and decoder share the one checkpoint object, while the feature extractor takes only
    // its number of mel bins.
    if (replaceable(audioEncoder_, typeid(AudioEncoder), typeid(CheckpointAudioEncoder)))
        audioEncoder_ = std::make_shared<CheckpointAudioEncoder>(checkpoint);
    if (replaceable(textDecoder_, typeid(TextDecoder), typeid(CheckpointTextDecoder))) {
        auto decoder = std::make_shared<CheckpointTextDecoder>(checkpoint);
        // The settings come from the decoder being replaced, so they are copied before
        // textDecoder_ is assigned.
        decoder->setLogitsFilters(textDecoder_->logitsFilters());
        decoder->setTokenizer(tokenizer());
        // Any vocabulary size but the English-only one counts as multilingual. detectLanguage
        // refuses to run when this flag is false.
        decoder->setIsModelMultilingual(checkpoint->config().vocabularySize != kEnglishOnlyVocabularySize);
        textDecoder_ = std::move(decoder);
    }
    return true;
}

void Quarlek::unloadModels()
{
    // Waits for a load in progress to finish before it takes the stages away.
    const std::lock_guard lock(loadMutex_);
    setModelState(ModelState::unloading);
    // Checkpoint stages hold the weights themselves: they give way to the
    // unloaded model-backed stages they replaced, which a later load
    // replaces again. A transcription still running keeps its own handles.
    if (typeid(*featureExtractor_) == typeid(CheckpointFeatureExtractor))
        featureExtractor_ = std::make_shared<FeatureExtractor>();
    if (typeid(*audioEncoder_) == typeid(CheckpointAudioEncoder))
        audioEncoder_ = std::make_shared<AudioEncoder>();
    if (typeid(*textDecoder_) == typeid(CheckpointTextDecoder)) {
        auto decoder = std::make_shared<TextDecoder>();
        decoder->setLogitsFilters(textDecoder_->logitsFilters());
        // Carries the tokenizer over as well, so it survives the unload along with the filters and
        // the language flag.
        decoder->setTokenizer(textDecoder_->tokenizer());
        decoder->setIsModelMultilingual(textDecoder_->isModelMultilingual());
        textDecoder_ = std::move(decoder);
    }
    // Runs after the swaps above, so it sees the stages now in place. Stages that aren't
    // model-backed give null and are skipped.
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
    // The prewarm time is cleared too, so a later load no longer adds it to its loading time. The
    // models themselves stay loaded.
    currentTimings_ = TranscriptionTimings{};
}

// The callback is kept by Logging and not by this engine, so it isn't tied to the engine's
// lifetime.
void Quarlek::loggingCallback(Logging::Callback callback) { Logging::setCallback(std::move(callback)); }

} // namespace quarlek
