// The recogniser's three base-size models (made by make_recogniser_models.py)
// loaded through the model runtime, its safety check included, and timed
// prediction by prediction at several thread settings: the mel stage per
// 30 s window, the encoder per window and the decoder per token. Only the
// predictions are timed, so these are the floor an engine run can reach.
//
//   /usr/bin/python3 bench/Quarlek/make_recogniser_models.py /tmp/recogniser-models
//   OMP_WAIT_POLICY=PASSIVE build/bench/Quarlek/quarlek_recogniser_model_benchmark /tmp/recogniser-models [n | m/b]...

#include "Platform/DSP/Blas.h"
#include "Platform/ML/BlasThreads.h"
#include "Platform/ML/ModelThreads.h"
#include "bench/Quarlek/RecogniserModels.h"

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
using namespace bench::recogniser;
namespace fs = std::filesystem;

namespace {

using bench::Clock;

constexpr int64_t tokensPerWindow = 28; // decoder steps timed per setting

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
            setBlasThreadSetting(setting.blasThreads);
            const bench::CallTimes melTime = bench::timeCalls(9, [&] { mel.prediction(audio); });
            const bench::CallTimes encoderTime = bench::timeCalls(3, [&] { encoder.prediction(encoderInput); });
            decoderSteps.reset();
            const double token = medianDecoderStep(tokensPerWindow, [&](int32_t t) { return decoderSteps.step(t); });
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
