#pragma once

#include "ZerrantAudio/ASR/CustomVocabulary/ContextBiasingConstants.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CustomVocabularyContext.h"
#include "ZerrantAudio/ASR/CustomVocabulary/SpotKeywordsResult.h"
#include "ZerrantAudio/ASR/CustomVocabulary/VocabularyRescorer.h"
#include "ZerrantAudio/ASR/Parakeet/TdtDecoderState.h"
#include "ZerrantAudio/ASR/Parakeet/TdtHypothesis.h"
#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowAsrConfig.h"
#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowAsrError.h"
#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowTranscriptionUpdate.h"
#include "ZerrantAudio/Audio/AudioSourceError.h"
#include "ZerrantAudio/Audio/StreamingAudioConverter.h"
#include "ZerrantAudio/Downloads/DownloadTypes.h"
#include "ZerrantAudio/Logging/AppLogger.h"

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Concurrency/Channel.h"
#include "Platform/Concurrency/Task.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zerrant {

class AsrManager;
class AsrModels;
class ASRConfig;
class CtcKeywordSpotter;
class CtcModels;

// Live recognition of one audio stream with the batch Parakeet transcriber:
// buffers of any format are averaged to mono and resampled to 16 kHz as one
// signal; every C samples (C = chunkSeconds at 16 kHz) a window of L samples
// of left context, the chunk and R samples of right context goes through one
// model pass, the decoder state carried from window to window. Tokens the
// overlap repeats are dropped; each window's text is confirmed or left
// volatile, optionally rescored against a custom vocabulary, and published
// as a SlidingWindowTranscriptionUpdate. finish() transcribes the rest.
//
// Thread-safe. The recognition task is a thread of its own; the model pass
// and keyword spotting run on it without the lock, so streamAudio, reset,
// cancel and the transcript readers never wait for a model. A reset() or
// cancel() that lands while a window is in its model pass or spotting
// drops that window. One recogniser serves one stream: once finish() or
// cancel() has ended the input, later buffers are dropped.
class SlidingWindowAsrManager {
public:
    static constexpr int64_t sampleRate = SlidingWindowAsrConfig::sampleRate;
    static constexpr int64_t frameSamples = 1280;
    // Shorter windows are extended with zeros to this length.
    static constexpr int64_t minimumModelSamples = 240000;

    // One model pass over a window extended to at least minimumModelSamples:
    // `actualLength` samples of it count as audio; the state is read and
    // updated in place. Replaceable so that tests can hold or fail a pass.
    using ModelPass = std::function<TdtHypothesis(AsrManager& manager, std::span<const float> samples,
        int64_t actualLength, TdtDecoderState& decoderState, bool isLastChunk)>;
    // The keyword spotter's log-probabilities of a window's samples.
    using KeywordPass = std::function<SpotKeywordsResult(const CtcKeywordSpotter& spotter,
        std::span<const float> samples, const CustomVocabularyContext& vocabulary)>;

    // Throws SlidingWindowAsrError::invalidConfiguration for durations that
    // are negative or not finite, a chunk under one sample, or sample counts
    // out of range.
    explicit SlidingWindowAsrManager(SlidingWindowAsrConfig config = SlidingWindowAsrConfig::defaultConfig());
    // Cancels and joins the recognition task.
    ~SlidingWindowAsrManager();
    SlidingWindowAsrManager(const SlidingWindowAsrManager&) = delete;
    SlidingWindowAsrManager& operator=(const SlidingWindowAsrManager&) = delete;

    const SlidingWindowAsrConfig& config() const { return config_; }
    // What the batch transcriber is made with: 16 kHz, the configuration's
    // decoder settings or the defaults, and streaming settings.
    ASRConfig makeAsrConfig() const;

    // Vocabulary boosting of confirmable windows: the vocabulary, a keyword
    // spotter over the CTC models, the size thresholds and a rescorer with
    // the CTC tokenizer of the models' own folder (the variant's default
    // folder for a set that came from none). All or nothing: when the
    // tokenizer does not load, its error is thrown and all four stay as they were.
    void configureVocabularyBoosting(CustomVocabularyContext vocabulary, const CtcModels& ctcModels,
        std::optional<VocabularyRescorer::Config> config = std::nullopt);

    // Downloads (when missing) and loads the v3 set, then loadModels(models).
    void loadModels(const std::optional<std::filesystem::path>& directory = std::nullopt,
        const DownloadUtils::ProgressHandler& progressHandler = {});
    // A new batch transcriber with makeAsrConfig(), initialised with the
    // models. While a stream runs, models whose preprocessor refuses one of
    // its window lengths are refused (invalidConfiguration, as start() does)
    // and the running transcriber stays.
    void loadModels(const AsrModels& models);

    // Prepares a fresh decoder state and starts the recognition task. Throws
    // ASRError::notInitialized without models, invalidConfiguration when the
    // preprocessor's audio_signal refuses a length some window can reach it
    // with (at least minimumModelSamples, at most L + C + R), and the
    // decoder state's allocation error.
    void start(AudioSource source = AudioSource::microphone);
    // Queues the buffer and returns at once.
    void streamAudio(platform::AudioBuffer buffer);
    // A new stream that receives every later update; an earlier one ends.
    // Dropping an earlier stream leaves the current one attached.
    platform::ChannelReceiver<SlidingWindowTranscriptionUpdate> transcriptionUpdates();
    // Ends the input, waits for the recognition task (with the flush of the
    // rest) and returns the final text. Rethrows the task's failure.
    std::string finish();
    // Clears transcripts, buffer and positions and makes a fresh decoder
    // state; the task and the streams go on.
    void reset();
    // Ends the input and the update stream and cancels the recognition task.
    void cancel();
    // cancel(), then releases the batch transcriber.
    void cleanup();

    std::string volatileTranscript() const;
    std::string confirmedTranscript() const;
    AudioSource source() const;

    // Logs the error and, for model failures and unknown errors, resets the
    // decoder state. Never throws.
    void attemptErrorRecovery(const std::exception_ptr& error);

    void setModelPass(ModelPass pass);
    void setKeywordPass(KeywordPass pass);

private:
    // Throws invalidConfiguration when the models' preprocessor refuses a
    // window length the schedule can make.
    void checkWindowsFit(const AsrModels& models) const;
    struct Window {
        std::vector<float> samples;
        int64_t startSample = 0;
        bool isLastChunk = false;
        uint64_t generation = 0;
    };
    struct UpdateRoute;
    struct Boosting;

    void runRecognition();
    // Converts and buffers the buffer, then processes every window it completes.
    void appendAndProcess(const platform::AudioBuffer& buffer);
    void flushRemaining();
    // The next window, with the position advanced and the buffer trimmed;
    // none when its audio has not arrived.
    std::optional<Window> takeWindow(bool flushing);
    void processWindow(const Window& window);
    // `timeOffset`: where the window starts in the stream, in seconds; the
    // rescorer works in the window's own time.
    std::optional<VocabularyRescorer::RescoreOutput> applyVocabularyRescoring(const Boosting& boosting,
        const std::string& text, const std::vector<TokenTiming>& tokenTimings, std::span<const float> audioSamples,
        double timeOffset) const;
    // Under the lock.
    void updateTranscripts(const std::string& text, float confidence, bool shouldConfirm, double received);
    void resetDecoderState();
    void publish(SlidingWindowTranscriptionUpdate update);
    std::string joinedTranscripts() const;

    const SlidingWindowAsrConfig config_;
    const int64_t chunkSamples_;
    const int64_t leftContextSamples_;
    const int64_t rightContextSamples_;
    AppLogger logger_{"SlidingWindowASR"};

    // One input stream for the recogniser's life.
    std::pair<platform::ChannelSender<platform::AudioBuffer>, platform::ChannelReceiver<platform::AudioBuffer>> input_;
    std::shared_ptr<UpdateRoute> updates_;

    mutable std::mutex mutex_;
    StreamingAudioConverter converter_;
    std::shared_ptr<AsrManager> asrManager_;
    AudioSource audioSource_ = AudioSource::microphone;
    std::optional<TdtDecoderState> decoderState_;
    int64_t segmentIndex_ = 0;
    int64_t lastProcessedFrame_ = 0;
    std::vector<int> accumulatedTokens_;
    std::vector<float> sampleBuffer_;
    int64_t bufferStartIndex_ = 0;
    int64_t nextWindowCenterStart_ = 0;
    std::string volatileTranscript_;
    std::string confirmedTranscript_;
    std::optional<std::chrono::system_clock::time_point> startTime_;
    int64_t processedChunks_ = 0;
    std::optional<CustomVocabularyContext> customVocabulary_;
    std::shared_ptr<const CtcKeywordSpotter> ctcSpotter_;
    std::shared_ptr<const VocabularyRescorer> vocabularyRescorer_;
    std::optional<ContextBiasingConstants::VocabSizeConfig> vocabSizeConfig_;
    // Advanced by reset() and cancel(): a window begun before drops its result.
    uint64_t generation_ = 0;
    ModelPass modelPass_;
    KeywordPass keywordPass_;

    std::shared_ptr<platform::Task> recognizerTask_;
};

} // namespace zerrant
