#include "VondrelCore/Whisper/QuarlekEngine.h"

#include "VondrelCore/Support/LogSubsystem.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Log/Logger.h"
#include "Platform/Text/Regex.h"
#include "Quarlek/Engine/Quarlek.h"
#include "Quarlek/Support/WhisperError.h"
#include "Quarlek/Tokenizer/WhisperTokenizer.h"

#include <cmath>
#include <exception>

namespace fs = std::filesystem;

namespace vondrel {

namespace {

const platform::Logger& engineLogger()
{
    static const platform::Logger value(logSubsystem, "QuarlekEngine");
    return value;
}

// The recogniser's errors as "kind(\"message\")", others by their text:
// for the log, which keeps the kind.
std::string loadFailureText(const std::exception& error)
{
    if (const auto* whisper = dynamic_cast<const quarlek::WhisperError*>(&error))
        return whisper->description();
    return error.what();
}

// Special tokens ("<|en|>", "<|0.00|>") become spaces, then runs of
// whitespace one space, with none at the ends.
std::string cleanedText(const std::string& text)
{
    static const auto specialTokens = *platform::Regex::compile(R"(<\|[^|]*\|>)");
    static const auto whitespace = *platform::Regex::compile(R"(\s+)");
    std::string cleaned;
    for (const auto& piece : whitespace.split(specialTokens.replaceAll(text, " "))) {
        if (piece.empty())
            continue;
        if (!cleaned.empty())
            cleaned += ' ';
        cleaned += piece;
    }
    return cleaned;
}

constexpr const char* streamingUnsupported = "Streaming not yet wired \u2014 see Task 3.A notes";

} // namespace

QuarlekEngine::RecogniserFactory QuarlekEngine::recogniserFactory(std::optional<fs::path> downloadBase)
{
    // The recogniser's own repository, stages and compute units; prewarm and
    // load left to it, which without a model folder means neither.
    return [downloadBase](const std::string& modelName) {
        return quarlek::Quarlek::create(quarlek::QuarlekConfig{.model = modelName,
            .downloadBase = downloadBase,
            .verbose = true,
            .logLevel = quarlek::Logging::Level::info,
            .download = true,
            .useBackgroundDownloadSession = false});
    };
}

QuarlekEngine::QuarlekEngine()
    : QuarlekEngine(recogniserFactory())
{
}

QuarlekEngine::QuarlekEngine(RecogniserFactory makeRecogniser)
    : makeRecogniser_(std::move(makeRecogniser))
{
}

QuarlekEngine::~QuarlekEngine() = default;

void QuarlekEngine::loadModel(const std::string& modelName)
{
    engineLogger().notice("Vondrel: Loading Quarlek model '", modelName, "'\u2026");
    std::shared_ptr<quarlek::Quarlek> recogniser;
    try {
        recogniser = makeRecogniser_(modelName);
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        engineLogger().error("Vondrel: Quarlek model load failed: ", loadFailureText(error));
        // The user reads the reason in words; the recogniser's error stays
        // nested, with the failure that caused it.
        std::throw_with_nested(TranscriptionError::modelLoadFailed(error.what()));
    }
    // The previous recogniser goes when the last transcription using it ends.
    {
        std::lock_guard lock(mutex_);
        pipe_ = std::move(recogniser);
    }
    engineLogger().notice("Vondrel: Quarlek model '", modelName, "' loaded successfully.");
}

std::vector<TranscribedSegment> QuarlekEngine::transcribe(const fs::path& audioFile,
    const std::optional<std::string>& initialPrompt, const std::optional<std::string>& language)
{
    const auto recogniser = requireRecogniser();
    std::vector<TranscribedSegment> segments;
    try {
        // The tokenizer comes with the models: a first transcription with a
        // prompt loads them now, so the personal dictionary is not dropped.
        std::optional<std::vector<int64_t>> promptTokens;
        if (initialPrompt) {
            if (!recogniser->tokenizer())
                recogniser->ensureModelsLoaded();
            if (const auto tokenizer = recogniser->tokenizer())
                promptTokens = tokenizer->encode(*initialPrompt);
        }
        // A segment of special tokens alone (a window that decoded only
        // timestamps) says nothing, nor does a silent window's annotation:
        // no turn is made of either.
        const auto options = decodingOptions(language, promptTokens);
        for (const auto& result : recogniser->transcribe(audioFile.string(), options))
            for (const auto& segment : result->segments.get())
                if (auto transcribed = transcribedSegment(segment); !transcribed.text.empty() && !heardNoSpeech(segment, options))
                    segments.push_back(std::move(transcribed));
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        throw TranscriptionError::transcriptionFailed(error.what());
    }
    return segments;
}

void QuarlekEngine::startStreaming(const std::optional<std::string>&)
{
    requireRecogniser();
    throw TranscriptionError::transcriptionFailed(streamingUnsupported);
}

void QuarlekEngine::feed(std::span<const float>, double)
{
    requireRecogniser();
    throw TranscriptionError::transcriptionFailed(streamingUnsupported);
}

std::vector<TranscribedSegment> QuarlekEngine::endStreaming()
{
    requireRecogniser();
    return {};
}

std::shared_ptr<quarlek::Quarlek> QuarlekEngine::recogniser() const
{
    std::lock_guard lock(mutex_);
    return pipe_;
}

std::shared_ptr<quarlek::Quarlek> QuarlekEngine::requireRecogniser() const
{
    auto recogniser = this->recogniser();
    if (!recogniser)
        throw TranscriptionError::modelNotLoaded();
    return recogniser;
}

quarlek::DecodingOptions QuarlekEngine::decodingOptions(const std::optional<std::string>& language,
    std::optional<std::vector<int64_t>> promptTokens)
{
    // No language means "automatic": the recogniser detects it rather than
    // decoding everything as English.
    return {
        .language = language,
        .detectLanguage = !language.has_value(),
        // A window's first segment starts within its first second: a later
        // first timestamp would pass over the words before it.
        .maxInitialTimestamp = 1.0f,
        .promptTokens = std::move(promptTokens),
    };
}

bool QuarlekEngine::heardNoSpeech(const quarlek::TranscriptionSegment& segment, const quarlek::DecodingOptions& options)
{
    // "[BLANK_AUDIO]", "[ Silence ]", "(music)": what a model trained on
    // subtitles writes where nobody speaks.
    static const auto annotationsAlone = *platform::Regex::compile(R"(^(\s*(\[[^\]]*\]|\([^)]*\)))+\s*$)");
    return options.noSpeechThreshold && segment.noSpeechProb > *options.noSpeechThreshold
        && annotationsAlone.search(cleanedText(segment.text));
}

TranscribedSegment QuarlekEngine::transcribedSegment(const quarlek::TranscriptionSegment& segment)
{
    const float logProbability = std::isnan(segment.avgLogprob) ? 0.0f : std::min(segment.avgLogprob, 0.0f);
    return {segment.start, segment.end, cleanedText(segment.text), double(std::exp(logProbability))};
}

} // namespace vondrel
