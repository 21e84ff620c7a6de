/*
 * Screens audio and embeddings against fixed thresholds, keeping no state. validateAudio() gathers
 * its issues instead of stopping at the first, while validateEmbedding() gives a plain yes or no.
 */
#include "ZerrantAudio/Diarizer/Chunked/AudioValidation.h"

#include "Platform/DSP/Blas.h"

#include <algorithm>
#include <cmath>

namespace zerrant {

namespace {

constexpr float kSampleRate = 16000;
constexpr float kMinimumSeconds = 1.0F;
constexpr float kMinimumLevel = 0.01F;
constexpr float kMinimumNorm = 0.1F;

} // namespace

AudioValidationResult AudioValidation::validateAudio(std::span<const float> samples)
{
    // 16000 samples give exactly 1.0 s and pass; 15999 fall just short. Empty input collects all
    // three issues, since its level is 0.
    const float durationSeconds = static_cast<float>(samples.size()) / kSampleRate;
    std::vector<std::string> issues;
    if (durationSeconds < kMinimumSeconds)
        issues.emplace_back("Audio too short (minimum 1 second)");
    if (samples.empty())
        issues.emplace_back("No audio data");
    // Written so that NaN samples count as unusable rather than loud enough.
    if (!(rootMeanSquare(samples) >= kMinimumLevel))
        issues.emplace_back("Audio too quiet or silent");
    return {durationSeconds, std::move(issues)};
}

bool AudioValidation::validateEmbedding(std::span<const float> embedding)
{
    if (embedding.empty())
        return false;
    // Needed before the norm test: an infinite value can give an infinite norm, which would pass
    // it.
    if (std::any_of(embedding.begin(), embedding.end(), [](float value) { return !std::isfinite(value); }))
        return false;
    return std::sqrt(platform::blas::dot(embedding, embedding)) > kMinimumNorm;
}

float AudioValidation::rootMeanSquare(std::span<const float> samples)
{
    if (samples.empty())
        return 0;
    // Summed in double: long loud audio would overflow a float sum.
    double squares = 0;
    for (const float sample : samples)
        squares += static_cast<double>(sample) * sample;
    // The early return above keeps this from dividing 0 by 0. Samples 0.5 and -0.5 give 0.5.
    return static_cast<float>(std::sqrt(squares / static_cast<double>(samples.size())));
}

} // namespace zerrant
