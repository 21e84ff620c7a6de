/*
 * Turns flat lists into model tensors and back, and builds the noise and mask that the denoising
 * steps start from. Both tensor makers check the element count against the shape before building
 * the array. makeNoisyLatent goes from durations to samples to frames, checks the total size, and
 * only then allocates, draws the noise, builds the mask and clears the padding. Nothing is kept
 * between calls.
 */
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3MultiArray.h"

#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Error.h"

#include "Platform/ML/MultiArray.h"
#include "Platform/Values/SystemRandom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace zerrant::Supertonic3MultiArray {

namespace {

// The shape's product, or -1 when an entry is negative or the product overflows.
int64_t supertonicElementCount(const std::vector<int64_t>& shape)
{
    // Starting at 1 makes an empty shape count as one element; {2, 3, 4} gives 24.
    int64_t product = 1;
    for (const auto dim : shape) {
        // The division tests for overflow before the multiplication, because signed overflow is
        // undefined. A zero entry skips the division and makes the product 0.
        if (dim < 0 || (dim > 0 && product > INT64_MAX / dim))
            return -1;
        product *= dim;
    }
    return product;
}

void checkSupertonicCount(const char* stage, size_t count, const std::vector<int64_t>& shape)
{
    const auto expected = supertonicElementCount(shape);
    // The -1 must be ruled out before the cast, which would turn it into a huge unsigned count.
    if (expected < 0 || static_cast<uint64_t>(expected) != count)
        throw Supertonic3Error::invalidTensorShape(stage,
            std::to_string(expected) + " (shape " + platform::shapeText(shape) + ")", std::to_string(count));
}

// Samples a duration covers, truncated; 0 for anything not finite and positive.
int64_t supertonicSampleCount(float duration, int64_t sampleRate)
{
    // For example, 1.5 s at 24000 samples a second gives 36000.
    const float samples = duration * static_cast<float>(sampleRate);
    // Written as a negated comparison so that NaN fails it too. The 2^62 limit keeps the cast
    // within int64_t and leaves headroom for the rounding up in makeNoisyLatent.
    if (!(samples >= 1.0f) || !std::isfinite(samples) || samples >= 0x1p62f)
        return 0;
    return static_cast<int64_t>(samples);
}

} // namespace

platform::MultiArray makeFloat32(std::span<const float> values, const std::vector<int64_t>& shape)
{
    checkSupertonicCount("makeFloat32", values.size(), shape);
    return platform::MultiArray::fromValues(shape, values, platform::MultiArrayDataType::float32);
}

platform::MultiArray makeInt32(std::span<const int32_t> values, const std::vector<int64_t>& shape)
{
    checkSupertonicCount("makeInt32", values.size(), shape);
    return platform::MultiArray::fromValues(shape, values, platform::MultiArrayDataType::int32);
}

std::vector<float> toFloatArray(const platform::MultiArray& array)
{
    return array.toVector<float>();
}

std::vector<float> makeLatentMask(std::span<const int64_t> lengths, int64_t maxLength)
{
    // Lengths {2, 5} with maxLength 4 give the rows 1 1 0 0 and 1 1 1 1; a negative maxLength
    // gives an empty mask.
    const auto width = std::max<int64_t>(maxLength, 0);
    std::vector<float> mask(lengths.size() * static_cast<size_t>(width), 0.0f);
    for (size_t b = 0; b < lengths.size(); ++b) {
        const auto ones = std::clamp<int64_t>(lengths[b], 0, width);
        std::fill_n(mask.begin() + static_cast<ptrdiff_t>(b * width), ones, 1.0f);
    }
    return mask;
}

void fillWithStandardNormal(std::span<float> values)
{
    // Two uniform draws per value, 24 bits each, read from the kernel in blocks.
    constexpr size_t blockValues = 1024;
    std::array<uint32_t, 2 * blockValues> bits{};
    constexpr float unit = 0x1p-24f;
    constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;
    for (size_t start = 0; start < values.size(); start += blockValues) {
        // The last block may be short: 2500 values are drawn as 1024, 1024 and 452, and only the
        // bytes needed are requested.
        const size_t count = std::min(blockValues, values.size() - start);
        platform::fillWithSystemRandom(
            std::span(reinterpret_cast<uint8_t*>(bits.data()), 2 * count * sizeof(uint32_t)));
        for (size_t i = 0; i < count; ++i) {
            // Dropping the low 8 bits leaves 24, which a float holds exactly, so the result lies
            // in [0, 1) and never rounds up to 1.
            float u1 = static_cast<float>(bits[2 * i] >> 8) * unit;
            const float u2 = static_cast<float>(bits[2 * i + 1] >> 8) * unit;
            // Keeps log away from zero, where it is minus infinity. This floor also sets the bound
            // on the output: sqrt(-2 ln 0.0001) is about 4.29.
            if (u1 <= 1e-4f)
                u1 = 1e-4f;
            // Only the cosine half of each Box-Muller pair is used, so every value has its own two
            // draws.
            values[start + i] = std::sqrt(-2.0f * std::log(u1)) * std::cos(twoPi * u2);
        }
    }
}

Supertonic3NoisyLatent makeNoisyLatent(std::span<const float> durations, int64_t sampleRate, int64_t baseChunkSize,
    int64_t chunkCompressFactor, int64_t latentDim)
{
    Supertonic3NoisyLatent latent;
    latent.batchSize = static_cast<int64_t>(durations.size());
    latent.channels = latentDim * chunkCompressFactor;
    const int64_t chunkSize = baseChunkSize * chunkCompressFactor;
    const auto frames = [&](int64_t samples) {
        // Rounds up so that a partly filled frame still counts: with a chunkSize of 1000, 2500
        // samples take 3 frames. The chunkSize test prevents a division by zero.
        return samples > 0 && chunkSize > 0 ? (samples + chunkSize - 1) / chunkSize : int64_t{0};
    };
    std::vector<int64_t> lengths;
    lengths.reserve(durations.size());
    for (const float duration : durations)
        lengths.push_back(frames(supertonicSampleCount(duration, sampleRate)));
    // Frames grow with the duration, so the longest item's frames are the most.
    latent.latentLength = lengths.empty() ? 0 : *std::max_element(lengths.begin(), lengths.end());
    const auto T = latent.latentLength;
    const auto C = std::max<int64_t>(latent.channels, 0);
    int64_t values = 0;
    // The sizes come from a model's prediction and a configuration file, so the product is checked
    // for overflow at each multiplication before resize() relies on it.
    if (__builtin_mul_overflow(latent.batchSize, C, &values) || __builtin_mul_overflow(values, T, &values)
        || values > maximumLatentValues)
        throw Supertonic3Error::invalidTensorShape("noisy_latent", "at most " + std::to_string(maximumLatentValues) + " values",
            platform::shapeText({latent.batchSize, C, T}));

    latent.noise.resize(static_cast<size_t>(latent.batchSize * C * T));
    fillWithStandardNormal(latent.noise);
    latent.latentMask = makeLatentMask(lengths, T);
    // Clears the noise beyond each shorter item, in every channel, to agree with the mask. With
    // lengths {3, 5}, T is 5 and frames 3 and 4 of each row of item 0 become zero, while item 1 is
    // skipped.
    for (int64_t b = 0; b < latent.batchSize; ++b) {
        if (lengths[b] >= T)
            continue;
        for (int64_t c = 0; c < C; ++c) {
            auto row = latent.noise.begin() + static_cast<ptrdiff_t>((b * C + c) * T);
            std::fill(row + lengths[b], row + T, 0.0f);
        }
    }
    return latent;
}

} // namespace zerrant::Supertonic3MultiArray
