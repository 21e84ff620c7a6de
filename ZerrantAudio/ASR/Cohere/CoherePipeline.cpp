/*
 * Runs speech recognition from samples to text: mel features, one encoder call, then a decoder
 * loop that emits one token per step. The public methods take mutex_ and hand over to
 * transcribeWindow or the unlocked variants, which expect it to be held already. Audio over
 * maxSamples is cut into windows that are transcribed in turn and joined by token id, with the
 * text made from the joined ids. Models come in with each call, and the decoder's caches live in
 * the loop's local inputs, so no decoding state passes from one window or call to the next.
 */
#include "ZerrantAudio/ASR/Cohere/CoherePipeline.h"

#include "ZerrantAudio/ASR/Cohere/CohereAsrError.h"
#include "ZerrantAudio/ASR/Cohere/CohereDecoding.h"
#include "ZerrantAudio/ASR/Cohere/CohereVocabulary.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/Shared/LogitsArgMax.h"
#include "ZerrantAudio/ML/MLModelConfigurationUtils.h"

#include "Platform/ML/DictionaryFeatureProvider.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>

namespace zerrant {

namespace fs = std::filesystem;
using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

using CohereClock = std::chrono::steady_clock;

// The encoder input has a fixed width; features are cut or zero-padded to this many frames.
constexpr int64_t cohereMelFrames = 3500;
// Encoder positions that stand for a full input of cohereMelFrames; the two together scale a frame
// count to a position count.
constexpr int64_t cohereEncoderFrames = 438;
// Samples between window starts, 30 seconds at 16 kHz. Neighbouring windows overlap by the amount
// that maxSamples exceeds this.
constexpr int64_t cohereWindowStride = 480000;
// Ids compared on each side of a window joint. A repeated passage longer than this is matched only
// in part.
constexpr int64_t cohereMergeWindow = 32;
// Shorter shared runs are taken as chance and both sides are kept whole.
constexpr int64_t cohereMergeMinOverlap = 4;

// Shared by every pipeline, made when first written to.
const AppLogger& pipelineLogger()
{
    static const AppLogger logger("CoherePipeline");
    return logger;
}

double cohereSecondsSince(CohereClock::time_point start) { return std::chrono::duration<double>(CohereClock::now() - start).count(); }

// "k_cache_<i>", "v_cache_<i>" and their "_out" names, made once.
struct CohereCacheNames {
    std::array<std::string, CohereAsrConfig::numDecoderLayers> keys;
    std::array<std::string, CohereAsrConfig::numDecoderLayers> values;
    std::array<std::string, CohereAsrConfig::numDecoderLayers> keysOut;
    std::array<std::string, CohereAsrConfig::numDecoderLayers> valuesOut;

    CohereCacheNames()
    {
        for (size_t i = 0; i < keys.size(); ++i) {
            keys[i] = "k_cache_" + std::to_string(i);
            values[i] = "v_cache_" + std::to_string(i);
            keysOut[i] = keys[i] + "_out";
            valuesOut[i] = values[i] + "_out";
        }
    }
};

const CohereCacheNames& cohereCacheNames()
{
    static const CohereCacheNames names;
    return names;
}

// The text is part of the call's time.
CohereTranscriptionResult finishedCohereResult(std::vector<int64_t> ids, const AsrVocabulary& vocabulary, double encoderSeconds,
    double decoderSeconds, CohereClock::time_point start)
{
    CohereTranscriptionResult result;
    // The text must be made before the next statement moves ids away.
    result.text = CohereVocabulary::detokenize(ids, vocabulary);
    result.tokenIds = std::move(ids);
    result.encoderSeconds = encoderSeconds;
    result.decoderSeconds = decoderSeconds;
    result.totalSeconds = cohereSecondsSince(start);
    return result;
}

} // namespace

CoherePipeline::CoherePipeline(std::shared_ptr<const CohereMelSpectrogram> mel)
    : mel_(std::move(mel))
{
    if (!mel_)
        throw CohereAsrError::invalidInput("No mel extractor");
    // More bands than the encoder takes are accepted, since encodeUnlocked copies just the first
    // numMelBins rows; fewer would leave rows without data.
    if (mel_->config().nMels < CohereAsrConfig::numMelBins)
        throw CohereAsrError::invalidInput("Mel extractor has " + std::to_string(mel_->config().nMels) + " mel bands, the encoder takes "
            + std::to_string(CohereAsrConfig::numMelBins));
}

CoherePipeline::LoadedModels CoherePipeline::loadModels(const fs::path& encoderDir, const fs::path& decoderDir,
    const fs::path& vocabDir, DecoderVariant variant, platform::ComputeUnits computeUnits)
{
    const auto configuration = MLModelConfigurationUtils::defaultConfiguration(computeUnits);
    const fs::path encoderPath = encoderDir / "cohere_encoder.mlmodelc";
    const fs::path decoderPath = decoderDir / compiledFileName(variant);
    // Checking the decoder's path first reports a wrong variant or folder before time is spent on
    // loading the encoder.
    if (!fs::exists(decoderPath))
        throw CohereAsrError::modelNotFound("Decoder not found at " + decoderPath.string() + " (variant: " + std::string(rawValue(variant))
            + ").");
    pipelineLogger().info("Loading encoder from " + encoderPath.string());
    auto encoder = platform::CompiledModel::load(encoderPath, configuration);
    pipelineLogger().info("Loading decoder from " + decoderPath.string());
    auto decoder = platform::CompiledModel::load(decoderPath, configuration);
    // The decoding loop passes its caches in by name, so a decoder without this input cannot work
    // with it and is refused at load time.
    if (!decoder.modelDescription().input("k_cache_0"))
        throw CohereAsrError::decodingFailed("Decoder at " + decoderPath.string() + " is not cache-external (missing k_cache_0).");
    auto vocabulary = CohereVocabulary::load(vocabDir);
    pipelineLogger().info("Loaded vocabulary with " + std::to_string(vocabulary.size()) + " tokens");
    // The variant travels with the models because transcribeWindow picks the mask shape from it.
    return LoadedModels{std::move(encoder), std::move(decoder), std::move(vocabulary), variant};
}

CoherePipeline::TranscriptionResult CoherePipeline::transcribe(std::span<const float> audio, const LoadedModels& models,
    CohereAsrConfig::Language language, int maxNewTokens, float repetitionPenalty, int noRepeatNgram) const
{
    std::lock_guard lock(mutex_);
    // These totals matter only to transcribeLong; here they are dropped, as the result carries its
    // own times.
    double encoderSeconds = 0;
    double decoderSeconds = 0;
    return transcribeWindow(audio, models, language, maxNewTokens, repetitionPenalty, noRepeatNgram, encoderSeconds, decoderSeconds);
}

CoherePipeline::TranscriptionResult CoherePipeline::transcribeLong(std::span<const float> audio, const LoadedModels& models,
    CohereAsrConfig::Language language, int maxNewTokens, float repetitionPenalty, int noRepeatNgram) const
{
    // The lock is held across all windows, so another call on this pipeline waits until the whole
    // recording is done.
    std::lock_guard lock(mutex_);
    const auto start = CohereClock::now();
    const auto count = static_cast<int64_t>(audio.size());
    double encoderSeconds = 0;
    double decoderSeconds = 0;
    if (count <= CohereAsrConfig::maxSamples)
        return transcribeWindow(audio, models, language, maxNewTokens, repetitionPenalty, noRepeatNgram, encoderSeconds, decoderSeconds);
    std::vector<int64_t> merged;
    // Windows start at samples 0, 480000, 960000 and so on; the last one is cut at the end of the
    // audio.
    for (int64_t windowStart = 0;; windowStart += cohereWindowStride) {
        const int64_t windowEnd = std::min(count, windowStart + CohereAsrConfig::maxSamples);
        const auto window = audio.subspan(static_cast<size_t>(windowStart), static_cast<size_t>(windowEnd - windowStart));
        // An exception from one window leaves the whole call, and the ids merged so far are lost.
        auto result = transcribeWindow(window, models, language, maxNewTokens, repetitionPenalty, noRepeatNgram, encoderSeconds,
            decoderSeconds);
        // For the first window merged is empty, so its ids are taken over unchanged.
        merged = CohereDecoding::mergeOverlapping(merged, result.tokenIds, cohereMergeWindow, cohereMergeMinOverlap);
        // The test asks whether this window reached the end, so no further window is started on
        // audio already covered. The next start stays inside the audio as long as maxSamples is
        // not below the stride.
        if (windowStart + CohereAsrConfig::maxSamples >= count)
            break;
    }
    // Encoder and decoder times are sums over the windows, while the total runs from the start of
    // the call and also includes feature extraction and merging.
    return finishedCohereResult(std::move(merged), models.vocabulary, encoderSeconds, decoderSeconds, start);
}

CoherePipeline::TranscriptionResult CoherePipeline::transcribeWindow(std::span<const float> audio, const LoadedModels& models,
    CohereAsrConfig::Language language, int maxNewTokens, float repetitionPenalty, int noRepeatNgram, double& encoderSeconds,
    double& decoderSeconds) const
{
    const auto start = CohereClock::now();
    auto features = mel_->compute(audio);
    auto [mel, validFrames] = CohereMelSpectrogram::padOrTruncate(std::move(features.mel), features.validFrames, cohereMelFrames);
    // Audio shorter than one hop has no valid frame; at the default hop that means fewer than 160
    // samples.
    if (validFrames < 1)
        throw CohereAsrError::invalidInput("Audio too short to extract mel features");

    const auto encodeStart = CohereClock::now();
    const auto [hiddenStates, encoderLength] = encodeUnlocked(mel, validFrames, models.encoder);
    const double encoded = cohereSecondsSince(encodeStart);

    const auto decodeStart = CohereClock::now();
    // The mask shape has to match the loaded decoder, so it follows from the variant stored with
    // the models, not from the caller.
    auto ids = decodeUnlocked(hiddenStates, encoderLength, language, models.decoder, usesStaticSelfMask(models.decoderVariant),
        maxNewTokens, repetitionPenalty, noRepeatNgram);
    const double decoded = cohereSecondsSince(decodeStart);
    // The caller's totals grow only after both stages have succeeded; the result below gets this
    // window's times alone.
    encoderSeconds += encoded;
    decoderSeconds += decoded;

    return finishedCohereResult(std::move(ids), models.vocabulary, encoded, decoded, start);
}

std::pair<MultiArray, int64_t> CoherePipeline::encode(const std::vector<std::vector<float>>& mel, int64_t validFrames,
    const platform::CompiledModel& encoder) const
{
    std::lock_guard lock(mutex_);
    return encodeUnlocked(mel, validFrames, encoder);
}

std::vector<int64_t> CoherePipeline::decode(const MultiArray& encoderHiddenStates, int64_t encoderLength,
    CohereAsrConfig::Language language, const platform::CompiledModel& decoder, bool fullLengthMask, int maxNewTokens,
    float repetitionPenalty, int noRepeatNgram) const
{
    std::lock_guard lock(mutex_);
    return decodeUnlocked(encoderHiddenStates, encoderLength, language, decoder, fullLengthMask, maxNewTokens, repetitionPenalty,
        noRepeatNgram);
}

std::pair<MultiArray, int64_t> CoherePipeline::encodeUnlocked(const std::vector<std::vector<float>>& mel, int64_t validFrames,
    const platform::CompiledModel& encoder) const
{
    constexpr int64_t rows = CohereAsrConfig::numMelBins;
    if (static_cast<int64_t>(mel.size()) < rows)
        throw CohereAsrError::invalidInput("Features have " + std::to_string(mel.size()) + " mel rows, the encoder takes "
            + std::to_string(rows));
    // Rows shorter than the fixed width leave their remaining elements as the new array holds
    // them, so just the present frames are copied.
    MultiArray features({1, rows, cohereMelFrames}, MultiArrayDataType::float32);
    float* out = features.data<float>();
    for (int64_t m = 0; m < rows; ++m) {
        const auto& row = mel[static_cast<size_t>(m)];
        const auto frames = std::min<size_t>(row.size(), cohereMelFrames);
        // Band m starts at m × 3500 in the row-major array, so band 2 starts at element 7000.
        std::copy_n(row.begin(), frames, out + m * cohereMelFrames);
    }
    MultiArray length({1}, MultiArrayDataType::int32);
    // The clamp keeps the reported length within the input width, whatever a direct caller of
    // encode passes.
    length.data<int32_t>()[0] = static_cast<int32_t>(std::clamp<int64_t>(validFrames, 0, cohereMelFrames));

    const auto output = encoder.prediction(platform::DictionaryFeatureProvider{{"input_features", features}, {"feature_length", length}});
    auto hiddenStates = output.multiArray("hidden_states");
    if (!hiddenStates)
        throw CohereAsrError::encodingFailed("Encoder output missing 'hidden_states'");
    // The sequence length is read from dimension 1.
    if (hiddenStates->rank() < 2)
        throw CohereAsrError::encodingFailed("Encoder output 'hidden_states' has shape " + platform::shapeText(hiddenStates->shape()));
    const int64_t sequence = hiddenStates->shape()[1];
    // 1750 valid frames are half the input and give 219 of 438 positions. The result is capped at
    // the sequence length the encoder really returned.
    const int64_t valid = CohereDecoding::encoderValidFrames(validFrames, sequence, cohereMelFrames, cohereEncoderFrames);
    return {std::move(*hiddenStates), valid};
}

// Feeds one token per step and carries the key and value caches from each step's outputs to the
// next step's inputs. The prompt goes through the same loop as generated tokens, because the
// caches must be filled from it position by position. It ends at the end token or when the step
// budget is used up.
std::vector<int64_t> CoherePipeline::decodeUnlocked(const MultiArray& encoderHiddenStates, int64_t encoderLength,
    CohereAsrConfig::Language language, const platform::CompiledModel& decoder, bool fullLengthMask, int maxNewTokens,
    float repetitionPenalty, int noRepeatNgram) const
{
    using namespace CohereAsrConfig;
    const auto& names = cohereCacheNames();
    // Masks and caches share the one element type the decoder declares for its first cache.
    const auto cacheType = CohereDecoding::cacheDataType(decoder);
    const std::vector<int64_t> cacheShape{1, numDecoderHeads, maxSeqLen, headDim};

    platform::DictionaryFeatureProvider inputs;
    // These two arrays are set once and then written in place at every step, so the loop relies on
    // the provider sharing their storage.
    MultiArray inputId({1, 1}, MultiArrayDataType::int32);
    MultiArray positionId({1, 1}, MultiArrayDataType::int32);
    inputs.set("input_id", inputId);
    inputs.set("position_id", positionId);
    inputs.set("encoder_hidden_states", encoderHiddenStates);
    // Hidden states of a lower rank have no sequence dimension, and the cross-attention mask is
    // then made with length 0.
    const int64_t sequence = encoderHiddenStates.rank() >= 2 ? encoderHiddenStates.shape()[1] : 0;
    inputs.set("cross_attention_mask", CohereDecoding::makeCrossAttentionMask(sequence, encoderLength, cacheType));
    // Both masks change by one entry a step: the full one unmasks the new
    // position, the short one is a growing view of zeros.
    MultiArray selfMask = CohereDecoding::makeAttentionMask(fullLengthMask ? 0 : maxSeqLen - 1, fullLengthMask, cacheType);
    // Each layer needs a cache input from the first step on, before there is any output to feed
    // back.
    for (size_t i = 0; i < names.keys.size(); ++i) {
        inputs.set(names.keys[i], MultiArray(cacheShape, cacheType));
        inputs.set(names.values[i], MultiArray(cacheShape, cacheType));
    }

    const auto prompt = promptSequence(language);
    const auto promptLength = static_cast<int64_t>(prompt.size());
    // The budget counts prompt steps too: a maxNewTokens of 50 gives 60 steps, and 200 is cut to
    // the 108 positions of the cache. Widening before the addition avoids int overflow.
    const int64_t total = std::min<int64_t>(static_cast<int64_t>(maxNewTokens) + promptLength, maxSeqLen);
    // history takes every token fed to the decoder, prompt included, and drives the score
    // adjustments; generated holds just the output.
    std::vector<int64_t> history;
    std::vector<int64_t> generated;
    int64_t current = prompt[0];
    for (int64_t p = 0;; ++p) {
        inputId.data<int32_t>()[0] = static_cast<int32_t>(current);
        positionId.data<int32_t>()[0] = static_cast<int32_t>(p);
        if (fullLengthMask) {
            if (p < maxSeqLen)
                CohereDecoding::setMaskValue(selfMask, p, 0.0f);
            inputs.set("attention_mask", selfMask);
        } else {
            // The view's length is the number of positions so far, 1 at p = 0 and 12 at p = 11.
            inputs.set("attention_mask", selfMask.view(0, {1, 1, 1, std::min(p + 1, maxSeqLen)}));
        }
        const auto output = decoder.prediction(inputs);
        const auto logits = output.multiArray("logits");
        if (!logits)
            throw CohereAsrError::decodingFailed("Decoder output missing 'logits'");
        // The index chosen below is used directly as a token id, so the logits must hold the
        // scores of a single position.
        auto scores = CohereDecoding::logitsToFloats(*logits);
        // Both adjustments must precede the choice. Bans come second, so a banned score is not
        // rescaled by the penalty.
        CohereDecoding::applyRepetitionPenalty(scores, history, repetitionPenalty);
        CohereDecoding::applyNoRepeatNgram(scores, history, noRepeatNgram);
        const int64_t chosen = firstArgMax(scores, ArgMaxNaN::compared);
        history.push_back(current);
        // Choices made while the prompt is still being fed are ignored. With ten prompt tokens,
        // the step at p = 9 yields the first generated one.
        if (p >= promptLength - 1) {
            // The end token is not stored, and returning here skips the cache handover that no
            // later step would use.
            if (chosen == SpecialTokens::eosToken)
                return generated;
            generated.push_back(chosen);
        }
        // The updated caches replace the inputs under the same layer's names; without this the
        // next step would not see the tokens fed before it.
        for (size_t i = 0; i < names.keys.size(); ++i) {
            auto key = output.multiArray(names.keysOut[i]);
            auto value = output.multiArray(names.valuesOut[i]);
            if (!key || !value)
                throw CohereAsrError::decodingFailed("Missing updated cache for layer " + std::to_string(i));
            inputs.set(names.keys[i], std::move(*key));
            inputs.set(names.values[i], std::move(*value));
        }
        // A budget so negative that the total is below 1 ends here too, not never.
        if (p + 1 >= total)
            return generated;
        // The prompt overrides the model's choice until it is used up: after p = 8 comes
        // prompt[9], after p = 9 the chosen token.
        current = p + 1 < promptLength ? prompt[static_cast<size_t>(p + 1)] : chosen;
    }
}

} // namespace zerrant
