/*
 * Reads sizes from the loaded decoder model, runs single predictions through it and detects the
 * language of a window. Every prediction, whether from detectLanguage here or from decodeText,
 * goes through predictLogits, which reports a missing model as an empty output and leaves the
 * throwing to its caller. detectLanguage needs a tokenizer and a readable vocabulary size before
 * it touches the inputs. The language filter is shared state: languageFilter builds it on first
 * use, unloadModel drops it, and languageFilterMutex_ guards it.
 */
#include "Quarlek/TextDecoder/TextDecoder.h"

#include "Quarlek/Features/TextDecoderInput.h"
#include "Quarlek/Models/Constants.h"
#include "Quarlek/Models/ModelUtilities.h"
#include "Quarlek/Support/Logging.h"
#include "Quarlek/Support/WhisperError.h"

#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Concurrency/ElapsedSeconds.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace quarlek {
namespace {

using Clock = std::chrono::steady_clock;

} // namespace

// The result is built as a string of its own within the same expression, because the decoded text
// is a temporary that ends with it.
std::string TextDecoder::languageCode(const WhisperTokenizer& tokenizer, int64_t token)
{
    return std::string(Constants::trimLanguageTokenMarkers(tokenizer.decode({token})));
}

// The alignment output is optional in the model, so the mere presence of its first dimension
// answers the question.
bool TextDecoder::supportsWordTimestamps() const
{
    return ModelUtilities::getModelOutputDimension(model, "alignment_heads_weights", 0).has_value();
}

std::optional<int64_t> TextDecoder::logitsSize() const
{
    return ModelUtilities::getModelOutputDimension(model, "logits", 2);
}

// The cache is laid out as {1, embedding, 1, positions}, so axis 1 is read here and axis 3 for the
// sequence length. prepareDecoderInputs builds its buffers in the same order.
std::optional<int64_t> TextDecoder::kvCacheEmbedDim() const
{
    return ModelUtilities::getModelInputDimension(model, "key_cache", 1);
}

std::optional<int64_t> TextDecoder::kvCacheMaxSequenceLength() const
{
    return ModelUtilities::getModelInputDimension(model, "key_cache", 3);
}

std::optional<int64_t> TextDecoder::windowSize() const
{
    return ModelUtilities::getModelInputDimension(model, "encoder_output_embeds", 3);
}

std::optional<int64_t> TextDecoder::embedSize() const
{
    return ModelUtilities::getModelInputDimension(model, "encoder_output_embeds", 1);
}

// The lock is taken only after the base class has unloaded, so it is held just for the reset. A
// detection still running keeps its filter alive through its own shared pointer.
void TextDecoder::unloadModel()
{
    WhisperMLModel::unloadModel();
    std::lock_guard lock(languageFilterMutex_);
    languageLogitsFilter_.reset();
}

// Null until the first detection and again after unloadModel.
std::shared_ptr<const LanguageLogitsFilter> TextDecoder::languageLogitsFilter() const
{
    std::lock_guard lock(languageFilterMutex_);
    return languageLogitsFilter_;
}

// The lock stays held while the filter is built, so two first calls at once still create one
// filter. The arguments matter only to the call that builds it.
std::shared_ptr<const LanguageLogitsFilter> TextDecoder::languageFilter(const WhisperTokenizer& tokenizer,
    int64_t logitsSize)
{
    std::lock_guard lock(languageFilterMutex_);
    if (!languageLogitsFilter_)
        languageLogitsFilter_ = std::make_shared<LanguageLogitsFilter>(tokenizer.allLanguageTokens(), logitsSize, 0);
    return languageLogitsFilter_;
}

TextDecoderMLMultiArrayOutputType TextDecoder::predictLogits(const TextDecoderMLMultiArrayInputType& input)
{
    if (!model)
        return {};
    const TextDecoderInput features(input.inputIds, input.cacheLength, input.keyCache, input.valueCache,
        input.kvCacheUpdateMask, input.encoderOutputEmbeds, input.decoderKeyPaddingMask);
    // Checked right before the costly call, so a cancelled decoding ends between two predictions.
    platform::checkCancellation();
    const auto outputs = model->prediction(features);
    TextDecoderMLMultiArrayOutputType output{outputs.multiArray("logits"), std::nullopt};
    auto keys = outputs.multiArray("key_cache_updates");
    auto values = outputs.multiArray("value_cache_updates");
    // A cache is handed on only when keys and values both came; its alignment weights may still be
    // absent. detectLanguage ignores the cache, while decodeText throws without it once it has to
    // go on.
    if (keys && values)
        output.cache = DecodingCache{std::move(keys), std::move(values), outputs.multiArray("alignment_heads_weights")};
    return output;
}

DecodingResult TextDecoder::detectLanguage(const platform::MultiArray& encoderOutput, DecodingInputs& inputs,
    TokenSampling& sampler, const DecodingOptions&, float)
{
    const auto tokenizer = tokenizer_;
    if (!tokenizer)
        throw WhisperError::tokenizerUnavailable("Tokenizer is unavailable");
    const auto vocabulary = logitsSize();
    if (!vocabulary)
        throw WhisperError::modelsUnavailable("Failed to read logits size from model");
    const auto& special = tokenizer->specialTokens();
    const std::vector<int64_t> prompt{special.startOfTranscriptToken};
    const auto filter = languageFilter(*tokenizer, *vocabulary);

    // Token and cache length describe a first step at position 0. The caches and masks are passed
    // on as they are, and nothing is written back to them afterwards.
    inputs.inputIds.setValue(0, double(special.startOfTranscriptToken));
    inputs.cacheLength.setValue(0, 0);
    const auto start = Clock::now();
    Logging::debug("Detecting language...");
    const auto output = predictLogits({inputs.inputIds, inputs.cacheLength, inputs.keyCache, inputs.valueCache,
        inputs.kvCacheUpdateMask, encoderOutput, inputs.decoderKeyPaddingMask});
    if (!output.logits) {
        Logging::error("Unable to decode logits");
        throw WhisperError::decodingLogitsFailed("Unable to decode logits from the model output");
    }
    const auto predicted = Clock::now();
    filter->filterLogits(*output.logits, prompt);
    const auto samplingStart = Clock::now();
    const auto sampled = sampler.update(prompt, *output.logits, {0.0f});
    const auto samplingEnd = Clock::now();

    DecodingResult result;
    // The values stored are log probabilities. Tokens [start of transcript, <|de|>] with log
    // probabilities [0.0, -0.1] give {"de": -0.1}, since the prompt token is no language token.
    for (size_t i = 0; i < sampled.tokens.size() && i < sampled.logProbs.size(); ++i)
        if (tokenizer->allLanguageTokens().contains(sampled.tokens[i]))
            result.languageProbs[languageCode(*tokenizer, sampled.tokens[i])] = sampled.logProbs[i];
    // The last token is the one just sampled; back() on an empty list would be undefined.
    const auto code = sampled.tokens.empty() ? std::string() : languageCode(*tokenizer, sampled.tokens.back());
    if (Constants::languageCodes().contains(code)) {
        Logging::debug("Detected language: ", code);
        result.language = code;
    } else {
        Logging::error("Detected language ", code, " is not supported, defaulting to ", Constants::defaultLanguageCode);
        result.language = Constants::defaultLanguageCode;
    }
    // Filtering falls between the two measured spans and is counted in neither.
    TranscriptionTimings timings;
    timings.decodingPredictions = platform::secondsBetween(start, predicted);
    timings.decodingSampling = platform::secondsBetween(samplingStart, samplingEnd);
    result.timings = timings;
    return result;
}

void TextDecoder::logDecoderInputs(const DecodingInputs& inputs, int64_t prefilledIndex)
{
    if (!Logging::isEnabled(Logging::Level::debug))
        return;
    char line[160];
    Logging::debug("--------------- DECODER INPUTS DEBUG ---------------");
    std::snprintf(line, sizeof line, "Cache Length: %2.0f Input Token: %4.0f", inputs.cacheLength.value(0),
        inputs.inputIds.value(0));
    Logging::debug(line);
    Logging::debug("Key Cache | Val Cache | Align Cache | Update Mask | Decoder Mask | Position");
    // Only positions every array has; the alignment value is the first frame
    // of row i, whatever the window's frame count.
    const auto& alignment = inputs.alignmentWeights;
    // Row i starts at flat index i * frames: with 1500 frames, row 2 starts at 3000.
    const auto frames = alignment.rank() == 2 ? alignment.shape()[1] : 1;
    auto rows = std::min<int64_t>(prefilledIndex + 4, Constants::maxTokenContext);
    for (const platform::MultiArray* array : {&inputs.keyCache, &inputs.valueCache, &inputs.kvCacheUpdateMask,
             &inputs.decoderKeyPaddingMask})
        rows = std::min(rows, array->count());
    // Dividing the element count by the row width gives the number of rows; the lower bound of 1
    // avoids a division by zero for an array without frames.
    rows = std::min(rows, alignment.count() / std::max<int64_t>(frames, 1));
    for (int64_t i = 0; i < rows; ++i) {
        std::snprintf(line, sizeof line, "%9.6f | %9.6f | %9.6f | %11.0f | %12.0f | %d", inputs.keyCache.value(i),
            inputs.valueCache.value(i), alignment.value(i * frames), inputs.kvCacheUpdateMask.value(i),
            inputs.decoderKeyPaddingMask.value(i), int(i));
        Logging::debug(line);
    }
}

} // namespace quarlek
