#pragma once

#include "VondrelCore/Engines/TranscriptionEngine.h"
#include "VondrelCore/Engines/TranscriptionError.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quarlek {
class Quarlek;
struct DecodingOptions;
struct TranscriptionSegment;
} // namespace quarlek

namespace vondrel {

// The application's adapter over the Whisper recogniser: one recogniser per
// loaded model, the application's decoding settings, and the recogniser's
// segments turned into TranscribedSegments. Streaming is not supported.
//
// Safe to call from several threads. A transcription keeps the recogniser it
// started with, so a model load meanwhile does not disturb it; two
// transcriptions run side by side on one recogniser.
class QuarlekEngine : public TranscriptionEngine {
public:
    // Builds a recogniser for a model folder name; throws what its set-up
    // throws (the download of a missing model included).
    using RecogniserFactory = std::function<std::shared_ptr<quarlek::Quarlek>(const std::string& modelName)>;

    // The recogniser's default repository; models are kept under
    // `downloadBase`, or the Hub client's default folder when none is given.
    // Set-up finds the model folder (downloading it when it is not complete
    // on disk) but loads nothing: the first transcription loads the models
    // and the tokenizer.
    static RecogniserFactory recogniserFactory(std::optional<std::filesystem::path> downloadBase = std::nullopt);

    QuarlekEngine();
    explicit QuarlekEngine(RecogniserFactory makeRecogniser);
    ~QuarlekEngine() override;

    // Always builds a new recogniser, also for the name already loaded, and
    // keeps it only when that succeeds. Throws
    // TranscriptionError::modelLoadFailed with the failure's own text (what
    // the user is shown); the log line also names the recogniser's kind.
    void loadModel(const std::string& modelName) override;

    // The whole file as one audio array, as the segments that have text once
    // cleaned (in the recogniser's order). Without a language the recogniser
    // detects it. A prompt is encoded by the recogniser's tokenizer, for
    // which a first transcription loads the models first. Throws modelNotLoaded before
    // a model is loaded, transcriptionFailed with the failure's message when
    // the recogniser fails.
    std::vector<TranscribedSegment> transcribe(const std::filesystem::path& audioFile,
        const std::optional<std::string>& initialPrompt, const std::optional<std::string>& language) override;

    // modelNotLoaded without a model, else transcriptionFailed.
    void startStreaming(const std::optional<std::string>& initialPrompt) override;
    void feed(std::span<const float> samples, double sampleRate) override;
    // modelNotLoaded without a model, else nothing.
    std::vector<TranscribedSegment> endStreaming() override;

    // The recogniser in use; none before the first successful load.
    std::shared_ptr<quarlek::Quarlek> recogniser() const;

    // The options every file is decoded with.
    static quarlek::DecodingOptions decodingOptions(const std::optional<std::string>& language,
        std::optional<std::vector<int64_t>> promptTokens);
    // A window the model judged silent (its no-speech probability above the
    // options' threshold) whose text is nothing but bracketed annotations:
    // left out of the transcript even when decoded confidently.
    static bool heardNoSpeech(const quarlek::TranscriptionSegment& segment, const quarlek::DecodingOptions& options);
    // The segment's time span, its text without special tokens and with its
    // whitespace collapsed, and e^min(avgLogprob, 0) as confidence (1 for NaN).
    static TranscribedSegment transcribedSegment(const quarlek::TranscriptionSegment& segment);

private:
    std::shared_ptr<quarlek::Quarlek> requireRecogniser() const;

    RecogniserFactory makeRecogniser_;
    mutable std::mutex mutex_;
    std::shared_ptr<quarlek::Quarlek> pipe_;
};

} // namespace vondrel
