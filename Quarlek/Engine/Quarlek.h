#pragma once

#include "Quarlek/Audio/AudioInputConfig.h"
#include "Quarlek/Chunking/AudioChunking.h"
#include "Quarlek/Engine/LanguageDetection.h"
#include "Quarlek/Engine/ModelRepository.h"
#include "Quarlek/Engine/QuarlekConfig.h"
#include "Quarlek/Models/ModelComputeOptions.h"
#include "Quarlek/Models/ModelState.h"
#include "Quarlek/Models/ModelVariant.h"
#include "Quarlek/Records/DecodingOptions.h"
#include "Quarlek/Records/TranscriptionProgress.h"
#include "Quarlek/Records/TranscriptionResult.h"
#include "Quarlek/Records/TranscriptionSegment.h"
#include "Quarlek/Records/TranscriptionState.h"
#include "Quarlek/Records/TranscriptionTimings.h"
#include "Quarlek/Support/Progress.h"

#include "Platform/Audio/AudioSampleSource.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quarlek {

class WhisperTokenizer;
class TranscribeTask;

// What one item of a batch ended with: its results, or the error that stopped it.
using TranscriptionOutcome = ChunkTranscription;
using TranscriptionResults = std::vector<std::shared_ptr<TranscriptionResult>>;

// The Whisper engine: the stages a transcription runs, the tokenizer, where
// the models are and in what state, timing totals and the observers.
//
// Transcriptions may run at once on one engine (batches do): model loading,
// the tokenizer and timings they copy, and the progress are guarded; the
// setters are not, so callers configure an engine before using it. The
// callbacks may be called from any thread; modelStateCallback runs on the
// thread that sets the state.
class Quarlek {
public:
    static constexpr int64_t sampleRate = 16000;
    static constexpr int64_t hopLength = 160;
    static constexpr float secondsPerTimeToken = 0.02f;
    static constexpr bool isRunningOnSimulator = false;

    using SegmentDiscoveryCallback = std::function<void(const std::vector<TranscriptionSegment>&)>;
    using ModelStateCallback = std::function<void(std::optional<ModelState> oldState, ModelState newState)>;
    using TranscriptionStateCallback = std::function<void(TranscriptionState)>;

    // The fields as the configuration gives them, the engine's own stages
    // where it gives none. Finding, downloading and loading the models is
    // left to set-up; construction sets `unloaded` without telling the observer.
    explicit Quarlek(const QuarlekConfig& config = {});
    // Stops the audio processor's recording.
    virtual ~Quarlek();

    // A ready engine: the fields as the constructor sets them, the log level
    // (the configuration's when verbose, else none; process-wide), the model
    // folder (the given one, or downloaded unless download is off; a complete
    // copy under the download base needs no network), then a prewarm when
    // `prewarm` is true and a load when `load` says so (absent: when a model
    // folder was given). Throws WhisperError(modelsUnavailable) when the
    // folder cannot be had, and what prewarming or loading throws.
    static std::shared_ptr<Quarlek> create(const QuarlekConfig& config);
    // The same from the configuration's fields one by one (no token, the
    // default endpoint, the summing audio input, no voice-activity detector).
    static std::shared_ptr<Quarlek> create(std::optional<std::string> model,
        std::optional<std::filesystem::path> downloadBase = std::nullopt,
        std::optional<std::string> modelRepo = std::nullopt,
        std::optional<std::string> modelFolder = std::nullopt,
        std::optional<std::filesystem::path> tokenizerFolder = std::nullopt,
        std::optional<ModelComputeOptions> computeOptions = std::nullopt,
        std::shared_ptr<AudioProcessing> audioProcessor = nullptr,
        std::shared_ptr<FeatureExtracting> featureExtractor = nullptr,
        std::shared_ptr<AudioEncoding> audioEncoder = nullptr,
        std::shared_ptr<TextDecoding> textDecoder = nullptr,
        std::optional<std::vector<std::shared_ptr<LogitsFiltering>>> logitsFilters = std::nullopt,
        std::shared_ptr<SegmentSeeking> segmentSeeker = nullptr,
        bool verbose = true,
        Logging::Level logLevel = Logging::Level::info,
        std::optional<bool> prewarm = std::nullopt,
        std::optional<bool> load = std::nullopt,
        bool download = true,
        bool useBackgroundDownloadSession = false);

    Quarlek(const Quarlek&) = delete;
    Quarlek& operator=(const Quarlek&) = delete;

    virtual ModelVariant modelVariant() const { return modelVariant_; }
    virtual void setModelVariant(ModelVariant variant) { modelVariant_ = variant; }
    virtual ModelState modelState() const { return modelState_; }
    // Stores the state, then tells modelStateCallback the previous and new one
    // (also when they are equal).
    virtual void setModelState(ModelState state);
    virtual const ModelComputeOptions& modelCompute() const { return modelCompute_; }
    virtual void setModelCompute(ModelComputeOptions options) { modelCompute_ = options; }
    virtual const AudioInputConfig& audioInputConfig() const { return audioInputConfig_; }
    virtual void setAudioInputConfig(AudioInputConfig config) { audioInputConfig_ = std::move(config); }
    // Safe to call while another thread's model load sets it.
    virtual std::shared_ptr<const WhisperTokenizer> tokenizer() const;
    // Stores the tokenizer and hands the same one to the current text decoder.
    virtual void setTokenizer(std::shared_ptr<const WhisperTokenizer> tokenizer);

    virtual std::shared_ptr<AudioProcessing> audioProcessor() const { return audioProcessor_; }
    virtual void setAudioProcessor(std::shared_ptr<AudioProcessing> processor) { audioProcessor_ = std::move(processor); }
    virtual std::shared_ptr<FeatureExtracting> featureExtractor() const { return featureExtractor_; }
    virtual void setFeatureExtractor(std::shared_ptr<FeatureExtracting> extractor) { featureExtractor_ = std::move(extractor); }
    virtual std::shared_ptr<AudioEncoding> audioEncoder() const { return audioEncoder_; }
    virtual void setAudioEncoder(std::shared_ptr<AudioEncoding> encoder) { audioEncoder_ = std::move(encoder); }
    virtual std::shared_ptr<TextDecoding> textDecoder() const { return textDecoder_; }
    virtual void setTextDecoder(std::shared_ptr<TextDecoding> decoder) { textDecoder_ = std::move(decoder); }
    virtual std::shared_ptr<SegmentSeeking> segmentSeeker() const { return segmentSeeker_; }
    virtual void setSegmentSeeker(std::shared_ptr<SegmentSeeking> seeker) { segmentSeeker_ = std::move(seeker); }
    virtual std::shared_ptr<const VoiceActivityDetector> voiceActivityDetector() const { return voiceActivityDetector_; }
    virtual void setVoiceActivityDetector(std::shared_ptr<const VoiceActivityDetector> detector)
    {
        voiceActivityDetector_ = std::move(detector);
    }

    virtual const TranscriptionTimings& currentTimings() const { return currentTimings_; }
    virtual TranscriptionTimings& currentTimings() { return currentTimings_; }
    virtual void setCurrentTimings(TranscriptionTimings timings) { currentTimings_ = timings; }

    virtual const std::optional<std::filesystem::path>& modelFolder() const { return modelFolder_; }
    virtual void setModelFolder(std::optional<std::filesystem::path> folder) { modelFolder_ = std::move(folder); }
    virtual const std::optional<std::filesystem::path>& tokenizerFolder() const { return tokenizerFolder_; }
    virtual void setTokenizerFolder(std::optional<std::filesystem::path> folder) { tokenizerFolder_ = std::move(folder); }
    virtual bool useBackgroundDownloadSession() const { return useBackgroundDownloadSession_; }
    virtual void setUseBackgroundDownloadSession(bool use) { useBackgroundDownloadSession_ = use; }

    // The progress of the transcriptions in flight: one unit per run (the
    // chunk count for chunked audio). Replaced by a fresh one once finished
    // or after a cancellation.
    virtual std::shared_ptr<Progress> progress() const;

    virtual const SegmentDiscoveryCallback& segmentDiscoveryCallback() const { return segmentDiscoveryCallback_; }
    virtual void setSegmentDiscoveryCallback(SegmentDiscoveryCallback callback) { segmentDiscoveryCallback_ = std::move(callback); }
    virtual const ModelStateCallback& modelStateCallback() const { return modelStateCallback_; }
    virtual void setModelStateCallback(ModelStateCallback callback) { modelStateCallback_ = std::move(callback); }
    virtual const TranscriptionStateCallback& transcriptionStateCallback() const { return transcriptionStateCallback_; }
    virtual void setTranscriptionStateCallback(TranscriptionStateCallback callback)
    {
        transcriptionStateCallback_ = std::move(callback);
    }

    // Sets modelFolder as ModelRepository::setupModels finds it, with this
    // engine's background-download choice.
    virtual void setupModels(ModelRepository::ModelSetup setup);

    // Once the stages' models are loaded: the variant from the decoder's
    // vocabulary and the encoder's width, the decoder's multilingual flag,
    // and the variant's tokenizer (from disk when a search folder holds one,
    // else from the Hub). Does nothing when a tokenizer is already there.
    // Throws WhisperError(tokenizerUnavailable) while a stage has no size.
    virtual void loadTokenizerIfNeeded();

    // ---- Models ----

    // loadModels(true): each stage's model is loaded once so the runtime
    // prepares it, then let go.
    virtual void prewarmModels();
    // Loads the three stages' models (mel, decoder, encoder, one after the
    // other) from modelFolder, then the tokenizer unless prewarming. States:
    // loading → loaded, or prewarming → prewarmed; a failure leaves the busy
    // state. Loads are serialised on one engine. Throws
    // WhisperError(modelsUnavailable) without a folder or with a model file
    // missing, and what a stage or the tokenizer throws.
    virtual void loadModels(bool prewarmMode = false);
    // Loads the models (and with them the tokenizer) unless they are
    // loaded, under the load lock: runs started together load once.
    virtual void ensureModelsLoaded();
    // unloading → unloaded; the tokenizer, variant and timings stay.
    virtual void unloadModels();
    // Stops recording and starts a fresh timing record.
    virtual void clearState();
    // The recogniser's log lines go to `callback` too (none removes it); the
    // process's log sink takes them either way.
    virtual void loggingCallback(Logging::Callback callback);

    // ---- Transcription ----

    // The file as 16 kHz mono samples in a temporary file, its windows read
    // one at a time, so a long recording is not held in memory: the results
    // of transcribe(audioArray) over the same samples. Voice-activity
    // chunking needs the whole array and loads it, as does a temporary
    // folder that cannot take the samples. The transcription state
    // observer sees convertingAudio, then transcribing and finished once the
    // audio has loaded. Throws the loader's WhisperError(loadAudioFailed) for
    // a file that is not there.
    virtual TranscriptionResults transcribe(const std::string& audioPath,
        const std::optional<DecodingOptions>& decodeOptions = std::nullopt,
        const TranscriptionCallback& callback = {});
    // One result for the whole array, or, when the options ask for
    // voice-activity chunking and the audio is longer than one window, one
    // result per transcribed chunk on the array's timeline (failed chunks are
    // left out). Loads the models first when they are not loaded. Without a
    // segment callback the engine's segmentDiscoveryCallback hears the
    // segments. Throws WhisperError, or platform::CancellationError when the
    // current task is cancelled.
    virtual TranscriptionResults transcribe(const std::vector<float>& audioArray,
        const std::optional<DecodingOptions>& decodeOptions = std::nullopt,
        const TranscriptionCallback& callback = {},
        const SegmentDiscoveryCallback& segmentCallback = {});

    // A new task over the given stages with an empty segment callback; no
    // audio processor: a new default one. Reads nothing of the engine.
    virtual std::unique_ptr<TranscribeTask> setupTranscribeTask(TranscriptionTimings currentTimings,
        std::shared_ptr<Progress> progress, std::shared_ptr<AudioProcessing> audioProcessor,
        std::shared_ptr<AudioEncoding> audioEncoder, std::shared_ptr<FeatureExtracting> featureExtractor,
        std::shared_ptr<SegmentSeeking> segmentSeeker, std::shared_ptr<TextDecoding> textDecoder,
        std::shared_ptr<const WhisperTokenizer> tokenizer) const;
    // One task over the whole array, after loading the models when they are
    // not loaded (concurrent runs wait for one load). The list holds one
    // result. Throws WhisperError(tokenizerUnavailable) without a tokenizer,
    // what loading or the task throws, and platform::CancellationError (the
    // engine's progress then starts afresh).
    virtual TranscriptionResults runTranscribeTask(const std::vector<float>& audioArray,
        const std::optional<DecodingOptions>& decodeOptions = std::nullopt,
        const TranscriptionCallback& callback = {},
        const SegmentDiscoveryCallback& segmentCallback = {});
    // The same over samples read window by window from `audio`.
    virtual TranscriptionResults runTranscribeTask(const platform::AudioSampleSource& audio,
        const std::optional<DecodingOptions>& decodeOptions = std::nullopt,
        const TranscriptionCallback& callback = {},
        const SegmentDiscoveryCallback& segmentCallback = {});

    // ---- Batches: one outcome per item, in input order; never throws ----

    // Per path, its results, or nothing when it failed.
    virtual std::vector<std::optional<TranscriptionResults>> transcribe(const std::vector<std::string>& audioPaths,
        const std::optional<DecodingOptions>& decodeOptions = std::nullopt,
        const TranscriptionCallback& callback = {});
    virtual std::vector<TranscriptionOutcome> transcribeWithResults(const std::vector<std::string>& audioPaths,
        const std::optional<DecodingOptions>& decodeOptions = std::nullopt,
        const TranscriptionCallback& callback = {});
    virtual std::vector<std::optional<TranscriptionResults>> transcribe(const std::vector<std::vector<float>>& audioArrays,
        const std::optional<DecodingOptions>& decodeOptions = std::nullopt,
        const TranscriptionCallback& callback = {});
    virtual std::vector<TranscriptionOutcome> transcribeWithResults(const std::vector<std::vector<float>>& audioArrays,
        const std::optional<DecodingOptions>& decodeOptions = std::nullopt,
        const TranscriptionCallback& callback = {});
    // Items run in batches of the largest concurrentWorkerCount among the
    // options (0: all at once). Progress reports carry the item's index as
    // windowId; with seek offsets, the segments the engine's
    // segmentDiscoveryCallback hears are moved by the item's offset. Counts
    // that do not match the arrays give a single failure.
    virtual std::vector<TranscriptionOutcome> transcribeWithOptions(const std::vector<std::vector<float>>& audioArrays,
        const std::vector<std::optional<DecodingOptions>>& decodeOptionsArray,
        const std::optional<std::vector<int64_t>>& seekOffsets = std::nullopt,
        const TranscriptionCallback& callback = {});

    // ---- Language detection: the first window only; loads the models when
    // they are not loaded ----

    // The file's first 30 s, all channels summed whatever audioInputConfig
    // says. Throws WhisperError(loadAudioFailed) when nothing is at the path,
    // the reader's error for a file that is not audio, and what
    // detectLangauge throws.
    virtual LanguageDetection detectLanguage(const std::string& audioPath);
    // Throws WhisperError: decodingFailed for an English-only model or when
    // the decoder's detection fails, tokenizerUnavailable, and
    // transcriptionFailed when there are no samples or a stage gives nothing;
    // and what loading the models throws.
    virtual LanguageDetection detectLangauge(const std::vector<float>& audioArray);

private:
    // The vocabulary of the English-only models; the others are multilingual.
    static constexpr int64_t kEnglishOnlyVocabularySize = 51864;

    // A folder holding a public checkpoint (config.json, model.safetensors)
    // runs on the checkpoint's own stages in place of the model-backed ones;
    // stages a caller set otherwise stay. False for any other folder.
    bool loadCheckpointStages(bool prewarmMode);
    // The model folders of the mel, encoder and decoder stages.
    void loadModelBackedStages(bool prewarmMode);
    void reportTranscriptionState(TranscriptionState state) const;
    // The feature extractor's window, or the default one before it is loaded.
    int64_t windowSamples() const;
    // The options' voice-activity chunking applies to audio longer than one window.
    bool chunksByVoiceActivity(int64_t sampleCount, const std::optional<DecodingOptions>& decodeOptions) const;
    void logResults(const TranscriptionResults& results, const std::optional<DecodingOptions>& decodeOptions) const;
    void replaceProgress();

    ModelVariant modelVariant_ = ModelVariant::tiny;
    ModelState modelState_ = ModelState::unloaded;
    ModelComputeOptions modelCompute_;
    AudioInputConfig audioInputConfig_;
    mutable std::mutex tokenizerMutex_;
    std::shared_ptr<const WhisperTokenizer> tokenizer_;
    std::shared_ptr<AudioProcessing> audioProcessor_;
    std::shared_ptr<FeatureExtracting> featureExtractor_;
    std::shared_ptr<AudioEncoding> audioEncoder_;
    std::shared_ptr<TextDecoding> textDecoder_;
    std::shared_ptr<SegmentSeeking> segmentSeeker_;
    std::shared_ptr<const VoiceActivityDetector> voiceActivityDetector_;
    TranscriptionTimings currentTimings_;
    std::optional<std::filesystem::path> modelFolder_;
    std::optional<std::filesystem::path> tokenizerFolder_;
    bool useBackgroundDownloadSession_ = false;
    SegmentDiscoveryCallback segmentDiscoveryCallback_;
    ModelStateCallback modelStateCallback_;
    TranscriptionStateCallback transcriptionStateCallback_;
    // Held while models load, so concurrent runs on a fresh engine load once;
    // also guards the tokenizer and timings that runs copy.
    mutable std::recursive_mutex loadMutex_;
    mutable std::mutex progressMutex_;
    std::shared_ptr<Progress> progress_ = Progress::make();
};

} // namespace quarlek
