// The cache-aware streaming engines on real-size models (random weights,
// made by bench/ZerrantAudio/make_streaming_models.py): ten minutes of
// generated 48 kHz audio fed in 4096-frame buffers, each followed by
// processBufferedAudio(), through the end-of-utterance engine at each
// window size and the Nemotron engine at 560 and 1120 ms, then finish().
// Prints the thread counts set, the real-time factor (seconds of audio per
// second of compute), the predictions' count, the count and mean time of the
// small prediction-network and joint calls (every prediction but the
// encoder's), and the share of time outside predictions (conversion, mel,
// caches, per-step inputs, arg-max; goal: under 5%) against the floor the
// run's own predictions cover.
//
//   /usr/bin/python3 bench/ZerrantAudio/make_streaming_models.py /tmp/streaming-models
//   OMP_WAIT_POLICY=PASSIVE build/bench/ZerrantAudio/streaming_engine_benchmark /tmp/streaming-models
//       [--threads N] [--minutes M]
//
// Threads: N (default: the CPUs this process may use, at most 6) for the
// model runtime and BLAS each.

#include "ZerrantAudio/ASR/Streaming/StreamingEouAsrManager.h"
#include "ZerrantAudio/ASR/Streaming/StreamingNemotronAsrManager.h"

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Concurrency/AvailableProcessors.h"
#include "Platform/DSP/Blas.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/PredictionObserver.h"
#include "bench/Support/CommandLine.h"
#include "bench/Support/ModelThreads.h"
#include "bench/Support/PredictionSpans.h"
#include "bench/Support/Timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using bench::Clock;

constexpr double kCaptureRate = 48000;
constexpr int64_t kBufferFrames = 4096;

// Voice-like capture audio: a gliding harmonic tone with noise and a pause
// every few seconds.
std::vector<float> captureAudio(double minutes)
{
    const auto total = static_cast<size_t>(minutes * 60 * kCaptureRate);
    std::vector<float> out(total);
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0, 0.02F);
    double phase = 0;
    for (size_t i = 0; i < total; ++i) {
        const double t = static_cast<double>(i) / kCaptureRate;
        phase += 2 * M_PI * (140 + 60 * std::sin(2 * M_PI * 0.3 * t)) / kCaptureRate;
        const bool pause = std::fmod(t, 4.7) > 4.3;
        out[i] = static_cast<float>(pause ? 0 : 0.3 * std::sin(phase) + 0.1 * std::sin(3 * phase)) + noise(random);
    }
    return out;
}

struct Figures {
    double wall = 0;
    bench::PredictionSpans::Totals spans;
    size_t smallCalls = 0;
    double smallMean = 0;
    size_t transcriptLength = 0;
};

// `big` of the predictions are the encoder's (the longest); the rest are the
// small calls.
Figures streamed(zerrant::StreamingAsrManager& engine, const std::vector<float>& audio,
    const std::function<size_t()>& bigCalls)
{
    Figures figures;
    platform::setPredictionObserver(&bench::PredictionSpans::record);
    bench::PredictionSpans::shared().take();
    const auto start = Clock::now();
    for (size_t at = 0; at < audio.size(); at += kBufferFrames) {
        const auto end = std::min(audio.size(), at + static_cast<size_t>(kBufferFrames));
        engine.appendAudio(platform::AudioBuffer::mono(kCaptureRate,
            std::vector<float>(audio.begin() + static_cast<std::ptrdiff_t>(at), audio.begin() + static_cast<std::ptrdiff_t>(end))));
        engine.processBufferedAudio();
    }
    figures.transcriptLength = engine.finish().size();
    figures.wall = bench::secondsSince(start);
    platform::setPredictionObserver(nullptr);
    auto spans = bench::PredictionSpans::shared().take();
    figures.spans = bench::PredictionSpans::totals(spans);
    std::vector<double> durations;
    for (const auto& [from, to] : spans)
        durations.push_back(std::chrono::duration<double>(to - from).count());
    std::sort(durations.begin(), durations.end());
    const size_t big = std::min(bigCalls(), durations.size());
    figures.smallCalls = durations.size() - big;
    double sum = 0;
    for (size_t i = 0; i < figures.smallCalls; ++i)
        sum += durations[i];
    figures.smallMean = figures.smallCalls ? sum / static_cast<double>(figures.smallCalls) : 0;
    return figures;
}

void print(const std::string& name, double audioSeconds, const Figures& f)
{
    const double outside = f.wall - f.spans.covered;
    std::printf("%-28s real-time factor %7.1f  predictions %8zu  small calls %8zu (mean %6.1f us)  floor %7.1f s  "
                "wall %7.1f s  outside predictions %5.2f%%  transcript %zu bytes\n",
        name.c_str(), audioSeconds / f.wall, f.spans.count, f.smallCalls, f.smallMean * 1e6, f.spans.covered, f.wall,
        100 * outside / f.wall, f.transcriptLength);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <models root> [--threads N] [--minutes M]\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    const bench::Options options(argc, argv, 2);
    const int threads = options.integer("--threads", std::min(6, platform::availableProcessors()), 1);
    const double minutes = options.real("--minutes", 10);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bench::useThreads(threads);

    const auto audio = captureAudio(minutes);
    const double seconds = minutes * 60;
    std::printf("%.1f minutes of 48 kHz audio in %lld-frame buffers\n", minutes, static_cast<long long>(kBufferFrames));

    using zerrant::StreamingChunkSize;
    for (const auto size : {StreamingChunkSize::ms160, StreamingChunkSize::ms320, StreamingChunkSize::ms1280}) {
        zerrant::StreamingEouAsrManager engine({}, size);
        engine.loadModels(root / "parakeet-eou-streaming" / std::string(zerrant::subfolderName(size)));
        const auto figures = streamed(engine, audio, [&] { return static_cast<size_t>(engine.processedChunks()); });
        print(engine.displayName(), seconds, figures);
    }
    for (const auto* size : {"560ms", "1120ms"}) {
        zerrant::StreamingNemotronAsrManager engine;
        engine.loadModels(root / "nemotron-streaming" / size);
        const auto figures = streamed(engine, audio, [&] { return static_cast<size_t>(engine.processedChunks()); });
        print(engine.displayName(), seconds, figures);
    }
    return 0;
}
