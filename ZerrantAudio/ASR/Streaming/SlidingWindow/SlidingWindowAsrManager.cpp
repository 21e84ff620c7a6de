#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowAsrInternals.h"

#include "ZerrantAudio/ASR/ASRConfig.h"
#include "ZerrantAudio/ASR/Parakeet/AsrManager.h"
#include "ZerrantAudio/ASR/Parakeet/AsrModels.h"
#include "ZerrantAudio/Shared/ASRError.h"
#include "ZerrantAudio/Shared/NumberText.h"

#include "Platform/Text/UnicodeText.h"

#include <cmath>
#include <utility>

namespace zerrant {

namespace {

// Far beyond any stream, and small enough that window arithmetic never overflows.
constexpr double maximumSampleCount = 1099511627776.0; // 2^40

int64_t configuredSamples(double seconds, const char* name)
{
    if (!std::isfinite(seconds) || seconds < 0)
        throw SlidingWindowAsrError::invalidConfiguration(std::string(name)
            + " must be a finite number of seconds, not negative (got " + shortestText(seconds) + ")");
    const double samples = seconds * static_cast<double>(SlidingWindowAsrManager::sampleRate);
    if (samples > maximumSampleCount)
        throw SlidingWindowAsrError::invalidConfiguration(std::string(name) + " is too long (" + shortestText(seconds) + "s)");
    return static_cast<int64_t>(samples);
}

const SlidingWindowAsrConfig& checkedConfig(const SlidingWindowAsrConfig& config)
{
    configuredSamples(config.hypothesisChunkSeconds, "hypothesisChunkSeconds");
    configuredSamples(config.minContextForConfirmation, "minContextForConfirmation");
    if (configuredSamples(config.chunkSeconds, "chunkSeconds") < 1)
        throw SlidingWindowAsrError::invalidConfiguration("chunkSeconds must cover at least one sample (got "
            + shortestText(config.chunkSeconds) + "s)");
    return config;
}

} // namespace

SlidingWindowAsrManager::SlidingWindowAsrManager(SlidingWindowAsrConfig config)
    : config_(checkedConfig(config))
    , chunkSamples_(configuredSamples(config_.chunkSeconds, "chunkSeconds"))
    , leftContextSamples_(configuredSamples(config_.leftContextSeconds, "leftContextSeconds"))
    , rightContextSamples_(configuredSamples(config_.rightContextSeconds, "rightContextSeconds"))
    , input_(platform::makeChannel<platform::AudioBuffer>())
    , updates_(std::make_shared<UpdateRoute>())
    , converter_(static_cast<double>(sampleRate))
{
    logger_.info("Initialized SlidingWindowAsrManager with config: chunk=" + shortestText(config_.chunkSeconds)
        + "s left=" + shortestText(config_.leftContextSeconds) + "s right=" + shortestText(config_.rightContextSeconds)
        + "s");
}

SlidingWindowAsrManager::~SlidingWindowAsrManager()
{
    std::shared_ptr<platform::Task> task;
    {
        std::lock_guard lock(mutex_);
        task = recognizerTask_;
    }
    if (task)
        task->cancel();
    input_.first.finish();
    if (task)
        task->join();
}

ASRConfig SlidingWindowAsrManager::makeAsrConfig() const
{
    return ASRConfig(static_cast<int>(sampleRate), config_.tdtConfig.value_or(TdtConfig::defaultConfig()), 1024, 4, true,
        480000, true, false);
}

void SlidingWindowAsrManager::loadModels(const std::optional<std::filesystem::path>& directory,
    const DownloadUtils::ProgressHandler& progressHandler)
{
    logger_.info("Loading ASR models...");
    const auto folder = AsrModels::download(directory, false, AsrModelVersion::v3, ParakeetEncoderPrecision::int8,
        progressHandler);
    loadModels(AsrModels::load(folder, std::nullopt, AsrModelVersion::v3, ParakeetEncoderPrecision::int8, progressHandler));
}

void SlidingWindowAsrManager::loadModels(const AsrModels& models)
{
    logger_.info("Loading SlidingWindowAsrManager with provided models");
    auto manager = AsrManager::make(makeAsrConfig());
    {
        std::lock_guard lock(mutex_);
        asrManager_ = manager;
    }
    manager->initialize(models);
    logger_.info("SlidingWindowAsrManager loaded successfully");
}

void SlidingWindowAsrManager::start(AudioSource source)
{
    std::shared_ptr<AsrManager> manager;
    {
        std::lock_guard lock(mutex_);
        manager = asrManager_;
    }
    if (!manager)
        throw ASRError::notInitialized();

    // Longer windows than the standard one reach the preprocessor whole.
    const int64_t windowSamples = leftContextSamples_ + chunkSamples_ + rightContextSamples_;
    if (windowSamples > minimumModelSamples) {
        if (const auto models = manager->asrModels()) {
            const auto* input = models->preprocessor().modelDescription().input("audio_signal");
            if (input && input->multiArrayConstraint && !input->multiArrayConstraint->allows({1, windowSamples}))
                throw SlidingWindowAsrError::invalidConfiguration("windows of " + std::to_string(windowSamples)
                    + " samples do not fit the preprocessor's audio_signal "
                    + input->multiArrayConstraint->allowedShapesText());
        }
    }

    const std::string sourceName(rawValue(source));
    logger_.info("Starting sliding-window ASR engine for source: " + sourceName + "...");
    TdtDecoderState fresh(manager->decoderLayerCount());

    // The input has one consumer: an earlier task ends before the new one starts.
    std::shared_ptr<platform::Task> previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::exchange(recognizerTask_, nullptr);
    }
    if (previous) {
        previous->cancel();
        previous->join();
    }
    std::lock_guard lock(mutex_);
    audioSource_ = source;
    decoderState_ = std::move(fresh);
    segmentIndex_ = 0;
    lastProcessedFrame_ = 0;
    accumulatedTokens_.clear();
    startTime_ = std::chrono::system_clock::now();
    recognizerTask_ = std::make_shared<platform::Task>([this] { runRecognition(); }, "SlidingWindowASR");
    logger_.info("Sliding-window ASR engine started successfully");
}

void SlidingWindowAsrManager::streamAudio(platform::AudioBuffer buffer)
{
    input_.first.send(std::move(buffer));
}

std::string SlidingWindowAsrManager::finish()
{
    logger_.info("Finishing sliding-window ASR...");
    input_.first.finish();
    std::shared_ptr<platform::Task> task;
    {
        std::lock_guard lock(mutex_);
        task = recognizerTask_;
    }
    if (task) {
        try {
            task->wait();
        } catch (const std::exception& error) {
            logger_.error(std::string("Recognition task failed: ") + error.what());
            throw;
        }
    }

    std::string text;
    std::shared_ptr<AsrManager> manager;
    std::vector<int64_t> tokens;
    {
        std::lock_guard lock(mutex_);
        if (customVocabulary_ && vocabularyRescorer_) {
            text = joinedTranscripts();
        } else if (!accumulatedTokens_.empty() && asrManager_) {
            manager = asrManager_;
            tokens.assign(accumulatedTokens_.begin(), accumulatedTokens_.end());
        } else {
            text = joinedTranscripts();
        }
    }
    if (manager)
        text = manager->tokensToText(tokens);
    logger_.info("Final transcription: " + std::to_string(platform::characterCount(text)) + " characters");
    return text;
}

void SlidingWindowAsrManager::reset()
{
    std::lock_guard lock(mutex_);
    volatileTranscript_.clear();
    confirmedTranscript_.clear();
    processedChunks_ = 0;
    startTime_ = std::chrono::system_clock::now();
    sampleBuffer_.clear();
    bufferStartIndex_ = 0;
    nextWindowCenterStart_ = 0;
    converter_.reset();
    if (asrManager_) {
        try {
            decoderState_ = TdtDecoderState(asrManager_->decoderLayerCount());
        } catch (const std::exception& error) {
            logger_.error(std::string("Failed to reset decoder state: ") + error.what());
        }
    }
    segmentIndex_ = 0;
    lastProcessedFrame_ = 0;
    accumulatedTokens_.clear();
    ++generation_;
    logger_.info("SlidingWindowAsrManager reset for source: " + std::string(rawValue(audioSource_)));
}

void SlidingWindowAsrManager::cancel()
{
    // The task is cancelled before the input ends, so that the end of the
    // input never starts a flush.
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        if (recognizerTask_)
            recognizerTask_->cancel();
    }
    input_.first.finish();
    std::optional<platform::ChannelSender<SlidingWindowTranscriptionUpdate>> sender;
    {
        std::lock_guard lock(updates_->mutex);
        sender = std::exchange(updates_->sender, std::nullopt);
    }
    // Outside the route's lock: finishing runs the stream's termination handler.
    if (sender)
        sender->finish();
    logger_.info("SlidingWindowAsrManager cancelled");
}

void SlidingWindowAsrManager::cleanup()
{
    cancel();
    std::shared_ptr<AsrManager> manager;
    {
        std::lock_guard lock(mutex_);
        manager = std::exchange(asrManager_, nullptr);
    }
    if (manager)
        manager->cleanup();
    logger_.info("SlidingWindowAsrManager resources cleaned up");
}

std::string SlidingWindowAsrManager::volatileTranscript() const
{
    std::lock_guard lock(mutex_);
    return volatileTranscript_;
}

std::string SlidingWindowAsrManager::confirmedTranscript() const
{
    std::lock_guard lock(mutex_);
    return confirmedTranscript_;
}

AudioSource SlidingWindowAsrManager::source() const
{
    std::lock_guard lock(mutex_);
    return audioSource_;
}

void SlidingWindowAsrManager::setModelPass(ModelPass pass)
{
    std::lock_guard lock(mutex_);
    modelPass_ = std::move(pass);
}

void SlidingWindowAsrManager::setKeywordPass(KeywordPass pass)
{
    std::lock_guard lock(mutex_);
    keywordPass_ = std::move(pass);
}

std::string SlidingWindowAsrManager::joinedTranscripts() const
{
    return slidingwindow::joinedNonEmpty(confirmedTranscript_, volatileTranscript_);
}

} // namespace zerrant
