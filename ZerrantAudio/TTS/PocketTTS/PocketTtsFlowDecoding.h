#pragma once

#include "Platform/ML/MultiArray.h"

#include <span>
#include <vector>

namespace platform {
class CompiledModel;
}

namespace zerrant {
struct SeededRNG;
}

// Flow matching of one frame's latent: seeded Gaussian noise integrated
// along the flow_decoder's velocity. One formula for every caller, so a seed
// gives the same audio on every path.
namespace zerrant::PocketTtsSynthesizer {

// 32 values; advances `rng`. A transformer output below 1024 values is refused.
std::vector<float> flowDecode(const platform::MultiArray& transformerOut, int steps, const platform::CompiledModel& flowModel,
    SeededRNG& rng, float temperature);
// The 32 noise values of one frame, scaled by sqrt(temperature).
std::vector<float> flowNoise(SeededRNG& rng, float temperature);
// Refuses (processingFailed) a temperature whose square root is no number:
// negative, infinite or NaN; its noise would decode to silence.
void checkTemperature(float temperature);
// [1, count] float32 of the source's first `count` values in logical order.
platform::MultiArray makeRowArray(const platform::MultiArray& source, size_t count);
// One flow_decoder prediction: its single output's first 32 values.
std::vector<float> flowDecoderVelocity(const platform::MultiArray& conditioning, std::span<const float> latent, float s, float t,
    const platform::CompiledModel& model);

// [1, 1, 32] of quiet NaN (0x7FC00000): the first step's previous latent.
platform::MultiArray makeInitialLatent();
platform::MultiArray makeLatentArray(std::span<const float> latent);
// [32] of the first 32 values.
platform::MultiArray makeBosEmbeddingArray(std::span<const float> bosEmbedding);

} // namespace zerrant::PocketTtsSynthesizer
