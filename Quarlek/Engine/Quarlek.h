#pragma once

#include "Quarlek/Audio/AudioInputConfig.h"
#include "Quarlek/Engine/ModelRepository.h"
#include "Quarlek/Engine/QuarlekConfig.h"
#include "Quarlek/Models/ModelComputeOptions.h"
#include "Quarlek/Models/ModelState.h"
#include "Quarlek/Models/ModelVariant.h"
#include "Quarlek/Records/TranscriptionSegment.h"
#include "Quarlek/Records/TranscriptionState.h"
#include "Quarlek/Records/TranscriptionTimings.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quarlek {

class WhisperTokenizer;

// The Whisper engine: the stages a transcription runs, the tokenizer, where
// the models are and in what state, timing totals and the observers.
//
// It holds no lock: callers serialise their use of one engine. The callbacks
// may be called from any thread; modelStateCallback runs on the thread that
// sets the state.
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
    virtual ~Quarlek();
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
    virtual std::shared_ptr<const WhisperTokenizer> tokenizer() const { return tokenizer_; }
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

private:
    ModelVariant modelVariant_ = ModelVariant::tiny;
    ModelState modelState_ = ModelState::unloaded;
    ModelComputeOptions modelCompute_;
    AudioInputConfig audioInputConfig_;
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
};

} // namespace quarlek
