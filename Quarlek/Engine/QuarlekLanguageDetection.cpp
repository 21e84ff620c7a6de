/*
 * Finds the language spoken in the first window of a recording. The path overload loads and
 * converts the file and hands the samples to the array overload, which loads the models if needed
 * and then runs padding, mel features, encoder and the decoder's detection in that order. A stage
 * that gives no result ends the call with a WhisperError.
 */
#include "Quarlek/Engine/Quarlek.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Quarlek/Audio/AudioProcessor.h"
#include "Quarlek/Encoding/AudioEncoding.h"
#include "Quarlek/Encoding/FeatureExtracting.h"
#include "Quarlek/Models/Constants.h"
#include "Quarlek/Support/WhisperError.h"
#include "Quarlek/TextDecoder/TextDecoding.h"
#include "Quarlek/TokenSampler/GreedyTokenSampler.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace quarlek {

LanguageDetection Quarlek::detectLanguage(const std::string& audioPath)
{
    // The overload with an error code doesn't throw: a path that can't be examined counts as
    // missing and gets the same error.
    std::error_code ignored;
    if (!fs::exists(audioPath, ignored))
        throw WhisperError::loadAudioFailed("Resource path does not exist " + audioPath);
    // The first 30 s, every channel summed whatever the engine's channel setting.
    auto buffer = AudioProcessor::loadAudio(fs::path(audioPath), AudioInputConfig::SumChannels{}, 0.0, 30.0);
    return detectLangauge(AudioProcessor::convertBufferToArray(buffer, 1024));
}

LanguageDetection Quarlek::detectLangauge(const std::vector<float>& audioArray)
{
    // Has to come before any stage is fetched, because loading a checkpoint can put new stage
    // objects in place of the old ones.
    ensureModelsLoaded();
    // One handle serves the whole call, so the multilingual check, the inputs and the detection
    // use the same decoder even if the engine swaps its own meanwhile.
    const auto decoder = textDecoder();
    if (!decoder->isModelMultilingual())
        throw WhisperError::decodingFailed("Language detection not supported for this model");
    const auto tokenizer = this->tokenizer();
    if (!tokenizer)
        throw WhisperError::tokenizerUnavailable("Tokenizer is unavailable");

    const DecodingOptions options{.verbose = Logging::level() != Logging::Level::none};
    // The prompt is the start token alone, since in Whisper's token order the language token comes
    // right after it and is what the decoder has to predict.
    auto inputs = decoder->prepareDecoderInputs({tokenizer->specialTokens().startOfTranscriptToken});

    // Only the first window counts: longer audio is cut, shorter padded.
    const int64_t windowSamples = featureExtractor()->windowSamples().value_or(Constants::defaultWindowSamples);
    const auto window = audioProcessor()->padOrTrim(audioArray, 0, windowSamples);
    if (!window)
        throw WhisperError::transcriptionFailed("Audio samples are nil");
    const auto features = featureExtractor()->logMelSpectrogram(*window);
    if (!features)
        throw WhisperError::transcriptionFailed("Mel output is nil");
    const auto encoded = audioEncoder()->encodeFeatures(*features);
    if (!encoded)
        throw WhisperError::transcriptionFailed("Encoder output is nil");

    GreedyTokenSampler sampler(0.0f, tokenizer->specialTokens().endToken, options);
    try {
        const auto result = decoder->detectLanguage(*encoded, inputs, sampler, options, 0.0f);
        return {result.language, result.languageProbs};
    } catch (const platform::CancellationError&) {
        // Cancellation passes unchanged, so that a caller can tell a stopped detection from a
        // failed one.
        throw;
    } catch (...) {
        // The decoder's own reason is not the caller's business.
        throw WhisperError::decodingFailed("Language detection failed");
    }
}

} // namespace quarlek
