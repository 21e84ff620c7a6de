/*
 * Turns queued audio into a transcript and watches for the end of the utterance. Audio collects in
 * the inbox; the window loop takes fixed windows from its front, and each one passes through mel
 * features, the encoder and the RNN-T decoder into the transcript. The encoder caches and the
 * decoder state link one window to the next, so windows must run in order, under the recognition
 * lock. A second, short-lived settings lock guards the configuration and the callback; where both
 * are needed, the recognition lock is taken first.
 */
#include "ZerrantAudio/ASR/Streaming/StreamingEouAsrManager.h"

#include "ZerrantAudio/ASR/Streaming/EncoderCacheManager.h"
#include "ZerrantAudio/ASR/Streaming/RnntDecoder.h"
#include "ZerrantAudio/ASR/Streaming/StreamingAsrBuffers.h"
#include "ZerrantAudio/ASR/Streaming/StreamingEncoderOutput.h"
#include "ZerrantAudio/ASR/Streaming/Tokenizer.h"
#include "ZerrantAudio/Audio/AudioMelSpectrogram.h"
#include "ZerrantAudio/Downloads/DownloadUtils.h"
#include "ZerrantAudio/ML/MLModelConfigurationUtils.h"
#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/Models/Repo.h"
#include "ZerrantAudio/Shared/ASRError.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Values/Json.h"

#include <cmath>
#include <fstream>
#include <limits>

namespace zerrant {

namespace fs = std::filesystem;
using platform::CompiledModel;
using platform::DictionaryFeatureProvider;
using platform::MultiArray;
using platform::MultiArrayDataType;

// Everything one load makes, replaced as a whole.
struct StreamingEouAsrManager::Loaded {
    CompiledModel streamingEncoder;
    CompiledModel decoder;
    CompiledModel joint;
    RnntDecoder rnntDecoder;
    // The four caches are empty only until resetCachesLocked() fills them; processChunk() refuses
    // to run while one is missing.
    std::optional<MultiArray> preCache;
    std::optional<MultiArray> cacheLastChannel;
    std::optional<MultiArray> cacheLastTime;
    std::optional<MultiArray> cacheLastChannelLen;
};

namespace {

constexpr int64_t eouMelBands = 128;

EncoderCacheManager::CacheConfig eouCacheConfig()
{
    return {{17, 1, 70, 512}, {17, 1, 512, 8}, {1}};
}

} // namespace

StreamingEouAsrManager::StreamingEouAsrManager(platform::ModelConfiguration configuration, StreamingChunkSize chunkSize,
    int64_t eouDebounceMs, bool debugFeatures)
    : chunkSize_(chunkSize)
    , debugFeatures_(debugFeatures)
    , melProcessor_(std::make_unique<AudioMelSpectrogram>())
    , eouDebounceMs_(eouDebounceMs)
    , configuration_(configuration)
{
    logger_.info("Initialized with chunk size: " + std::to_string(windowMs(chunkSize_)) + "ms, EOU debounce: "
        + std::to_string(eouDebounceMs) + "ms");
}

StreamingEouAsrManager::~StreamingEouAsrManager() = default;

std::string StreamingEouAsrManager::displayName() const
{
    return "Parakeet EOU 120M (" + std::to_string(windowMs(chunkSize_)) + "ms)";
}

platform::ModelConfiguration StreamingEouAsrManager::configuration() const
{
    std::lock_guard lock(settingsMutex_);
    return configuration_;
}

std::optional<int64_t> StreamingEouAsrManager::attentionCacheLength() const
{
    // Waits for a running window loop to end, since the caches change during a window.
    std::lock_guard recognition(recognitionMutex_);
    if (!loaded_ || !loaded_->cacheLastChannelLen)
        return std::nullopt;
    return static_cast<int64_t>(loaded_->cacheLastChannelLen->value(0));
}

void StreamingEouAsrManager::loadModels()
{
    loadModels(std::nullopt, std::nullopt);
}

void StreamingEouAsrManager::loadModels(const fs::path& folder)
{
    // Held for the whole load, so no window can run on a half-replaced set.
    std::lock_guard recognition(recognitionMutex_);
    logger_.info("Loading CoreML models from " + folder.string() + "...");
    const auto modelConfiguration = configuration();
    auto encoder = CompiledModel::load(folder / ModelNames::ParakeetEOU::encoderFile, modelConfiguration);
    auto decoder = CompiledModel::load(folder / ModelNames::ParakeetEOU::decoderFile, modelConfiguration);
    auto joint = CompiledModel::load(folder / ModelNames::ParakeetEOU::jointFile, modelConfiguration);
    auto tokenizer = std::make_shared<const Tokenizer>(folder / ModelNames::ParakeetEOU::vocabularyFile);
    auto loaded = std::make_unique<Loaded>(Loaded{encoder, decoder, joint, RnntDecoder(decoder, joint), {}, {}, {}, {}});
    // resetCachesLocked() works on loaded_, so the new set has to be in place before its caches
    // can be made. If that fails, the second swap brings the old set back with its caches
    // untouched.
    std::swap(loaded_, loaded);
    try {
        resetCachesLocked();
    } catch (...) {
        std::swap(loaded_, loaded);
        throw;
    }
    // Reached only once nothing of the new set can fail to load. Audio queued before the load is
    // dropped here.
    transcript_.setTokenizer(std::move(tokenizer));
    inbox_.clear();
    logger_.info("Models loaded successfully.");
}

void StreamingEouAsrManager::loadModels(const std::optional<fs::path>& base,
    const std::optional<platform::ModelConfiguration>& configuration, const DownloadUtils::ProgressHandler& progress)
{
    // Kept so that a failed download or load also undoes the configuration change.
    const auto previous = this->configuration();
    if (configuration) {
        // The lock ends with this block: loadModels(folder) reads the configuration through
        // configuration(), which takes the same non-recursive mutex.
        std::lock_guard lock(settingsMutex_);
        configuration_ = *configuration;
    }
    try {
        const auto root = base.value_or(MLModelConfigurationUtils::defaultModelsDirectory());
        const auto modelRepo = repo(chunkSize_);
        const auto modelFolder = root / folderName(modelRepo);
        // One missing file is enough to start the download, so a partly filled folder does not
        // count as cached.
        bool complete = true;
        for (const auto& name : ModelNames::ParakeetEOU::requiredModels())
            complete = complete && fs::exists(modelFolder / name);
        if (complete) {
            logger_.info("Using cached Parakeet EOU models at " + modelFolder.string());
        } else {
            logger_.info("Downloading Parakeet EOU models to " + root.string() + "...");
            DownloadUtils::downloadRepo(modelRepo, root, std::nullopt, progress);
        }
        // This overload takes the recognition lock itself, so the lock must not be held here. The
        // download above therefore does not block recognition with the models already loaded.
        loadModels(modelFolder);
    } catch (...) {
        std::lock_guard lock(settingsMutex_);
        configuration_ = previous;
        throw;
    }
}

void StreamingEouAsrManager::resetCaches()
{
    std::lock_guard recognition(recognitionMutex_);
    resetCachesLocked();
}

void StreamingEouAsrManager::resetCachesLocked()
{
    // Without models there is nothing to reset, and that is not an error.
    if (!loaded_)
        return;
    // All new arrays are made before the first one is stored, so a failed allocation leaves the
    // old caches complete. The last dimension depends on the chunk size: {1, 128, 16} for ms160,
    // {1, 128, 9} for ms320.
    auto preCache = EncoderCacheManager::createZeroArray({1, eouMelBands, preCacheFrames(chunkSize_)},
        MultiArrayDataType::float32);
    auto caches = EncoderCacheManager::createInitialCaches(eouCacheConfig());
    loaded_->preCache = std::move(preCache);
    loaded_->cacheLastChannel = std::move(caches.channel);
    loaded_->cacheLastTime = std::move(caches.time);
    loaded_->cacheLastChannelLen = std::move(caches.length);
}

void StreamingEouAsrManager::appendAudio(const platform::AudioBuffer& buffer)
{
    // Does not take the recognition lock, so audio can be queued while another thread is inside
    // the window loop.
    inbox_.append(buffer);
}

void StreamingEouAsrManager::appendSilence(double seconds)
{
    // Half a second gives 8000 zeros. The range check must come before the cast to size_t, because
    // converting a NaN, negative or too large double is undefined. The upper limit of 2147483647
    // samples is about 134217 seconds.
    const double count = std::trunc(seconds * 16000);
    if (!std::isfinite(count) || count < 0 || count > static_cast<double>(std::numeric_limits<int32_t>::max())) {
        logger_.warning("Ignoring silence of " + std::to_string(seconds) + " seconds");
        return;
    }
    inbox_.appendSamples(std::vector<float>(static_cast<size_t>(count), 0.0f));
}

void StreamingEouAsrManager::processBufferedAudio()
{
    std::lock_guard recognition(recognitionMutex_);
    runWindowLoop();
}

std::string StreamingEouAsrManager::process(const platform::AudioBuffer& buffer)
{
    appendAudio(buffer);
    processBufferedAudio();
    return {};
}

void StreamingEouAsrManager::runWindowLoop()
{
    const int64_t window = windowSamples(chunkSize_);
    // The samples are dropped only after the window has decoded, so a window that throws is still
    // at the front for the next call. Only the shift is dropped, which leaves the overlap for the
    // next window: with 5120 samples queued at ms160, windows start at 0, 1280 and 2560, and 1280
    // samples remain.
    while (auto samples = inbox_.front(window)) {
        processChunk(*samples);
        inbox_.dropFront(shiftSamples(chunkSize_));
    }
}

std::string StreamingEouAsrManager::finish()
{
    std::lock_guard recognition(recognitionMutex_);
    // Every complete window first, then the rest as one padded window: no
    // buffered audio goes undecoded.
    inbox_.endSignal();
    runWindowLoop();
    // takeAll() empties the inbox, so a failed flush has to put the samples back at the front,
    // ahead of audio that arrived meanwhile. A later finish() can then try again.
    auto rest = inbox_.takeAll();
    try {
        StreamingAsrUtils::flushRemainingAudio(rest, windowSamples(chunkSize_),
            [this](std::span<const float> window) { processChunk(window); });
    } catch (...) {
        inbox_.prepend(rest);
        throw;
    }
    // Takes the text but leaves the caches, the decoder state and the end-of-utterance flag as
    // they are; reset() prepares for a new stream.
    return transcript_.take();
}

void StreamingEouAsrManager::reset()
{
    std::lock_guard recognition(recognitionMutex_);
    resetLocked();
}

void StreamingEouAsrManager::resetLocked()
{
    inbox_.clear();
    transcript_.clear();
    processedChunks_ = 0;
    debugFeatureBuffer_.clear();
    // Clearing the flag lets the next stream confirm an end of utterance again.
    eouDetected_ = false;
    eouFirstDetectedAt_.reset();
    totalSamplesProcessed_ = 0;
    try {
        // A cancellation reaches the caller. Other failures are swallowed, so the decoder below is
        // still reset.
        resetCachesLocked();
    } catch (const platform::CancellationError&) {
        throw;
    } catch (...) {
        // The old caches stay.
    }
    if (loaded_)
        loaded_->rnntDecoder.reset();
}

void StreamingEouAsrManager::cleanup()
{
    std::lock_guard recognition(recognitionMutex_);
    // Reset and release share one hold of the lock, so no window can run between them. Afterwards
    // processChunk() throws notInitialized until models are loaded again; the configuration and
    // callbacks stay.
    resetLocked();
    loaded_.reset();
    transcript_.setTokenizer(nullptr);
    logger_.info("StreamingEouAsrManager resources cleaned up");
}

void StreamingEouAsrManager::setPartialCallback(TranscriptCallback callback)
{
    transcript_.setPartialCallback(std::move(callback));
}

void StreamingEouAsrManager::setEouCallback(TranscriptCallback callback)
{
    std::lock_guard lock(settingsMutex_);
    // An empty function is stored as null, so one pointer test decides whether to call. Shared
    // ownership keeps a callback alive while it runs, even if it is replaced meanwhile.
    eouCallback_ = callback ? std::make_shared<const TranscriptCallback>(std::move(callback)) : nullptr;
}

std::string StreamingEouAsrManager::currentTranscript() const
{
    return transcript_.current();
}

void StreamingEouAsrManager::processChunk(std::span<const float> window)
{
    // decodeWindow() dereferences all of these without checking again.
    if (!loaded_ || !loaded_->preCache || !loaded_->cacheLastChannel || !loaded_->cacheLastTime
        || !loaded_->cacheLastChannelLen)
        throw ASRError::notInitialized();
    // The window stays pending after a failure: decoding it again must start
    // from the caches, decoder state and tokens it found, not from the half
    // of it that ran. The copies share the arrays, which are only replaced.
    const Loaded before = *loaded_;
    // Tokens and features are only appended during a window, so their old lengths are enough to
    // undo it. processedChunks_ needs no copy because it is raised as the last step of
    // decodeWindow().
    const size_t tokensBefore = transcript_.count();
    const size_t featuresBefore = debugFeatureBuffer_.size();
    const int64_t samplesBefore = totalSamplesProcessed_;
    const auto candidateBefore = eouFirstDetectedAt_;
    const bool detectedBefore = eouDetected_;
    try {
        decodeWindow(window);
    } catch (...) {
        *loaded_ = before;
        transcript_.truncate(tokensBefore);
        debugFeatureBuffer_.resize(featuresBefore);
        totalSamplesProcessed_ = samplesBefore;
        eouFirstDetectedAt_ = candidateBefore;
        // The flag is set before the callback runs. If the callback throws, the flag falls back
        // here and decoding the window again can confirm the end once more.
        eouDetected_ = detectedBefore;
        throw;
    }
}

void StreamingEouAsrManager::decodeWindow(std::span<const float> window)
{
    auto& models = *loaded_;

    // The values fill a tensor of 1 × 128 × frames, so 17 frames need 2176 values.
    const auto features = melProcessor_->computeFlat(window, 0);
    const int64_t frames = features.frames;
    const auto audioSignal = MultiArray::fromValues({1, eouMelBands, frames}, features.values);
    if (debugFeatures_)
        debugFeatureBuffer_.insert(debugFeatureBuffer_.end(), features.values.begin(), features.values.end());

    const auto output = models.streamingEncoder.prediction(DictionaryFeatureProvider{
        {"audio_signal", audioSignal},
        {"audio_length", MultiArray::fromValues({1}, std::vector<int32_t>{static_cast<int32_t>(frames)})},
        {"pre_cache", *models.preCache},
        {"cache_last_channel", *models.cacheLastChannel},
        {"cache_last_time", *models.cacheLastTime},
        {"cache_last_channel_len", *models.cacheLastChannelLen},
    });
    // The encoder's new caches become the input of the next window. They are replaced before the
    // output is checked; if a later step throws, processChunk() restores the old ones.
    EncoderCacheManager::takeOutput(output, "new_pre_cache", models.preCache);
    EncoderCacheManager::takeOutput(output, "new_cache_last_channel", models.cacheLastChannel);
    EncoderCacheManager::takeOutput(output, "new_cache_last_time", models.cacheLastTime);
    EncoderCacheManager::takeOutput(output, "new_cache_last_channel_len", models.cacheLastChannelLen);
    const auto encoded = output.multiArray("encoded_output");
    if (!encoded)
        throw ASRError::processingFailed("Missing encoder output");
    StreamingEncoderOutput::requireFrameLayout(*encoded, fs::path(ModelNames::ParakeetEOU::encoderFile).stem().string());

    const auto decoded = models.rnntDecoder.decode(*encoded, 0, encoderFrames(chunkSize_), false);
    transcript_.append(decoded.tokenIds);
    // Counts the shift and not the window, so overlapping audio is counted once: three windows at
    // ms160 add 3840 samples. It must precede the check below, which uses this total as its clock.
    totalSamplesProcessed_ += shiftSamples(chunkSize_);

    // A window without the end token, or with any text token beside it, cancels the candidate, so
    // the wait starts over.
    if (!decoded.eouDetected || !decoded.tokenIds.empty()) {
        eouFirstDetectedAt_.reset();
    } else if (!eouFirstDetectedAt_) {
        eouFirstDetectedAt_ = totalSamplesProcessed_.load();
        logger_.debug("EOU candidate at chunk " + std::to_string(processedChunks_) + ", starting debounce timer");
    }
    if (eouFirstDetectedAt_) {
        // Time is measured in audio, not by the wall clock. At ms160 each window adds 1280 * 1000
        // / 16000 = 80 ms, so a debounce of 1280 ms is met 16 windows after the candidate; at
        // ms1280 one further window is enough. A debounce of 0 confirms in the candidate's own
        // window.
        const int64_t elapsed = (totalSamplesProcessed_ - *eouFirstDetectedAt_) * 1000 / 16000;
        if (elapsed >= eouDebounceMs_ && !eouDetected_) {
            eouDetected_ = true;
            logger_.info("EOU confirmed at chunk " + std::to_string(processedChunks_) + " after "
                + std::to_string(elapsed) + "ms silence");
            std::shared_ptr<const TranscriptCallback> callback;
            {
                // The callback is copied under the lock and called outside it, so it may itself
                // call setEouCallback(). The recognition lock is still held during the call, so it
                // must not call reset(), finish() or other methods that take that lock.
                std::lock_guard lock(settingsMutex_);
                callback = eouCallback_;
            }
            if (callback && transcript_.hasTokenizer())
                (*callback)(transcript_.current());
        }
    }
    // Stays last, so a window that throws is not counted.
    ++processedChunks_;
}

void StreamingEouAsrManager::dumpDebugFeatures(const fs::path& file) const
{
    platform::Json json = platform::Json::object();
    {
        // The features are copied under the lock; formatting and writing happen after its release,
        // so a slow disk does not hold up recognition. The list is empty unless debugFeatures_ is
        // set.
        std::lock_guard recognition(recognitionMutex_);
        json["mel_features"] = debugFeatureBuffer_;
        json["count"] = debugFeatureBuffer_.size();
    }
    const auto text = platform::writeJson(json, {.prettyPrinted = true});
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // A file that could not be opened also leaves the stream in a failed state, so this one test
    // covers both opening and writing.
    if (!out)
        throw ASRError::processingFailed("Could not write " + file.string());
    logger_.info("Dumped " + std::to_string(json["count"].get<size_t>()) + " features to " + file.string());
}

} // namespace zerrant
