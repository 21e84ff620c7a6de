#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowAsrInternals.h"

#include "ZerrantAudio/ASR/ASRConfig.h"
#include "ZerrantAudio/ASR/Parakeet/AsrManager.h"
#include "ZerrantAudio/ASR/Parakeet/AsrModels.h"
#include "ZerrantAudio/Shared/ASRError.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/ML/MultiArrayConstraint.h"
#include "Platform/Text/UnicodeText.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace zerrant {

namespace {

// A duration validate() accepted as a whole number of samples.
int64_t windowSamples(double seconds)
{
    return static_cast<int64_t>(seconds * static_cast<double>(SlidingWindowAsrManager::sampleRate));
}

const SlidingWindowAsrConfig& checkedConfig(const SlidingWindowAsrConfig& config)
{
    config.validate();
    return config;
}

// The first model input length, from the shortest, that the schedule can
// make and `constraint` refuses ([1, n] arrays). Windows reach the model
// extended to at least `minimum` samples. Regular windows are C + R +
// min(kC, L) long, k = 0, 1, …; a flush window may be of any length from 1 to
// L + C, as the stream ends where it will.
std::optional<int64_t> firstRefusedLength(const platform::MultiArrayConstraint& constraint, int64_t minimum,
    int64_t left, int64_t chunk, int64_t right)
{
    const auto allows = [&](int64_t length) { return constraint.allows({1, length}); };
    if (!allows(minimum))
        return minimum;
    const int64_t longest = left + chunk + right;
    if (longest <= minimum)
        return std::nullopt;
    // A range, or no shape at all, allows every length between two it allows.
    const auto type = constraint.shapeConstraint.type;
    if (type == platform::ShapeConstraintType::range
        || (type == platform::ShapeConstraintType::unspecified && constraint.shape.empty()))
        return allows(longest) ? std::nullopt : std::optional<int64_t>(longest);
    // A fixed or enumerated shape: each length allowed is another of its few
    // shapes, so both walks end after as many steps.
    const int64_t longestFlush = left + chunk;
    for (int64_t length = minimum + 1; length <= longestFlush; ++length)
        if (!allows(length))
            return length;
    const int64_t covered = std::max(minimum, longestFlush);
    int64_t k = covered >= chunk + right ? (covered - chunk - right) / chunk + 1 : 0;
    for (;; ++k) {
        const int64_t length = chunk + right + std::min(k * chunk, left);
        if (length > covered && !allows(length))
            return length;
        if (k * chunk >= left)
            return std::nullopt;
    }
}

} // namespace

SlidingWindowAsrManager::SlidingWindowAsrManager(SlidingWindowAsrConfig config)
    : config_(checkedConfig(config))
    , chunkSamples_(windowSamples(config_.chunkSeconds))
    , leftContextSamples_(windowSamples(config_.leftContextSeconds))
    , rightContextSamples_(windowSamples(config_.rightContextSeconds))
    , input_(platform::makeChannel<platform::AudioBuffer>())
    , updates_(std::make_shared<UpdateRoute>())
    , converter_(static_cast<double>(sampleRate))
{
    logger_.info("Initialized SlidingWindowAsrManager with config: " + config_.describe());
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

void SlidingWindowAsrManager::checkWindowsFit(const AsrModels& models) const
{
    // Every length a window can reach the preprocessor with, not only the
    // longest: a shape that refuses one would fail those windows one by one.
    const auto* input = models.preprocessor().modelDescription().input("audio_signal");
    if (!input || !input->multiArrayConstraint)
        return;
    const auto& constraint = *input->multiArrayConstraint;
    if (const auto refused
        = firstRefusedLength(constraint, minimumModelSamples, leftContextSamples_, chunkSamples_, rightContextSamples_))
        throw SlidingWindowAsrError::invalidConfiguration("windows of " + std::to_string(*refused)
            + " samples do not fit the preprocessor's audio_signal " + constraint.allowedShapesText());
}

void SlidingWindowAsrManager::loadModels(const AsrModels& models)
{
    logger_.info("Loading SlidingWindowAsrManager with provided models");
    // Ready before it is published: a running stream's next window takes
    // whatever manager is in place, and never one still without models.
    auto manager = AsrManager::make(makeAsrConfig());
    manager->initialize(models);
    {
        std::lock_guard lock(mutex_);
        // A running stream goes on with the new transcriber, so it must take
        // the stream's windows as start() made sure the old one did;
        // otherwise the old one stays.
        if (recognizerTask_ && !recognizerTask_->isFinished())
            checkWindowsFit(models);
        asrManager_ = manager;
    }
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

    if (const auto models = manager->asrModels())
        checkWindowsFit(*models);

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
        } catch (const platform::CancellationError&) {
            throw;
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
