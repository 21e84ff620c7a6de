#pragma once

#include "ZerrantAudio/TTS/Supertonic3/Supertonic3NoisyLatent.h"

#include <cstdint>
#include <span>
#include <vector>

namespace platform {
class MultiArray;
}

// Conversions between the engine's flat lists and model arrays, and the
// starting latent of the denoising steps.
namespace zerrant::Supertonic3MultiArray {

// A new dense array of the values. Throws Supertonic3Error::invalidTensorShape
// (stage "makeFloat32" / "makeInt32") when the count differs from the shape's
// product; the array's own errors pass unchanged.
platform::MultiArray makeFloat32(std::span<const float> values, const std::vector<int64_t>& shape);
platform::MultiArray makeInt32(std::span<const int32_t> values, const std::vector<int64_t>& shape);

// Every element in logical (row-major) order as a float, whatever the
// element type and strides.
std::vector<float> toFloatArray(const platform::MultiArray& array);

// Row b: min(length b, maxLength) ones, then zeros; a negative length is 0.
std::vector<float> makeLatentMask(std::span<const int64_t> lengths, int64_t maxLength);

// The most values a starting latent may hold: 64 MB, far above what the
// configuration's defaults need for the longest chunk (1.24 million values),
// so a tts.json whose sizes multiply to gigabytes per second is refused.
inline constexpr int64_t maximumLatentValues = int64_t{1} << 24;

// Unseeded standard-normal noise sized by the longest duration (seconds).
// A duration that is not a finite, positive number of samples counts as 0.
// Throws Supertonic3Error::invalidTensorShape (stage "noisy_latent"), before
// anything is allocated, for a latent above maximumLatentValues.
Supertonic3NoisyLatent makeNoisyLatent(std::span<const float> durations, int64_t sampleRate, int64_t baseChunkSize,
    int64_t chunkCompressFactor, int64_t latentDim);

// Standard-normal values by Box-Muller over the system's random source,
// |value| below about 4.3.
void fillWithStandardNormal(std::span<float> values);

} // namespace zerrant::Supertonic3MultiArray
