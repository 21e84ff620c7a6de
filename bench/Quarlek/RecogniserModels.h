#pragma once

// The base-size recogniser models of make_recogniser_models.py as the
// benchmarks drive them: their sizes and work, test audio, and the decoder's
// inputs stepped as the text decoder keeps them.

#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/MultiArray.h"
#include "bench/Support/Timing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace bench::recogniser {

using platform::CompiledModel;
using platform::DictionaryFeatureProvider;
using platform::MultiArray;
using platform::MultiArrayDataType;

constexpr int64_t windowSamples = 480000;
constexpr double width = 512, heads = 8, layers = 6, frames = 1500, melFrames = 3000, melBands = 80;
constexpr double vocabulary = 51865, cachePositions = 224;

// Multiply-adds of the encoder counted twice: the two convolutions, then per
// block the projections, the attention products and the two-layer MLP.
constexpr double encoderFlops = 2 * (melBands * 3 * width * melFrames + width * 3 * width * frames)
    + layers * 2 * frames * (4 * width * width + 2 * frames * width + 8 * width * width);
// One decoder step as the model computes it: self-attention projections and
// the cache products, the cross-attention folded through the key and value
// weights (query and output projections, the folds, the two products against
// the window's frames), the MLP; then the logits against the vocabulary.
constexpr double decoderFlops = layers * 2
        * (4 * width * width + 2 * width * cachePositions + 4 * width * width + 2 * heads * width * frames + 8 * width * width)
    + 2 * width * vocabulary;
// The weights each step reads, as 32-bit floats: per layer 8 square
// projections and the MLP, then the embedding the logits are taken against.
constexpr double decoderWeightBytes = 4 * (layers * 16 * width * width + vocabulary * width);

// Speech-like test audio: a few harmonics under noise.
inline MultiArray testAudio()
{
    MultiArray audio({windowSamples}, MultiArrayDataType::float32);
    std::mt19937 random(27);
    std::normal_distribution<float> noise(0, 0.02f);
    auto* samples = static_cast<float*>(audio.dataPointer());
    for (int64_t i = 0; i < windowSamples; ++i) {
        const double t = static_cast<double>(i) / 16000;
        samples[i] = static_cast<float>(0.2 * std::sin(2 * M_PI * 180 * t) + 0.1 * std::sin(2 * M_PI * 360 * t)) + noise(random);
    }
    return audio;
}

inline MultiArray filled(std::vector<int64_t> shape, MultiArrayDataType type, double value)
{
    MultiArray array(std::move(shape), type);
    array.fill(value);
    return array;
}

// The decoder's inputs for one window and the step that advances them, as
// the text decoder keeps them: caches written at the current position from
// the step's updates, the masks moved on by one.
class DecoderSteps {
public:
    DecoderSteps(const CompiledModel& decoder, MultiArray audio)
        : decoder_(decoder)
        , audio_(std::move(audio))
        , positions_(static_cast<int64_t>(cachePositions))
    {
        const int64_t channels = static_cast<int64_t>(layers * width);
        inputIds_ = filled({1}, MultiArrayDataType::int32, 0);
        cacheLength_ = filled({1}, MultiArrayDataType::int32, 0);
        keyCache_ = filled({1, channels, 1, positions_}, MultiArrayDataType::float16, 0);
        valueCache_ = filled({1, channels, 1, positions_}, MultiArrayDataType::float16, 0);
        updateMask_ = filled({1, positions_}, MultiArrayDataType::int32, 0);
        paddingMask_ = filled({1, positions_}, MultiArrayDataType::float16, -10000);
        reset();
    }

    void reset()
    {
        cacheLength_.setValue(0, 0);
        updateMask_.fill(0);
        updateMask_.setValue(0, 1);
        paddingMask_.fill(-10000);
        paddingMask_.setValue(0, 0);
    }

    // One prediction, timed alone; then the inputs move on to the next position.
    double step(int32_t token)
    {
        const int64_t position = static_cast<int64_t>(cacheLength_.value(0));
        inputIds_.setValue(0, token);
        const DictionaryFeatureProvider input{{"input_ids", inputIds_}, {"cache_length", cacheLength_},
            {"key_cache", keyCache_}, {"value_cache", valueCache_}, {"kv_cache_update_mask", updateMask_},
            {"encoder_output_embeds", audio_}, {"decoder_key_padding_mask", paddingMask_}};
        const auto start = Clock::now();
        const auto output = decoder_.prediction(input);
        const double seconds = bench::secondsSince(start);
        write(*output.multiArray("key_cache_updates"), keyCache_, position);
        write(*output.multiArray("value_cache_updates"), valueCache_, position);
        cacheLength_.setValue(0, static_cast<double>(position + 1));
        updateMask_.setValue(position, 0);
        updateMask_.setValue(position + 1, 1);
        paddingMask_.setValue(position + 1, 0);
        return seconds;
    }

    int64_t positions() const { return positions_; }

private:
    static void write(const MultiArray& update, MultiArray& cache, int64_t position)
    {
        const auto* source = static_cast<const uint16_t*>(update.dataPointer());
        auto* target = static_cast<uint16_t*>(cache.dataPointer());
        for (int64_t c = 0; c < cache.shape()[1]; ++c)
            target[c * cache.strides()[1] + position * cache.strides()[3]] = source[c * update.strides()[1]];
    }

    const CompiledModel& decoder_;
    MultiArray audio_;
    int64_t positions_;
    MultiArray inputIds_, cacheLength_, keyCache_, valueCache_, updateMask_, paddingMask_;
};

// The median seconds of a decoder step over `tokens` steps from an empty
// cache, as in a window; the first four warm the executor and are left out.
inline double medianDecoderStep(int64_t tokens, const std::function<double(int32_t token)>& step)
{
    std::vector<double> steps;
    for (int64_t t = 0; t < tokens; ++t) {
        const double seconds = step(static_cast<int32_t>(50258 + t % 7));
        if (t >= 4)
            steps.push_back(seconds);
    }
    std::sort(steps.begin(), steps.end());
    return steps[steps.size() / 2];
}

} // namespace bench::recogniser
