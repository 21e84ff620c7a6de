#pragma once

#include "Quarlek/Audio/AudioProcessing.h"
#include "Quarlek/Encoding/AudioEncoding.h"
#include "Quarlek/Encoding/FeatureExtracting.h"
#include "Quarlek/Records/DecodingInputs.h"
#include "Quarlek/Records/DecodingOptions.h"
#include "Quarlek/Records/DecodingResult.h"
#include "Quarlek/Records/TranscriptionProgress.h"
#include "Quarlek/Records/TranscriptionResult.h"
#include "Quarlek/Records/TranscriptionSegment.h"
#include "Quarlek/Records/TranscriptionTimings.h"
#include "Quarlek/Segmenting/SegmentSeeking.h"
#include "Quarlek/Streaming/TranscriptionTask.h"
#include "Quarlek/Support/Progress.h"
#include "Quarlek/TextDecoder/TextDecoding.h"
#include "Quarlek/Tokenizer/WhisperTokenizer.h"

#include "Platform/Audio/AudioSampleSource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarlek {

// One transcription of one recording's samples: the audio is cut into model
// windows, each encoded and decoded (again at higher temperatures when its
// result fails the quality checks), turned into timed segments, and the
// segments of all windows become one result.
//
// The stages are the engine's own, shared and not copied. A task serves one
// run at a time and holds no lock; a second run starts from the timings the
// first one left.
class TranscribeTask : public TranscriptionTask {
public:
    using SegmentDiscoveryCallback = std::function<void(const std::vector<TranscriptionSegment>&)>;

    // No progress: a new empty one. No audio processor: a new default
    // AudioProcessor.
    TranscribeTask(TranscriptionTimings currentTimings, std::shared_ptr<Progress> progress,
        std::shared_ptr<AudioProcessing> audioProcessor, std::shared_ptr<AudioEncoding> audioEncoder,
        std::shared_ptr<FeatureExtracting> featureExtractor, std::shared_ptr<SegmentSeeking> segmentSeeker,
        std::shared_ptr<TextDecoding> textDecoder, std::shared_ptr<const WhisperTokenizer> tokenizer);

    // The run's timings: the engine's copy at construction, updated by run.
    TranscriptionTimings timings;
    std::shared_ptr<const WhisperTokenizer> tokenizer;
    // Told each window's kept segments, before they are accumulated; called
    // on the running thread. Empty after construction.
    SegmentDiscoveryCallback segmentDiscoveryCallback;

    // Unit counts in samples of the clip ranges.
    const std::shared_ptr<Progress>& progress() const { return progress_; }
    const std::shared_ptr<AudioProcessing>& audioProcessor() const { return audioProcessor_; }
    const std::shared_ptr<AudioEncoding>& audioEncoder() const { return audioEncoder_; }
    const std::shared_ptr<FeatureExtracting>& featureExtractor() const { return featureExtractor_; }
    const std::shared_ptr<SegmentSeeking>& segmentSeeker() const { return segmentSeeker_; }
    const std::shared_ptr<TextDecoding>& textDecoder() const { return textDecoder_; }

    // Called with each window's padded samples before the mel stage; does
    // nothing here.
    virtual void windowPreprocess(const AudioProcessorOutputType& paddedAudio, int64_t seek, int64_t segmentSize);
    // The segments of a window that count; here all of them.
    virtual std::vector<TranscriptionSegment> windowPostProcess(int64_t seek, int64_t segmentSize,
        std::vector<TranscriptionSegment> originalSegments);

    // Transcribes 16 kHz mono samples. Absent options: the defaults; the
    // options' `verbose` is replaced by whether the recogniser logs at all.
    // The callback receives every progress report of the decoder with the
    // window's id; false stops the current window early. Segment times are
    // seconds from the array's first sample.
    // Throws WhisperError::transcriptionFailed ("Audio samples are nil",
    // "Mel output is nil", "Encoder output is nil", or for options that
    // would make the loop repeat a window for ever), WhisperError::decodingFailed,
    // platform::CancellationError when the running task is cancelled (checked
    // before the mel stage, the encoder and the decoding of each window), and
    // whatever the stages throw.
    std::shared_ptr<TranscriptionResult> run(const std::vector<float>& audioArray,
        const std::optional<DecodingOptions>& decodeOptions, const TranscriptionCallback& callback) override;
    // The same over samples read window by window from `audio`: the same
    // windows, seeks and results as over an array of its samples, holding
    // one window at a time.
    std::shared_ptr<TranscriptionResult> run(const platform::AudioSampleSource& audio,
        const std::optional<DecodingOptions>& decodeOptions, const TranscriptionCallback& callback);

    // The result of a run: the text of the tokens below the special tokens,
    // trimmed of spaces and tabs (not line breaks) at both ends; "en" when no
    // language was found; no seek time.
    virtual std::shared_ptr<TranscriptionResult> finalizeTranscriptionResult(const std::vector<int64_t>& tokens,
        std::vector<TranscriptionSegment> segments, const std::optional<std::string>& language,
        const TranscriptionTimings& timings);

private:
    struct RunState;

    void runWindow(RunState& state, const platform::AudioSampleSource& audio, const TranscriptionCallback& callback);
    void assembleWindow(RunState& state, const DecodingResult& result);
    // Decodes one window at rising temperatures until a result needs no
    // fallback or the schedule ends; returns the last attempt's result.
    DecodingResult decodeWithFallback(const AudioEncoderOutputType& encoderOutput, const DecodingOptions& options,
        DecodingInputs& decoderInputs, std::optional<std::string>& detectedLanguage,
        const TranscriptionCallback& callback);

    std::shared_ptr<Progress> progress_;
    std::shared_ptr<AudioEncoding> audioEncoder_;
    std::shared_ptr<FeatureExtracting> featureExtractor_;
    std::shared_ptr<SegmentSeeking> segmentSeeker_;
    std::shared_ptr<TextDecoding> textDecoder_;
    std::shared_ptr<AudioProcessing> audioProcessor_;
};

} // namespace quarlek
