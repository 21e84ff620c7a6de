/*
 * Turns one transformer output into a 32-value audio latent by starting from seeded noise and
 * integrating the velocity that a model predicts, and shapes the small arrays the model steps take
 * as input. flowDecode drives the work: flowNoise fills the start values, makeRowArray packs the
 * condition once, and flowDecoderVelocity runs the model for each step. The caller's generator is
 * the only state that outlives a call, so the order and number of draws decide the audio a seed
 * gives.
 */
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsFlowDecoding.h"

#include "ZerrantAudio/TTS/PocketTTS/PocketTTSError.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsMimiState.h"
#include "ZerrantAudio/TTS/PocketTTS/SeededRNG.h"

#include "Platform/ML/CompiledModel.h"

#include <bit>
#include <cmath>
#include <limits>

namespace zerrant::PocketTtsSynthesizer {

namespace {

// Returns a view into the caller's storage, not a copy, so that storage must outlive the result.
// Extra values are ignored; too few throw, with `what` naming the input.
std::span<const float> firstValues(std::span<const float> values, size_t count, const char* what)
{
    if (values.size() < count)
        throw PocketTTSError::processingFailed(std::string(what) + " holds " + std::to_string(values.size()) + " values, "
            + std::to_string(count) + " needed");
    return values.first(count);
}

} // namespace

void checkTemperature(float temperature)
{
    // The negated comparison also catches NaN, which fails every comparison; positive infinity
    // passes it and is stopped by isfinite.
    if (!(temperature >= 0.0f) || !std::isfinite(temperature))
        throw PocketTTSError::processingFailed("Temperature must be a finite number of 0 or more, not "
            + std::to_string(temperature));
}

std::vector<float> flowNoise(SeededRNG& rng, float temperature)
{
    // Integers up to 2^24 convert to float exactly, so a draw of 2^23 becomes exactly 0.5.
    constexpr uint32_t bound = (1u << 24) + 1;
    constexpr float unit = 1.0f / float(1u << 24);
    // Keeps log(u1) finite when the draw is 0; without it the noise would be infinite. For nonzero
    // draws the addend is lost in rounding.
    const float smallest = std::numeric_limits<float>::denorm_min();
    const float twoPi = std::bit_cast<float>(0x40c90fdbu);
    const float scale = std::sqrt(temperature);
    std::vector<float> x(32);
    // Box-Muller with the cosine half only: each value takes two draws, u1 before u2, so a frame
    // makes 64 calls to the generator. At temperature 0 the scale is 0 and the values are zeros,
    // but the draws still happen.
    for (auto& value : x) {
        const float u1 = float(rng.next(bound)) * unit + smallest;
        const float u2 = float(rng.next(bound)) * unit;
        value = scale * (std::sqrt(-2.0f * std::log(u1)) * std::cos(twoPi * u2));
    }
    return x;
}

std::vector<float> flowDecode(const platform::MultiArray& transformerOut, int steps, const platform::CompiledModel& flowModel,
    SeededRNG& rng, float temperature)
{
    // Noise comes first, so the generator advances even when the transformer output is then
    // refused or `steps` is 0.
    auto x = flowNoise(rng, temperature);
    const auto condition = makeRowArray(transformerOut, 1024);
    // Without steps the noise itself is the result; this also keeps the division below from
    // dividing by zero.
    if (steps <= 0)
        return x;
    const float dt = 1.0f / float(steps);
    // Euler integration from time 0 to 1. With 4 steps dt is 0.25, and the model sees the
    // intervals 0 to 0.25, 0.25 to 0.5, 0.5 to 0.75 and 0.75 to 1; each velocity moves x before
    // the next prediction.
    for (int k = 0; k < steps; ++k) {
        const auto v = flowDecoderVelocity(condition, x, dt * float(k), dt * float(k + 1), flowModel);
        for (size_t j = 0; j < 32; ++j)
            x[j] = x[j] + v[j] * dt;
    }
    return x;
}

platform::MultiArray makeRowArray(const platform::MultiArray& source, size_t count)
{
    const auto values = floats(source, count, "flowlm_step transformer output");
    return platform::MultiArray::fromValues({1, int64_t(count)}, values);
}

std::vector<float> flowDecoderVelocity(const platform::MultiArray& conditioning, std::span<const float> latent, float s, float t,
    const platform::CompiledModel& model)
{
    platform::DictionaryFeatureProvider inputs;
    inputs.set("transformer_out", conditioning);
    inputs.set("latent", platform::MultiArray::fromValues({1, 32}, firstValues(latent, 32, "flow latent")));
    inputs.set("s", platform::MultiArray::fromValues({1, 1}, std::span<const float>(&s, 1)));
    inputs.set("t", platform::MultiArray::fromValues({1, 1}, std::span<const float>(&t, 1)));
    const auto output = model.prediction(inputs);
    const auto names = output.featureNames();
    // The output is taken by position, not by a fixed name, so a model with several outputs would
    // be read at whichever name is listed first.
    const auto* velocity = names.empty() ? nullptr : output.find(names.front());
    if (!velocity || !velocity->multiArrayPointer())
        throw PocketTTSError::processingFailed("Missing flow decoder velocity output");
    return floats(*velocity->multiArrayPointer(), 32, "flow decoder velocity");
}

// Used as `sequence` at step 0 of the frame loop; later steps pass makeLatentArray of the frame
// just decoded, in the same shape.
platform::MultiArray makeInitialLatent()
{
    const std::vector<float> nan(32, std::bit_cast<float>(0x7FC00000u));
    return platform::MultiArray::fromValues({1, 1, 32}, nan);
}

platform::MultiArray makeLatentArray(std::span<const float> latent)
{
    return platform::MultiArray::fromValues({1, 1, 32}, firstValues(latent, 32, "latent"));
}

platform::MultiArray makeBosEmbeddingArray(std::span<const float> bosEmbedding)
{
    return platform::MultiArray::fromValues({32}, firstValues(bosEmbedding, 32, "bos_emb"));
}

} // namespace zerrant::PocketTtsSynthesizer
