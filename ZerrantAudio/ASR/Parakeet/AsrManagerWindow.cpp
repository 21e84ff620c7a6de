/*
 * Runs one window of samples through the loaded models and decodes it to tokens. Samples go into a
 * cached input array, through the preprocessor and, where the model set has one, a separate
 * encoder; the encoder frames then go to TdtDecoderV3 with the caller's decoder state. The model
 * version decides which decoding options are passed on. The input array goes back to the cache
 * when the pass ends, by return or by exception.
 */
#include "ZerrantAudio/ASR/Parakeet/AsrManager.h"

#include "ZerrantAudio/ASR/Parakeet/TdtDecoderV3.h"
#include "ZerrantAudio/ML/MLArrayCache.h"
#include "ZerrantAudio/Shared/ASRConstants.h"
#include "ZerrantAudio/Shared/ASRError.h"

#include "Platform/Concurrency/CancellationToken.h"

#include <cmath>
#include <limits>

namespace zerrant {

namespace {

// Hands the cache's array back however the pass ends.
class CachedArrayReturn {
public:
    explicit CachedArrayReturn(platform::MultiArray array)
        : array_(std::move(array))
    {
    }
    ~CachedArrayReturn() { MLArrayCache::shared().returnArray(array_); }
    // A copy would hand the same array back twice.
    CachedArrayReturn(const CachedArrayReturn&) = delete;
    CachedArrayReturn& operator=(const CachedArrayReturn&) = delete;

private:
    platform::MultiArray array_;
};

// Treats a missing output and one that is not an array alike: both throw with the caller's
// message.
platform::MultiArray windowOutput(const platform::FeatureProvider& output, const std::string& name, const std::string& message)
{
    const auto value = output.featureValue(name);
    auto array = value ? value->multiArrayValue() : std::nullopt;
    if (!array)
        throw ASRError::processingFailed(message);
    return *array;
}

// Read through the array's own type and strides; an empty array has no
// first element to read.
int64_t firstInteger(const platform::MultiArray& array)
{
    if (array.count() < 1)
        throw ASRError::processingFailed("Invalid encoder output length");
    const double value = array.value(0);
    // The range is checked before the cast, since converting NaN or an out-of-range double to an
    // integer is undefined. Zero is accepted, and a fraction is cut, so 125.7 reads as 125.
    if (!std::isfinite(value) || value < 0 || value > static_cast<double>(std::numeric_limits<int32_t>::max()))
        throw ASRError::processingFailed("Invalid encoder output length");
    return static_cast<int64_t>(value);
}

} // namespace

// The array comes from the shared cache and must be returned by the caller, which runInference
// does through CachedArrayReturn. Without actualLength the full sample count is given as the
// length; a window of 1000 samples of which 800 are real audio would pass 800.
platform::DictionaryFeatureProvider AsrManager::preparePreprocessorInput(std::span<const float> samples,
    std::optional<int64_t> actualLength) const
{
    const auto n = static_cast<int64_t>(samples.size());
    auto audio = MLArrayCache::shared().getArray({1, n}, platform::MultiArrayDataType::float32);
    audio.copyIn(samples);
    const int32_t length[] = {static_cast<int32_t>(actualLength.value_or(n))};
    return platform::DictionaryFeatureProvider{
        {"audio_signal", audio},
        {"audio_length", platform::MultiArray::fromValues({1}, std::span<const int32_t>(length))},
    };
}

AsrManager::WindowResult AsrManager::runInference(std::span<const float> samples, std::optional<int64_t> actualLength,
    std::optional<int64_t> actualAudioFrames, TdtDecoderState& decoderState, int64_t contextFrameAdjustment, bool isLastChunk,
    int64_t globalFrameOffset, std::optional<Language> language, std::optional<int64_t> minEmitGlobalFrame,
    std::optional<int64_t> startFrameOverride)
{
    const auto models = loaded();
    const auto input = preparePreprocessorInput(samples, actualLength);
    // Guarded before the model check below, so that even the notInitialized exit gives the array
    // back.
    const CachedArrayReturn returnAudio(*input.find("audio_signal")->multiArrayValue());

    if (!models)
        throw ASRError::notInitialized();
    // Cancellation is looked for before each model run, so a stopped task does not start the next
    // one.
    platform::checkCancellation();
    // At this point the variable holds the preprocessor's output. With a fused model that already
    // contains the encoder features; otherwise the separate encoder replaces it below.
    auto encoderOutput = models->preprocessor().prediction(input, predictionOptions_);
    if (const auto& encoderModel = models->encoder()) {
        // The preprocessor's own input serves as the fallback, for encoder inputs that the
        // preprocessor does not output.
        const auto encoderInput = prepareEncoderInput(*encoderModel, encoderOutput, input);
        platform::checkCancellation();
        encoderOutput = encoderModel->prediction(encoderInput, predictionOptions_);
    }

    const auto encoder = windowOutput(encoderOutput, "encoder", "Invalid encoder output");
    const auto encoderLength = firstInteger(windowOutput(encoderOutput, "encoder_length", "Invalid encoder output length"));
    // An explicit frame count wins; otherwise the count is derived from the real sample length,
    // and from the whole window only when no length was given.
    const int64_t frames = actualAudioFrames
        ? *actualAudioFrames
        : ASRConstants::calculateEncoderFrames(actualLength.value_or(static_cast<int64_t>(samples.size())));

    const auto version = models->version();
    TdtConfig tdtConfig = config_.tdtConfig;
    tdtConfig.blankId = models->blankId();
    const int64_t hiddenSize = models->encoderHiddenSize();
    // Shared by the version cases below, which differ only in the decoder and the optional
    // arguments. It captures by reference and updates decoderState, so the state carries over to
    // whatever the caller decodes next with it.
    const auto decode = [&](const TdtDecoderV3& decoder, std::optional<Language> hint, const TdtDecoderV3::Vocabulary* vocabulary,
                            std::optional<int64_t> minEmit, std::optional<int64_t> startFrame) {
        return WindowResult{decoder.decode(encoder, encoderLength, frames, models->decoder(), models->joint(), decoderState,
                                contextFrameAdjustment, isLastChunk, globalFrameOffset, hint, vocabulary, minEmit, startFrame),
            encoderLength};
    };

    switch (version) {
    // Only v3 receives the language hint, the vocabulary and the two frame limits; the other
    // versions get empty values for them, even if the caller supplied some.
    case AsrModelVersion::v3:
        return decode(TdtDecoderV3(tdtConfig, hiddenSize), language, &models->vocabulary(), minEmitGlobalFrame,
            startFrameOverride);
    case AsrModelVersion::v2:
    case AsrModelVersion::tdtCtc110m:
        if (language)
            logger_.debug("Ignoring `language` hint: script filtering requires the v3 joint decoder; loaded model is "
                + std::string(rawValue(version)) + ".");
        // Must be set before the decoder is constructed from tdtConfig; it replaces the blank id
        // taken from the models above.
        tdtConfig.blankId = static_cast<int>(TdtDecoderV3::version2BlankId);
        return decode(TdtDecoderV3(tdtConfig, hiddenSize), std::nullopt, nullptr, std::nullopt, std::nullopt);
    case AsrModelVersion::tdtJa:
        if (language)
            logger_.debug("Ignoring `language` hint for tdtJa: TokenLanguageFilter currently supports Latin/Cyrillic only; "
                          "Japanese output is always kept.");
        return decode(TdtDecoderV3(tdtConfig, hiddenSize), std::nullopt, nullptr, std::nullopt, std::nullopt);
    // Leaves the switch for the throw below, as this version has no TDT decoding.
    case AsrModelVersion::ctcZhCn:
        break;
    }
    throw ASRError::processingFailed("CTC-only model .ctcZhCn does not support TDT decoding. Use CtcZhCnManager instead.");
}

} // namespace zerrant
