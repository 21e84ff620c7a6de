/*
 * Turns queued audio into a transcript in whole chunks that do not overlap. The chunk loop takes
 * each chunk from the inbox, decodes it on a copy of the stream states, and stores states and
 * tokens only when everything has succeeded. Loading, decoding and resetting run under the
 * recognition lock, while configuration reads and writes use a separate settings lock held
 * briefly. The chunk length comes from the config, which a load can replace with the model
 * folder's metadata.
 */
#include "ZerrantAudio/ASR/Streaming/StreamingNemotronAsrManager.h"

#include "ZerrantAudio/ASR/Streaming/EncoderCacheManager.h"
#include "ZerrantAudio/ASR/Streaming/NemotronChunkDecoding.h"
#include "ZerrantAudio/ASR/Streaming/StreamingAsrBuffers.h"
#include "ZerrantAudio/ASR/Streaming/Tokenizer.h"
#include "ZerrantAudio/Downloads/DownloadUtils.h"
#include "ZerrantAudio/ML/MLModelConfigurationUtils.h"
#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/Models/Repo.h"
#include "ZerrantAudio/Shared/ASRError.h"

#include "Platform/Concurrency/CancellationError.h"

namespace zerrant {

namespace fs = std::filesystem;
using platform::CompiledModel;

StreamingNemotronAsrManager::StreamingNemotronAsrManager(platform::ModelConfiguration configuration,
    std::optional<NemotronChunkSize> chunkSize)
    : requestedChunkSize_(chunkSize)
    , mlConfiguration_(configuration)
{
}

StreamingNemotronAsrManager::~StreamingNemotronAsrManager() = default;

std::string StreamingNemotronAsrManager::displayName() const
{
    return "Nemotron 0.6B (" + std::to_string(config().chunkMs) + "ms)";
}

NemotronStreamingConfig StreamingNemotronAsrManager::config() const
{
    // Returns a copy, so a caller works with one consistent config even if it is replaced
    // meanwhile.
    std::lock_guard lock(settingsMutex_);
    return config_;
}

void StreamingNemotronAsrManager::setConfig(NemotronStreamingConfig config)
{
    std::lock_guard lock(settingsMutex_);
    config_ = std::move(config);
}

platform::ModelConfiguration StreamingNemotronAsrManager::mlConfiguration() const
{
    std::lock_guard lock(settingsMutex_);
    return mlConfiguration_;
}

void StreamingNemotronAsrManager::setMlConfiguration(platform::ModelConfiguration configuration)
{
    std::lock_guard lock(settingsMutex_);
    mlConfiguration_ = configuration;
}

int32_t StreamingNemotronAsrManager::lastToken() const
{
    std::lock_guard recognition(recognitionMutex_);
    // Before any states exist, the answer is the blank index of the current config.
    return states_ ? states_->lastToken : static_cast<int32_t>(config().blankIdx);
}

std::optional<int64_t> StreamingNemotronAsrManager::encoderCacheLength() const
{
    std::lock_guard recognition(recognitionMutex_);
    if (!states_)
        return std::nullopt;
    return static_cast<int64_t>(states_->cacheLen.value(0));
}

void StreamingNemotronAsrManager::loadModels()
{
    loadModels(std::nullopt, std::nullopt);
}

void StreamingNemotronAsrManager::loadModels(const fs::path& folder)
{
    namespace names = ModelNames::NemotronStreaming;
    std::lock_guard recognition(recognitionMutex_);
    logger_.info("Loading Nemotron CoreML models from " + folder.string() + "...");
    // The local variable hides the method of the same name, so this-> is required. Without a
    // metadata file the current config stays in use.
    auto config = this->config();
    if (const auto metadata = folder / names::metadataFile; fs::exists(metadata)) {
        config = NemotronStreamingConfig(metadata);
        logger_.info("Loaded config: " + config.describe());
    }
    const auto modelConfiguration = mlConfiguration();
    // Models, tokenizer and states are first built in locals, so a failure in any of them leaves
    // the engine as it was.
    auto loaded = std::make_unique<NemotronModels>(NemotronModels{
        CompiledModel::load(folder / names::preprocessorFile, modelConfiguration),
        CompiledModel::load(folder / names::encoderInt8File, modelConfiguration),
        CompiledModel::load(folder / names::decoderFile, modelConfiguration),
        CompiledModel::load(folder / names::jointFile, modelConfiguration),
    });
    auto tokenizer = std::make_shared<const Tokenizer>(folder / names::tokenizerFile);
    // Made from the new config, which is not published yet; resetStatesLocked() would still use
    // the old one.
    auto states = std::make_unique<NemotronStreamStates>(NemotronChunkDecoding::initialStates(config));

    // Only a whole new set replaces the old one.
    loaded_ = std::move(loaded);
    states_ = std::move(states);
    transcript_.setTokenizer(std::move(tokenizer));
    // Stored while the recognition lock is held, so no chunk loop sees the new models with the old
    // chunk length.
    setConfig(config);
    logger_.info("Nemotron models loaded successfully (" + std::to_string(config.chunkMs) + "ms chunks).");
}

void StreamingNemotronAsrManager::loadModels(const std::optional<fs::path>& root,
    const std::optional<platform::ModelConfiguration>& configuration, const DownloadUtils::ProgressHandler& progress)
{
    const auto previous = mlConfiguration();
    // Has to happen before the load, because loadModels(folder) reads the configuration back
    // through mlConfiguration(). A failure restores the previous one.
    if (configuration)
        setMlConfiguration(*configuration);
    try {
        const auto modelsRoot = root.value_or(MLModelConfigurationUtils::defaultModelsDirectory());
        // Without a requested size the 1120 ms repository is used.
        const auto modelRepo = repo(requestedChunkSize_.value_or(NemotronChunkSize::ms1120));
        const auto modelFolder = modelsRoot / folderName(modelRepo);
        // The encoder file alone decides whether the folder counts as cached.
        if (fs::exists(modelFolder / ModelNames::NemotronStreaming::encoderInt8File)) {
            logger_.info("Using cached Nemotron models at " + modelFolder.string());
        } else {
            logger_.info("Downloading Nemotron models to " + modelsRoot.string() + "...");
            DownloadUtils::downloadRepo(modelRepo, modelsRoot, std::nullopt, progress);
        }
        // Takes the recognition lock itself, so it is called here without that lock.
        loadModels(modelFolder);
    } catch (...) {
        setMlConfiguration(previous);
        throw;
    }
}

void StreamingNemotronAsrManager::resetStates()
{
    std::lock_guard recognition(recognitionMutex_);
    resetStatesLocked();
}

void StreamingNemotronAsrManager::resetStatesLocked()
{
    // The new states are complete before the old ones are released, so a failure keeps the old
    // ones. This also works without models, so existing states do not prove that models are
    // loaded.
    states_ = std::make_unique<NemotronStreamStates>(NemotronChunkDecoding::initialStates(config()));
}

bool StreamingNemotronAsrManager::modelsLoaded() const
{
    // Reads the pointer without locking; the callers here already hold the recognition lock.
    return loaded_ != nullptr;
}

void StreamingNemotronAsrManager::appendAudio(const platform::AudioBuffer& buffer)
{
    inbox_.append(buffer);
}

void StreamingNemotronAsrManager::processBufferedAudio()
{
    std::lock_guard recognition(recognitionMutex_);
    // Queued audio stays in the inbox when this throws, and can be decoded after a load.
    if (!modelsLoaded())
        throw ASRError::notInitialized();
    runChunkLoop();
}

std::string StreamingNemotronAsrManager::process(const platform::AudioBuffer& buffer)
{
    std::lock_guard recognition(recognitionMutex_);
    // Checked before the buffer is appended, so a refused buffer is not queued and the caller can
    // pass it again.
    if (!modelsLoaded())
        throw ASRError::notInitialized();
    appendAudio(buffer);
    runChunkLoop();
    return {};
}

void StreamingNemotronAsrManager::runChunkLoop()
{
    // Read once, so the length taken and the length dropped are the same throughout the loop. With
    // two and a half chunks queued, two are decoded and half a chunk waits.
    const int64_t chunk = config().chunkSamples();
    while (auto samples = inbox_.front(chunk)) {
        processChunk(*samples);
        // Dropped only after success, so a chunk that throws is still at the front for the next
        // call.
        inbox_.dropFront(chunk);
    }
}

std::string StreamingNemotronAsrManager::finish()
{
    std::lock_guard recognition(recognitionMutex_);
    // The tokenizer is required as well, because the method ends by turning tokens into text.
    if (!modelsLoaded() || !transcript_.hasTokenizer())
        throw ASRError::notInitialized();
    // Every whole chunk first, then the rest padded: no buffered audio is dropped.
    inbox_.endSignal();
    runChunkLoop();
    // The inbox is empty from here on, so a failed flush puts the samples back at the front for
    // another finish().
    auto rest = inbox_.takeAll();
    try {
        StreamingAsrUtils::flushRemainingAudio(rest, config().chunkSamples(),
            [this](std::span<const float> chunk) { processChunk(chunk); });
    } catch (...) {
        inbox_.prepend(rest);
        throw;
    }
    return transcript_.take();
}

void StreamingNemotronAsrManager::reset()
{
    std::lock_guard recognition(recognitionMutex_);
    inbox_.clear();
    transcript_.clear();
    processedChunks_ = 0;
    try {
        // A cancellation goes to the caller; other standard exceptions are only logged, and the
        // old states then stay in place.
        resetStatesLocked();
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        logger_.error(std::string("Failed to reset states: ") + error.what());
    }
}

void StreamingNemotronAsrManager::cleanup()
{
    // reset() takes the recognition lock itself, so it must return before this method takes the
    // lock.
    reset();
    std::lock_guard recognition(recognitionMutex_);
    loaded_.reset();
    states_.reset();
    transcript_.setTokenizer(nullptr);
    logger_.info("StreamingNemotronAsrManager resources cleaned up");
}

void StreamingNemotronAsrManager::setPartialCallback(TranscriptCallback callback)
{
    transcript_.setPartialCallback(std::move(callback));
}

std::string StreamingNemotronAsrManager::currentTranscript() const
{
    return transcript_.current();
}

void StreamingNemotronAsrManager::processChunk(std::span<const float> chunk)
{
    if (!loaded_ || !states_)
        throw ASRError::notInitialized();
    // The chunk stays pending after a failure: decoding it again must start
    // from the caches, state and tokens it found, so it decodes into a copy
    // (sharing the arrays, which are only replaced) and its tokens count
    // only once the partial callback has taken them.
    auto states = *states_;
    const auto outcome = NemotronChunkDecoding::decodeChunk(*loaded_, states, config(), chunk);
    // decodeChunk() reports a failure in its result. Rethrowing here drops the copied states and
    // the chunk's tokens, so nothing of the chunk is kept.
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    // Appending can throw after tokens were added, so the old count is needed to cut them off
    // again. The states are stored only after this step, which keeps tokens and states at the same
    // chunk.
    const size_t tokensBefore = transcript_.count();
    try {
        transcript_.append(outcome.tokens);
    } catch (...) {
        transcript_.truncate(tokensBefore);
        throw;
    }
    *states_ = std::move(states);
    // Counts only chunks whose tokens and states were both stored.
    ++processedChunks_;
}

} // namespace zerrant
