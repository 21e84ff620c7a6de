/*
 * Runs one text through four models in a fixed order and returns a trimmed waveform. The text
 * becomes ids and a mask, the duration predictor's result sizes a noise latent, the vector
 * estimator refines that latent step by step using the text encoder's embedding, and the vocoder
 * turns it into samples. Each prediction goes through predict(), and each named result through
 * supertonicOutput(), so failures carry the name of their stage. The object itself is not changed
 * by a call; models and configuration come from the shared store.
 */
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Synthesizer.h"

#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Error.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3ModelStore.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3MultiArray.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3VoiceStyle.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/ML/CompiledModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zerrant {

namespace {

template <typename Value>
platform::MultiArray supertonicTensor(const std::vector<Value>& values, const std::vector<int64_t>& shape)
{
    try {
        // The choice has to be made at compile time, because a vector of one element type does not
        // convert to the span the other function takes.
        if constexpr (std::is_same_v<Value, float>)
            return Supertonic3MultiArray::makeFloat32(values, shape);
        else
            return Supertonic3MultiArray::makeInt32(values, shape);
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        // Any failure is restated with the full shape and the number of values, so a mismatch can
        // be read from the message alone.
        throw Supertonic3Error::invalidTensorShape("tensor", platform::shapeText(shape),
            "len=" + std::to_string(values.size()) + " (" + error.what() + ")");
    }
}

std::vector<int64_t> supertonicStyleShape(const std::vector<int64_t>& dims)
{
    // Replaces the leading dimension with a batch of one: {4, 8, 16} becomes {1, 8, 16}, and an
    // empty list becomes {1}. The element count check in supertonicTensor then rejects a style
    // whose values do not fit a single batch.
    std::vector<int64_t> shape{1};
    if (!dims.empty())
        shape.insert(shape.end(), dims.begin() + 1, dims.end());
    return shape;
}

platform::MultiArray supertonicOutput(const platform::DictionaryFeatureProvider& outputs, const std::string& stage,
    const std::string& name)
{
    const auto* value = outputs.find(name);
    const auto* array = value ? value->multiArrayPointer() : nullptr;
    // An absent name and a value that is not an array are reported alike.
    if (!array)
        throw Supertonic3Error::inferenceFailed(stage, "missing '" + name + "' output");
    return *array;
}

std::string supertonicNumberText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

} // namespace

Supertonic3Synthesizer::Supertonic3Synthesizer(std::shared_ptr<Supertonic3ModelStore> store, Supertonic3UnicodeProcessor processor)
    : store_(std::move(store))
    , processor_(std::move(processor))
{
}

platform::DictionaryFeatureProvider Supertonic3Synthesizer::predict(const std::string& stage,
    const platform::CompiledModel& model, std::vector<std::pair<std::string, platform::MultiArray>> inputs)
{
    // Filling the provider and running the model are guarded separately, so the "feature
    // provider:" prefix tells a bad input from a failed run. The inputs are taken by value, which
    // allows the arrays to be moved in.
    platform::DictionaryFeatureProvider provider;
    try {
        for (auto& [name, array] : inputs)
            provider.set(name, platform::FeatureValue(std::move(array)));
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        throw Supertonic3Error::inferenceFailed(stage, std::string("feature provider: ") + error.what());
    }
    try {
        return model.prediction(provider);
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        throw Supertonic3Error::inferenceFailed(stage, error.what());
    }
}

Supertonic3Audio Supertonic3Synthesizer::synthesize(const std::string& text, const std::string& language,
    const Supertonic3VoiceStyle& voiceStyle, int64_t steps, float speed) const
{
    if (steps < 0)
        throw Supertonic3Error::inferenceFailed("vector_estimator", "steps must be zero or more, not " + std::to_string(steps));
    // A NaN has to be stopped here: the fmax further down would silently turn it into the 0.05
    // floor. An infinite speed would shrink every duration to nothing.
    if (!std::isfinite(speed))
        throw Supertonic3Error::inferenceFailed("synthesize", "speed must be a finite number, not " + supertonicNumberText(speed));

    // The text is encoded as a batch of one, which is why only row 0 is read from here on.
    const auto encoded = processor_.encode({text}, {language});
    if (encoded.textIds.empty() || encoded.textMask.empty() || encoded.textMask[0].empty())
        throw Supertonic3Error::emptyText();
    const auto& idRow = encoded.textIds[0];
    std::vector<int32_t> ids;
    ids.reserve(idRow.size());
    // The indexer's values are 64-bit and the model input is 32-bit, so they are clamped rather
    // than left to wrap. The -1 for an unlisted code point passes unchanged.
    for (const auto id : idRow)
        ids.push_back(static_cast<int32_t>(std::clamp<int64_t>(id, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())));
    // This is the padded row width, not the length of the text; textMask marks which positions are
    // real.
    const auto n = static_cast<int64_t>(ids.size());
    const auto textIds = supertonicTensor(ids, {1, n});
    const auto textMask = supertonicTensor(encoded.textMask[0][0], {1, 1, n});
    const auto styleTtl = supertonicTensor(voiceStyle.ttlValues, supertonicStyleShape(voiceStyle.ttlDims));
    const auto styleDp = supertonicTensor(voiceStyle.dpValues, supertonicStyleShape(voiceStyle.dpDims));

    // Has to run before the latent is built, since its durations decide how many frames there are.
    const auto durationOutputs = predict("duration_predictor", store_->durationPredictor(),
        {{"text_ids", textIds}, {"text_mask", textMask}, {"style_dp", styleDp}});
    auto durations = Supertonic3MultiArray::toFloatArray(supertonicOutput(durationOutputs, "duration_predictor", "duration"));
    // A zero or negative speed becomes 0.05, so a duration grows at most twentyfold. A predicted 3
    // s lasts 2 s at speed 1.5 and 60 s at speed 0.
    const float divisor = std::fmax(speed, 0.05f);
    for (auto& duration : durations) {
        // fmax drops a NaN, so a NaN prediction becomes the floor.
        duration = std::fmax(duration / divisor, 0.05f);
        // The floor has already dealt with NaN and negative values, but infinity passes through
        // fmax and is caught here, before a latent is sized from it.
        if (!std::isfinite(duration) || duration > maximumChunkDuration)
            throw Supertonic3Error::inferenceFailed("duration_predictor",
                "predicted duration " + supertonicNumberText(duration) + " s is not a finite length of at most "
                    + supertonicNumberText(maximumChunkDuration) + " s");
    }

    const auto textEmbOutputs = predict("text_encoder", store_->textEncoder(),
        {{"text_ids", textIds}, {"text_mask", textMask}, {"style_ttl", styleTtl}});
    const auto textEmb = supertonicOutput(textEmbOutputs, "text_encoder", "text_emb");

    // One copy of the configuration serves both the latent's size and the final trim, so the two
    // agree on the sample rate.
    const auto config = store_->config();
    const auto latent = Supertonic3MultiArray::makeNoisyLatent(durations, config.ae.sampleRate, config.ae.baseChunkSize,
        config.ttl.chunkCompressFactor, config.ttl.latentDim);
    const std::vector<int64_t> latentShape{latent.batchSize, latent.channels, latent.latentLength};
    auto current = supertonicTensor(latent.noise, latentShape);
    const auto latentMask = supertonicTensor(latent.latentMask, {latent.batchSize, 1, latent.latentLength});

    // Fetched once for the whole loop, so an unload() during the steps does not interrupt them;
    // the vocoder fetch afterwards would notice it.
    const auto estimator = store_->vectorEstimator();
    const auto totalStep = supertonicTensor(std::vector<float>{static_cast<float>(steps)}, {1});
    const auto expectedCount = latent.batchSize * latent.channels * latent.latentLength;
    // Each pass takes the previous result as its noisy_latent. With steps 5, current_step runs
    // from 0 to 4 while total_step stays 5; with steps 0 the vocoder receives the starting noise
    // itself.
    for (int64_t step = 0; step < steps; ++step) {
        const auto outputs = predict("vector_estimator", estimator,
            {{"noisy_latent", current}, {"text_emb", textEmb}, {"style_ttl", styleTtl}, {"latent_mask", latentMask},
                {"text_mask", textMask}, {"current_step", supertonicTensor(std::vector<float>{static_cast<float>(step)}, {1})},
                {"total_step", totalStep}});
        auto denoised = supertonicOutput(outputs, "vector_estimator", "denoised_latent");
        // Only the element count must match at this point; a different shape with the same count
        // is accepted and rebuilt below.
        if (denoised.count() != expectedCount)
            throw Supertonic3Error::invalidTensorShape("vector_estimator", platform::shapeText(latentShape),
                "count=" + std::to_string(denoised.count()));
        // An output already in the right shape and type is fed back as it is. Anything else is
        // read out in row-major order and rebuilt as float32 with the latent's shape.
        if (denoised.shape() == latentShape && denoised.dataType() == platform::MultiArrayDataType::float32)
            current = std::move(denoised);
        else
            current = supertonicTensor(Supertonic3MultiArray::toFloatArray(denoised), latentShape);
    }

    const auto wavOutputs = predict("vocoder", store_->vocoder(), {{"latent", current}});
    auto samples = Supertonic3MultiArray::toFloatArray(supertonicOutput(wavOutputs, "vocoder", "wav"));

    const float first = durations.empty() ? 0.0f : durations[0];
    // The latent covers whole frames, rounded up, so the waveform can run past the prediction. For
    // 2.5 s at 24000 samples a second, 60000 samples are kept.
    const auto predicted = static_cast<int64_t>(first * static_cast<float>(config.ae.sampleRate));
    const auto keep = std::min<int64_t>(static_cast<int64_t>(samples.size()), predicted);
    // When the vocoder gives nothing, or the prediction comes to less than one sample, the samples
    // stay untouched.
    if (keep >= 1)
        samples.resize(static_cast<size_t>(keep));
    return {std::move(samples), first};
}

} // namespace zerrant
