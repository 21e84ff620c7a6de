// Vocabulary boosting on the 110M CTC pair at real size (random weights, made
// by bench/ZerrantAudio/make_ctc_models.py), loaded through the model
// runtime, its safety check included. A bare loop makes a 15-s chunk's two
// predictions (mel spectrogram, encoder) for ten minutes of generated audio.
//
//   /usr/bin/python3 bench/ZerrantAudio/make_ctc_models.py /tmp/ctc-models
//   OMP_WAIT_POLICY=PASSIVE build/bench/ZerrantAudio/vocabulary_boosting_benchmark /tmp/ctc-models [--threads N] [--minutes N]
//
// Threads: N (default: the CPUs this process may use, at most 6) for both the
// model runtime and BLAS. OMP_WAIT_POLICY=PASSIVE keeps idle OpenMP threads
// from spinning between predictions; set it in the environment, as the
// runtime reads it when it starts.

#include "Platform/DSP/Blas.h"
#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/MultiArray.h"
#include "Platform/ML/PredictionObserver.h"
#include "bench/Support/PredictionSpans.h"
#include "bench/Support/TimedModelLoad.h"
#include "bench/Support/Timing.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

namespace {

using bench::Clock;

constexpr int64_t kChunkSamples = 240000; // 15 s at 16 kHz, one model pass
constexpr int kSampleRate = 16000;
constexpr int kMaxThreads = 6; // the machine is shared

// A voice-like recording: a gliding harmonic tone with noise and pauses.
std::vector<float> generatedAudio(int64_t samples)
{
    std::vector<float> audio(static_cast<size_t>(samples));
    std::mt19937 random(48);
    std::normal_distribution<float> noise(0, 0.02F);
    double phase = 0;
    for (int64_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        phase += 2 * M_PI * (140 + 60 * std::sin(2 * M_PI * 0.3 * t)) / kSampleRate;
        const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 0.7 * t); // syllable-rate swell and pauses
        audio[static_cast<size_t>(i)] = static_cast<float>(envelope * (0.3 * std::sin(phase) + 0.1 * std::sin(3 * phase))) + noise(random);
    }
    return audio;
}

// A chunk's two predictions with nothing around them: the audio copied into
// the mel model's input, the mel features handed to the encoder, the CTC
// logits taken.
void barePredictions(const CompiledModel& mel, const CompiledModel& encoder, const float* samples, int64_t count)
{
    MultiArray audio({1, kChunkSamples}, MultiArrayDataType::float32);
    std::copy(samples, samples + count, audio.data<float>());
    MultiArray length({1}, MultiArrayDataType::int32);
    length.setValue(0, static_cast<double>(count));
    const auto features = mel.prediction(DictionaryFeatureProvider{{"audio", audio}, {"audio_length", length}});
    const auto melFeatures = features.multiArray("melspectrogram_features");
    const auto melLength = features.multiArray("mel_length");
    if (!melFeatures || !melLength)
        throw std::runtime_error("mel outputs missing");
    const auto encoded = encoder.prediction(
        DictionaryFeatureProvider{{"melspectrogram_features", *melFeatures}, {"mel_length", *melLength}});
    if (!encoded.multiArray("ctc_head_raw_output"))
        throw std::runtime_error("encoder output missing");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: OMP_WAIT_POLICY=PASSIVE %s <models directory> [--threads N] [--minutes N]\n", argv[0]);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    cpu_set_t set;
    sched_getaffinity(0, sizeof(set), &set);
    int threads = std::min(kMaxThreads, CPU_COUNT(&set));
    int minutes = 10;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--threads")
            threads = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--minutes")
            minutes = std::max(1, std::atoi(argv[i + 1]));
    }
    fs::path folder = argv[1];
    if (!fs::exists(folder / "AudioEncoder.mlmodelc"))
        folder /= "parakeet-ctc-110m-coreml";

    try {
        setModelThreadCount(threads);
        blas::setThreadCount(threads);
        const char* waitPolicy = std::getenv("OMP_WAIT_POLICY");
        std::printf("threads: model runtime %d, BLAS %d, OMP_WAIT_POLICY=%s\n", modelThreadCount(), blas::threadCount(),
            waitPolicy ? waitPolicy : "(unset)");
        std::printf("load average before: %s\n", bench::loadAverage().c_str());

        std::printf("Loading through the model runtime:\n");
        const auto mel = bench::loadTimed(folder, "MelSpectrogram.mlmodelc", 24);
        const auto encoder = bench::loadTimed(folder, "AudioEncoder.mlmodelc", 24);

        const int64_t total = int64_t{minutes} * 60 * kSampleRate;
        const auto audio = generatedAudio(total);
        const int chunks = static_cast<int>((total + kChunkSamples - 1) / kChunkSamples);
        barePredictions(mel, encoder, audio.data(), kChunkSamples); // first calls optimise the graphs

        setPredictionObserver(&bench::PredictionSpans::record);
        bench::PredictionSpans::shared().take();
        const auto start = Clock::now();
        for (int c = 0; c < chunks; ++c) {
            const int64_t first = int64_t{c} * kChunkSamples;
            barePredictions(mel, encoder, audio.data() + first, std::min(kChunkSamples, total - first));
        }
        const double wall = bench::secondsSince(start);
        const auto spans = bench::PredictionSpans::shared().takeTotals();
        setPredictionObserver(nullptr);
        const double audioSeconds = static_cast<double>(total) / kSampleRate;
        std::printf("Bare loop, %d chunks of 15 s: real-time factor %.4f, %.3f s per chunk, outside predictions %.1f%%\n",
            chunks, wall / audioSeconds, wall / chunks, 100 * (wall - spans.covered) / wall);
        std::printf("load average after: %s\n", bench::loadAverage().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
