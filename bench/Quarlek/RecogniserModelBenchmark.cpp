// The recogniser's three base-size models (made by make_recogniser_models.py)
// loaded through the model runtime, its safety check included, and timed
// prediction by prediction at several thread settings: the mel stage per
// 30 s window, the encoder per window and the decoder per token. Only the
// predictions are timed, so these are the floor an engine run can reach.
//
//   /usr/bin/python3 bench/Quarlek/make_recogniser_models.py /tmp/recogniser-models
//   OMP_WAIT_POLICY=PASSIVE build/bench/Quarlek/quarlek_recogniser_model_benchmark /tmp/recogniser-models [n | m/b]...

#include "Platform/DSP/Blas.h"
#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/MultiArray.h"
#include "bench/Support/Timing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

namespace {

using bench::Clock;

constexpr int64_t windowSamples = 480000;
constexpr double width = 512, heads = 8, layers = 6, frames = 1500, melFrames = 3000, melBands = 80;
constexpr double vocabulary = 51865, cachePositions = 224;
constexpr int64_t tokensPerWindow = 28; // decoder steps timed per setting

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

std::string fileSize(const fs::path& folder)
{
    return std::to_string(fs::file_size(folder / "model.pt") / 1000000) + " MB";
}

CompiledModel load(const fs::path& root, const char* name)
{
    const auto start = Clock::now();
    CompiledModel model = CompiledModel::load(root / name);
    std::printf("  %-24s %7s, loaded and checked in %.2f s\n", name, fileSize(root / name).c_str(), bench::secondsSince(start));
    return model;
}

// Speech-like test audio: a few harmonics under noise.
MultiArray testAudio()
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

MultiArray filled(std::vector<int64_t> shape, MultiArrayDataType type, double value)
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

struct Setting {
    int modelThreads;
    int blasThreads;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <models directory> [n | intra-op/BLAS threads]...\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    // "n" stands for n intra-op threads with one BLAS thread, one intra-op
    // thread with n BLAS threads, and n of each; "m/b" for m and b.
    std::vector<Setting> settings;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto slash = argument.find('/');
        if (slash != std::string::npos) {
            settings.push_back({std::atoi(argument.c_str()), std::atoi(argument.c_str() + slash + 1)});
            continue;
        }
        const int n = std::atoi(argument.c_str());
        settings.push_back({n, 1});
        if (n > 1)
            settings.insert(settings.end(), {{1, n}, {n, n}});
    }
    if (settings.empty())
        settings = {{1, 1}, {4, 1}, {1, 4}, {8, 1}, {1, 8}, {8, 8}};
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // loading and each timing take a while
    std::printf("BLAS: %s\n", blas::libraryDescription().c_str());
    std::printf("Load average at start: %s\n", bench::loadAverage().c_str());
    // The thread pools' idle threads spin unless told otherwise: on a busy
    // machine every parallel operator then waits for preempted spinners, and
    // many threads run far slower than one. Read once, at start-up.
    for (const char* name : {"OMP_WAIT_POLICY", "GOMP_SPINCOUNT"}) {
        const char* value = std::getenv(name);
        std::printf("%s=%s\n", name, value ? value : "(unset)");
    }

    try {
        std::printf("Loading through the model runtime:\n");
        const CompiledModel mel = load(root, "MelSpectrogram.mlmodelc");
        const CompiledModel encoder = load(root, "AudioEncoder.mlmodelc");
        const CompiledModel decoder = load(root, "TextDecoder.mlmodelc");

        const DictionaryFeatureProvider audio{{"audio", testAudio()}};
        const MultiArray features = *mel.prediction(audio).multiArray("melspectrogram_features");
        const DictionaryFeatureProvider encoderInput{{"melspectrogram_features", features}};
        const MultiArray embeds = *encoder.prediction(encoderInput).multiArray("encoder_output_embeds");
        DecoderSteps decoderSteps(decoder, embeds);
        std::printf("Shapes: audio [%d] -> mel %s -> encoder %s; key cache of %lld positions\n",
            static_cast<int>(windowSamples), features.description().c_str(), embeds.description().c_str(),
            static_cast<long long>(decoderSteps.positions()));
        std::printf("Work: encoder %.1f GFLOP per window; decoder %.3f GFLOP and %.0f MB of weights per token\n",
            encoderFlops / 1e9, decoderFlops / 1e9, decoderWeightBytes / 1e6);

        std::printf("\n%-16s %-11s %10s %10s %10s %9s %11s %9s %9s\n", "intra-op/BLAS", "", "mel ms", "encoder s",
            "fastest s", "GFLOP/s", "decoder ms", "GFLOP/s", "GB/s");
        for (const Setting& setting : settings) {
            setModelThreadCount(setting.modelThreads);
            blas::setThreadCount(setting.blasThreads);
            const bench::CallTimes melTime = bench::timeCalls(9, [&] { mel.prediction(audio); });
            const bench::CallTimes encoderTime = bench::timeCalls(3, [&] { encoder.prediction(encoderInput); });
            // Tokens from an empty cache, as in a window; the first steps
            // warm the executor and are left out.
            decoderSteps.reset();
            std::vector<double> steps;
            for (int64_t t = 0; t < tokensPerWindow; ++t) {
                const double seconds = decoderSteps.step(static_cast<int32_t>(50258 + t % 7));
                if (t >= 4)
                    steps.push_back(seconds);
            }
            std::sort(steps.begin(), steps.end());
            const double token = steps[steps.size() / 2];
            std::printf("%2d / %-2d (%d/%d)     %10.1f %10.3f %10.3f %9.1f %11.2f %9.1f %9.1f\n", setting.modelThreads,
                setting.blasThreads, modelThreadCount(), blas::threadCount(), melTime.median * 1e3, encoderTime.median,
                encoderTime.fastest, encoderFlops / encoderTime.median / 1e9, token * 1e3, decoderFlops / token / 1e9,
                decoderWeightBytes / token / 1e9);
        }
        std::printf("(medians: mel of 9 windows, encoder of 3, decoder of %lld steps; GFLOP/s from the median)\n",
            static_cast<long long>(tokensPerWindow - 4));
        std::printf("Load average at end: %s\n", bench::loadAverage().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
