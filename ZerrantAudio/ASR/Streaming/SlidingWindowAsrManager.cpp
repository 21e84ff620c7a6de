/*
 * Transcribes live audio by sliding a window over it. Callers push buffers into a channel; one
 * recognition task converts them, cuts windows with context on both sides, runs the model, removes
 * tokens repeated from the previous window and publishes an update. Models must be loaded before
 * start, and finish closes the input and waits for the task. mutex_ guards the state that callers
 * and task share and is let go during inference and rescoring; generation_ marks work that a reset
 * or cancel has made stale.
 */
#include "ZerrantAudio/ASR/Streaming/SlidingWindowAsrManager.h"

#include "ZerrantAudio/ASR/ASRConfig.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CtcKeywordSpotter.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CtcModels.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CtcTokenizer.h"
#include "ZerrantAudio/ASR/Parakeet/AsrManager.h"
#include "ZerrantAudio/ASR/Parakeet/AsrModels.h"
#include "ZerrantAudio/Shared/ASRError.h"
#include "ZerrantAudio/Shared/NumberText.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Text/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zerrant {

namespace {

// Far beyond any stream, and small enough that window arithmetic never overflows.
constexpr double maximumSampleCount = 1099511627776.0; // 2^40

// Turns a length in seconds into samples, cutting off any fraction. Both checks come before the
// cast, since converting NaN or an out-of-range double to int64_t is undefined. With each part at
// most 2^40, the three parts of a window add up to at most 3 x 2^40, far below the int64_t limit.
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

// Returns its argument so that the constructor can check before storing. The first two results are
// dropped because only the checks matter; the context lengths are checked when their sample counts
// are initialised.
const SlidingWindowAsrConfig& checkedConfig(const SlidingWindowAsrConfig& config)
{
    configuredSamples(config.hypothesisChunkSeconds, "hypothesisChunkSeconds");
    configuredSamples(config.minContextForConfirmation, "minContextForConfirmation");
    // The chunk is the step from one window to the next, and a step of zero could yield the same
    // window for ever.
    if (configuredSamples(config.chunkSeconds, "chunkSeconds") < 1)
        throw SlidingWindowAsrError::invalidConfiguration("chunkSeconds must cover at least one sample (got "
            + shortestText(config.chunkSeconds) + "s)");
    return config;
}

// Puts one space between the parts, and none when a side is empty: "a" and "" give "a", so windows
// without text leave no stray blanks.
std::string joinedNonEmpty(const std::string& first, const std::string& second)
{
    if (first.empty())
        return second;
    if (second.empty())
        return first;
    return first + " " + second;
}

} // namespace

// Where updates go. It is shared apart from the manager so that a stream's termination handler,
// which holds it weakly, may run after the manager is gone. streamId rises with each new stream
// and tells a handler whether its own stream is still attached.
struct SlidingWindowAsrManager::UpdateRoute {
    std::mutex mutex;
    std::optional<platform::ChannelSender<SlidingWindowTranscriptionUpdate>> sender;
    uint64_t streamId = 0;
};

// What one window's rescoring needs, copied while mutex_ is held so that the rescoring itself can
// run unlocked.
struct SlidingWindowAsrManager::Boosting {
    std::shared_ptr<const CtcKeywordSpotter> spotter;
    std::shared_ptr<const VocabularyRescorer> rescorer;
    CustomVocabularyContext vocabulary;
    std::optional<ContextBiasingConstants::VocabSizeConfig> sizeConfig;
    KeywordPass keywordPass;
};

// The sample counts are computed from config_, and members are initialised in the order of their
// declaration, so config_ must be declared before them. A bad config throws here and no manager
// comes to exist.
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

// The task's lambda holds a bare this, so the task must end before the members go. The join
// happens with mutex_ released, because the task may need that lock to reach its end.
SlidingWindowAsrManager::~SlidingWindowAsrManager()
{
    input_.first.finish();
    std::shared_ptr<platform::Task> task;
    {
        std::lock_guard lock(mutex_);
        task = recognizerTask_;
    }
    if (task) {
        task->cancel();
        task->join();
    }
}

ASRConfig SlidingWindowAsrManager::makeAsrConfig() const
{
    return ASRConfig(static_cast<int>(sampleRate), config_.tdtConfig.value_or(TdtConfig::defaultConfig()), 1024, 4, true,
        480000, true, false);
}

// Boosting takes effect only when both vocabulary and rescorer are set. The rescorer comes last,
// after the tokenizer has been loaded from the cache directory without the lock; if that load
// throws on a first call, recognition goes on without boosting.
void SlidingWindowAsrManager::configureVocabularyBoosting(CustomVocabularyContext vocabulary, const CtcModels& ctcModels,
    std::optional<VocabularyRescorer::Config> config)
{
    auto spotter = std::make_shared<CtcKeywordSpotter>(ctcModels, static_cast<int64_t>(ctcModels.vocabulary().size()));
    spotter->sampleRate = sampleRate;
    spotter->maxModelSamples = minimumModelSamples;
    spotter->chunkOverlapSamples = 32000;
    spotter->debugMode = false;
    spotter->temperature = 1.0f;
    spotter->blankBias = 0.0f;
    const auto termCount = static_cast<int64_t>(vocabulary.terms.size());
    {
        std::lock_guard lock(mutex_);
        customVocabulary_ = vocabulary;
        ctcSpotter_ = spotter;
        vocabSizeConfig_ = ContextBiasingConstants::rescorerConfig(termCount);
    }

    auto tokenizer = std::make_shared<const CtcTokenizer>(
        CtcTokenizer::load(CtcModels::defaultCacheDirectory(ctcModels.variant())));
    auto rescorer = std::make_shared<VocabularyRescorer>(*spotter, std::move(vocabulary), std::move(tokenizer),
        config.value_or(VocabularyRescorer::Config{true, 3}));
    rescorer->debugMode = false;
    rescorer->useBKTree = false;
    rescorer->bkTree.reset();
    rescorer->bkTreeMaxDistance = 3;
    {
        std::lock_guard lock(mutex_);
        vocabularyRescorer_ = std::move(rescorer);
    }
    const bool isLarge = termCount > ContextBiasingConstants::largeVocabThreshold;
    logger_.info("Vocabulary boosting configured with " + std::to_string(termCount) + " terms (isLargeVocab: "
        + (isLarge ? "true" : "false") + ")");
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

// Each start replaces the earlier task and begins with a fresh decoder state and no accepted
// tokens. The model check and the new decoder state come before the earlier task is stopped, so a
// start that fails there leaves that task running.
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
    // Shorter windows are zero-filled to minimumModelSamples before inference, so only longer ones
    // ask for another input shape. A model that describes no such input, or no constraint on it,
    // is not checked.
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
        // Joined with mutex_ free, since the earlier task may be waiting for it, in takeWindow for
        // instance.
        previous->cancel();
        previous->join();
    }
    // One lock covers the field resets and the task's creation, so the new task cannot take a
    // window before the state is complete.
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

// Only queues the buffer. Conversion and recognition happen on the task, so their errors are
// logged there and do not reach this caller.
void SlidingWindowAsrManager::streamAudio(platform::AudioBuffer buffer)
{
    input_.first.send(std::move(buffer));
}

// One stream is attached at a time, and a new call takes over the route. If stream 1 ends after
// stream 2 was attached, its handler compares 1 with 2 and leaves the sender alone.
platform::ChannelReceiver<SlidingWindowTranscriptionUpdate> SlidingWindowAsrManager::transcriptionUpdates()
{
    auto [sender, receiver] = platform::makeChannel<SlidingWindowTranscriptionUpdate>();
    uint64_t streamId = 0;
    std::optional<platform::ChannelSender<SlidingWindowTranscriptionUpdate>> earlier;
    {
        std::lock_guard lock(updates_->mutex);
        earlier = std::exchange(updates_->sender, sender);
        streamId = ++updates_->streamId;
    }
    // The earlier stream ends (its reader is not left waiting for updates
    // that go elsewhere); outside the lock, which its handler takes.
    earlier.reset();
    // The route owns a sender, so a strong pointer in that sender's handler could keep both alive
    // for ever.
    std::weak_ptr<UpdateRoute> route = updates_;
    sender.setOnTermination([route, streamId] {
        if (const auto held = route.lock()) {
            // Declared before the lock and so destroyed after it: the sender goes away with the
            // mutex free, as ending a stream runs a handler that takes that mutex.
            std::optional<platform::ChannelSender<SlidingWindowTranscriptionUpdate>> dropped;
            std::lock_guard lock(held->mutex);
            // Only this stream's own writer: a later stream stays attached.
            if (held->streamId == streamId)
                dropped = std::exchange(held->sender, std::nullopt);
        }
    });
    return std::move(receiver);
}

// Closing the input lets the task work through the queued buffers and flush the tail, and the wait
// makes the text below complete. A failure of the task is logged and thrown on to the caller.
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
        // Rescored wording exists only in the transcripts, because tokens are accepted before
        // rescoring. Without boosting, all tokens are decoded in one go, so a word split between
        // two windows is not parted by the space that joins transcripts.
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

// Puts the stream back to sample zero but leaves the task, the models and the vocabulary in place.
// If no new decoder state can be made, the old one stays and the rest of the reset still goes
// ahead.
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
    // A window in progress was cut from the old audio; the new number makes processWindow drop it
    // at its next check.
    ++generation_;
    logger_.info("SlidingWindowAsrManager reset for source: " + std::string(rawValue(audioSource_)));
}

// Asks the task to stop without waiting for it, ends the update stream and keeps the transcripts
// so far. Raising the generation stops a window in progress from adding to them.
void SlidingWindowAsrManager::cancel()
{
    input_.first.finish();
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        if (recognizerTask_)
            recognizerTask_->cancel();
    }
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
        // Taking the pointer out under the lock means a second call finds null and skips the
        // manager's cleanup, which itself runs unlocked.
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

// A pass set here runs in place of the manager's own inference, and an empty one brings that back.
// processWindow copies it as it begins a window, so a change holds from the next window on.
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

// Takes no lock, so the caller must hold mutex_, as finish does. Confirmed text comes first
// because it is the older part.
std::string SlidingWindowAsrManager::joinedTranscripts() const
{
    return joinedNonEmpty(confirmedTranscript_, volatileTranscript_);
}

void SlidingWindowAsrManager::runRecognition()
{
    logger_.info("Recognition task started, waiting for audio...");
    while (true) {
        std::optional<platform::AudioBuffer> buffer;
        try {
            buffer = input_.second.receive();
        } catch (const platform::CancellationError&) {
            return;
        }
        if (!buffer)
            break;
        // Cancelled: buffers still queued are not transcribed.
        if (platform::isCancelled())
            return;
        appendAndProcess(*buffer);
        if (platform::isCancelled())
            return;
    }
    {
        std::lock_guard lock(mutex_);
        // Samples the converter still holds follow those already in the buffer, so they must be
        // appended before the flush looks for the end of the audio.
        auto tail = converter_.finish();
        sampleBuffer_.insert(sampleBuffer_.end(), tail.begin(), tail.end());
    }
    flushRemaining();
    logger_.info("Recognition task completed");
}

void SlidingWindowAsrManager::appendAndProcess(const platform::AudioBuffer& buffer)
{
    try {
        std::lock_guard lock(mutex_);
        if (buffer.frameCount() > 0 && buffer.channelCount() > 0) {
            const auto mono = buffer.mixedToMono();
            auto samples = converter_.convert(mono, buffer.sampleRate());
            sampleBuffer_.insert(sampleBuffer_.end(), samples.begin(), samples.end());
        }
    } catch (const platform::CancellationError&) {
        return;
    } catch (...) {
        // Unwinding has released mutex_ before this handler runs, so recovery may lock it. The
        // failed buffer is left out and the next one carries on.
        if (platform::isCancelled())
            return;
        const auto wrapped = SlidingWindowAsrError::audioBufferProcessingFailed(std::current_exception());
        logger_.error(std::string("Audio buffer processing error: ") + wrapped.what());
        attemptErrorRecovery(std::make_exception_ptr(wrapped));
        return;
    }
    while (auto window = takeWindow(false))
        processWindow(*window);
}

void SlidingWindowAsrManager::flushRemaining()
{
    while (auto window = takeWindow(true))
        processWindow(*window);
}

// Cuts the next window and moves the centre on, or returns nothing. A normal window waits until
// chunk and right context are both there; a flushed one ends with its chunk or with the audio,
// whichever comes first. With left 20, chunk 100 and right 30, centre 100 gives samples 80 to 230
// and needs 230 received. Flushing with 170 received gives 80 to 170, and that is the last.
std::optional<SlidingWindowAsrManager::Window> SlidingWindowAsrManager::takeWindow(bool flushing)
{
    std::lock_guard lock(mutex_);
    const int64_t bufferEnd = bufferStartIndex_ + static_cast<int64_t>(sampleBuffer_.size());
    const int64_t centreStart = nextWindowCenterStart_;
    int64_t windowEnd = 0;
    int64_t advance = chunkSamples_;
    bool isLast = false;
    if (!flushing) {
        windowEnd = centreStart + chunkSamples_ + rightContextSamples_;
        if (bufferEnd < windowEnd)
            return std::nullopt;
    } else {
        if (centreStart >= bufferEnd)
            return std::nullopt;
        advance = std::min(bufferEnd - centreStart, chunkSamples_);
        if (advance < 1)
            return std::nullopt;
        windowEnd = centreStart + advance;
        isLast = windowEnd >= bufferEnd;
    }
    const int64_t leftStart = std::max<int64_t>(0, centreStart - leftContextSamples_);
    const int64_t from = std::max<int64_t>(0, leftStart - bufferStartIndex_);
    const int64_t to = windowEnd - bufferStartIndex_;
    if (to <= from)
        return std::nullopt;

    Window window;
    window.samples.assign(sampleBuffer_.begin() + from, sampleBuffer_.begin() + to);
    window.startSample = leftStart;
    window.isLastChunk = isLast;
    window.generation = generation_;

    // The buffer keeps the next window's left context onward.
    nextWindowCenterStart_ += advance;
    // In that example the centre moves from 100 to 200 and the next window starts at 180. The
    // buffer began at 80, so 100 samples go; the right context from 200 on stays, as it belongs to
    // the next chunk.
    const int64_t drop = std::max<int64_t>(0, nextWindowCenterStart_ - leftContextSamples_) - bufferStartIndex_;
    if (drop >= 1 && static_cast<int64_t>(sampleBuffer_.size()) >= drop) {
        sampleBuffer_.erase(sampleBuffer_.begin(), sampleBuffer_.begin() + drop);
        bufferStartIndex_ += drop;
    }
    return window;
}

// Runs only on the recognition task, one window after the other, so each window starts from the
// decoder state and tokens the one before left. Shared state is copied under the lock, and the
// generation is checked again before each write back.
void SlidingWindowAsrManager::processWindow(const Window& window)
{
    const auto started = std::chrono::steady_clock::now();
    std::shared_ptr<AsrManager> manager;
    std::optional<TdtDecoderState> state;
    std::vector<int> previous;
    ModelPass pass;
    int64_t boundarySearchFrames = 0;
    {
        std::lock_guard lock(mutex_);
        if (window.generation != generation_)
            return;
        if (!decoderState_) {
            logger_.error("Decoder state not initialized");
            return;
        }
        if (!asrManager_)
            return;
        manager = asrManager_;
        state = decoderState_;
        // The merge looks at no more than the last 15 accepted tokens.
        const size_t tail = std::min<size_t>(accumulatedTokens_.size(), 32);
        previous.assign(accumulatedTokens_.end() - static_cast<std::ptrdiff_t>(tail), accumulatedTokens_.end());
        pass = modelPass_;
        boundarySearchFrames = manager->config().tdtConfig.boundarySearchFrames;
    }

    auto [samples, actualLength] = AsrManager::padAudio(window.samples, previous.empty());
    if (static_cast<int64_t>(samples.size()) < minimumModelSamples)
        samples.resize(static_cast<size_t>(minimumModelSamples), 0.0f);

    TdtHypothesis hypothesis;
    try {
        if (platform::isCancelled())
            return;
        if (pass)
            hypothesis = pass(*manager, samples, actualLength, *state, window.isLastChunk);
        else
            hypothesis = manager->runInference(samples, actualLength, std::nullopt, *state, 0, window.isLastChunk, 0)
                             .hypothesis;
    } catch (const platform::CancellationError&) {
        return;
    } catch (...) {
        if (platform::isCancelled())
            return;
        // The original error travels inside the wrapped one, and the wrapper's kind is what makes
        // recovery reset the decoder state.
        const auto wrapped = SlidingWindowAsrError::modelProcessingFailed(std::current_exception());
        logger_.error(std::string("Model processing error: ") + wrapped.what());
        attemptErrorRecovery(std::make_exception_ptr(wrapped));
        return;
    }

    std::vector<int> ids(hypothesis.ySequence.begin(), hypothesis.ySequence.end());
    std::vector<int> frames(hypothesis.timestamps.begin(), hypothesis.timestamps.end());
    std::vector<float> confidences = hypothesis.tokenConfidences;
    if (!previous.empty() && !ids.empty()) {
        auto [remaining, removed] = AsrManager::mergeChunkTokens(previous, ids, 12, boundarySearchFrames);
        ids = std::move(remaining);
        // Keeps the three lists paired by index: if merging removes 3 of 8 ids, the first 3 frames
        // and confidences go too.
        const auto cut = [removed = removed](auto& values) {
            values.erase(values.begin(), values.begin() + std::min<int64_t>(removed, static_cast<int64_t>(values.size())));
        };
        cut(frames);
        cut(confidences);
    }
    const int64_t frameOffset = window.startSample / frameSamples;
    for (auto& frame : frames)
        frame += static_cast<int>(frameOffset);

    const std::vector<int64_t> wideIds(ids.begin(), ids.end());
    const std::string text = manager->tokensToText(wideIds);
    const auto vocabulary = manager->vocabulary();
    const auto timings = AsrManager::createTokenTimings(ids, frames, confidences, {}, *vocabulary);
    const float confidence = AsrManager::calculateConfidence(static_cast<int64_t>(ids.size()),
        platform::trimmingWhitespace(text).empty(), confidences);
    const double processingTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    bool confirmable = false;
    double received = 0;
    std::optional<Boosting> boosting;
    {
        std::lock_guard lock(mutex_);
        if (window.generation != generation_)
            return;
        decoderState_ = std::move(state);
        accumulatedTokens_.insert(accumulatedTokens_.end(), ids.begin(), ids.end());
        if (!frames.empty())
            lastProcessedFrame_ = std::max<int64_t>(lastProcessedFrame_, *std::max_element(frames.begin(), frames.end()));
        ++segmentIndex_;
        ++processedChunks_;
        logger_.debug("Processed chunk " + std::to_string(processedChunks_) + ": '" + text + "' in "
            + fixedText(processingTime, 3) + "s");
        // This is all the audio converted so far, not the end of this window, so right context
        // counts towards minContextForConfirmation as well.
        received = static_cast<double>(bufferStartIndex_ + static_cast<int64_t>(sampleBuffer_.size()))
            / static_cast<double>(sampleRate);
        confirmable = confidence >= static_cast<float>(config_.confirmationThreshold)
            && received >= config_.minContextForConfirmation;
        if (confirmable && customVocabulary_ && vocabularyRescorer_ && asrManager_)
            boosting = Boosting{ctcSpotter_, vocabularyRescorer_, *customVocabulary_, vocabSizeConfig_, keywordPass_};
    }

    std::string windowText = text;
    if (boosting) {
        // Uses the frame offset, not startSample, so that rescoring takes off what was added to
        // the frames above, rounding included.
        const double timeOffset = static_cast<double>(frameOffset) * static_cast<double>(frameSamples)
            / static_cast<double>(sampleRate);
        if (auto output = applyVocabularyRescoring(*boosting, text, timings, window.samples, timeOffset))
            windowText = output->text;
    }

    // Rescoring ran unlocked, hence the third check. Transcripts change before the update goes out
    // and under the same lock, so a reader who reacts to an update by asking for the transcripts
    // finds its text there.
    std::lock_guard lock(mutex_);
    if (window.generation != generation_)
        return;
    updateTranscripts(windowText, confidence, confirmable, received);
    publish({windowText, confirmable, confidence, std::chrono::system_clock::now(), ids, timings});
}

// Gives a result only when the rescorer changed the text; nullopt tells processWindow to keep the
// decoded wording. A failing keyword pass is logged and costs just the rescoring, but a
// cancellation is passed on and ends the task's work.
std::optional<VocabularyRescorer::RescoreOutput> SlidingWindowAsrManager::applyVocabularyRescoring(
    const Boosting& boosting, const std::string& text, const std::vector<TokenTiming>& tokenTimings,
    std::span<const float> audioSamples, double timeOffset) const
{
    if (!boosting.spotter || !boosting.rescorer || tokenTimings.empty())
        return std::nullopt;
    SpotKeywordsResult spotted;
    try {
        spotted = boosting.keywordPass ? boosting.keywordPass(*boosting.spotter, audioSamples, boosting.vocabulary)
                                       : boosting.spotter->spotKeywordsWithLogProbs(audioSamples, boosting.vocabulary);
    } catch (const platform::CancellationError&) {
        throw;
    } catch (...) {
        logger_.warning("Vocabulary rescoring failed: " + SlidingWindowAsrError::errorText(std::current_exception()));
        return std::nullopt;
    }
    if (spotted.logProbs.empty()) {
        logger_.debug("Vocabulary rescoring skipped: no log probs from CTC");
        return std::nullopt;
    }

    const auto sizeConfig = boosting.sizeConfig.value_or(ContextBiasingConstants::VocabSizeConfig{0.5f, 3.0f});
    // The stricter of the two floors wins: 0.5 from the size config and 0.6 from the vocabulary
    // give 0.6.
    const float minSimilarity = std::max(sizeConfig.minSimilarity, boosting.vocabulary.minSimilarity);
    // The CTC matrix covers this window only.
    std::vector<TokenTiming> windowTimings = tokenTimings;
    // Token times count from the start of the stream, so with an offset of 10 s a token at 12.5 s
    // moves to 2.5 s. The shift is made on a copy, and the published timings keep stream time.
    for (auto& timing : windowTimings) {
        timing.startTime -= timeOffset;
        timing.endTime -= timeOffset;
    }
    auto output = boosting.rescorer->ctcTokenRescore(text, windowTimings, spotted.logProbs, spotted.frameDuration,
        sizeConfig.cbw, ContextBiasingConstants::defaultMarginSeconds, minSimilarity);
    if (!output.wasModified)
        return std::nullopt;
    logger_.info("Vocabulary rescoring applied " + std::to_string(output.replacements.size())
        + " replacement(s) in streaming chunk");
    for (const auto& replacement : output.replacements)
        if (replacement.shouldReplace)
            logger_.debug("  '" + replacement.originalWord + "' \u2192 '" + replacement.replacementWord.value_or("") + "'");
    return output;
}

// The caller holds mutex_. A confirming window promotes the volatile text gathered before it and
// becomes the new volatile text itself. Two unconfirmed windows "a" and "b" give volatile "a b"; a
// confirmed "c" then makes confirmed "a b" and volatile "c". Joining confirmed and volatile text
// therefore gives every window in order.
void SlidingWindowAsrManager::updateTranscripts(const std::string& text, float confidence, bool shouldConfirm,
    double received)
{
    const std::string confidenceText = shortestText(confidence);
    if (!shouldConfirm) {
        // Kept beside the earlier unconfirmed text, so no window's text is lost.
        volatileTranscript_ = joinedNonEmpty(volatileTranscript_, text);
        const std::string reason = received >= config_.minContextForConfirmation
            ? std::string("low confidence")
            : "insufficient context (" + fixedText(received, 1) + "s)";
        logger_.debug("VOLATILE (" + confidenceText + "): " + reason + " - updated volatile '" + text + "'");
        return;
    }
    if (!volatileTranscript_.empty())
        confirmedTranscript_ = joinedNonEmpty(confirmedTranscript_, volatileTranscript_);
    volatileTranscript_ = text;
    logger_.debug("CONFIRMED (" + confidenceText + ", " + fixedText(received, 1)
        + "s context): promoted to confirmed; new volatile '" + text + "'");
}

// With no stream attached the update is dropped, though its text is already in the transcripts.
// The route's mutex is taken inside mutex_ here, and that order must hold everywhere.
void SlidingWindowAsrManager::publish(SlidingWindowTranscriptionUpdate update)
{
    std::lock_guard lock(updates_->mutex);
    if (updates_->sender)
        updates_->sender->send(std::move(update));
}

// Rethrows the stored error to learn its type. A null pointer or a foreign error has no kind and
// gets a decoder reset as a precaution; of the known kinds, only a model failure does. The caller
// must not hold mutex_.
void SlidingWindowAsrManager::attemptErrorRecovery(const std::exception_ptr& error)
{
    std::optional<SlidingWindowAsrErrorKind> kind;
    std::string description = "unknown error";
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const SlidingWindowAsrError& thrown) {
        kind = thrown.kind();
        description = thrown.description();
    } catch (const std::exception& thrown) {
        description = thrown.what();
    } catch (...) {
    }
    logger_.warning("Attempting error recovery for: " + description);
    if (!kind) {
        resetDecoderState();
        return;
    }
    using Kind = SlidingWindowAsrErrorKind;
    switch (*kind) {
    case Kind::streamAlreadyExists:
        logger_.error("Stream already exists - cannot recover automatically");
        break;
    case Kind::audioBufferProcessingFailed:
        logger_.info("Recovering from audio buffer error");
        break;
    case Kind::audioConversionFailed:
        logger_.info("Recovering from audio conversion error");
        break;
    case Kind::modelProcessingFailed:
        logger_.info("Recovering from model processing error - resetting decoder state");
        resetDecoderState();
        break;
    case Kind::invalidConfiguration:
        logger_.error("Configuration error cannot be recovered automatically");
        break;
    case Kind::modelsNotLoaded:
        logger_.error("Models not loaded - cannot recover automatically");
        break;
    case Kind::bufferOverflow:
        logger_.info("Buffer overflow handled automatically");
        break;
    }
}

// Replaces only the decoder state. Accepted tokens and transcripts stay, so the next window is
// still merged against the text before the failure.
void SlidingWindowAsrManager::resetDecoderState()
{
    std::lock_guard lock(mutex_);
    if (!asrManager_)
        return;
    try {
        decoderState_ = TdtDecoderState(asrManager_->decoderLayerCount());
        logger_.info("Successfully reset decoder state during error recovery");
    } catch (const std::exception& error) {
        logger_.error(std::string("Failed to reset decoder state: ") + error.what());
    }
}

} // namespace zerrant
