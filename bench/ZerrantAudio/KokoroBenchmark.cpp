// The Kokoro voice's seven stages at about the real size (82 M parameters,
// random weights; make_kokoro_models.py writes them with the real-size
// English G2P) through KokoroAneManager. Prints the thread counts, the
// real-time factor (seconds of audio per second of compute) for phoneme
// texts of 50, 200 and 500 characters, the share of each run outside the
// predictions (conversions between stages, style selection, encoding)
// against the time the run's own predictions cover, and the English text
// route through the G2P model (cost per word).
//
//   /usr/bin/python3 bench/ZerrantAudio/make_kokoro_models.py /tmp/kokoro-cache
//   OMP_WAIT_POLICY=PASSIVE build/bench/ZerrantAudio/kokoro_benchmark /tmp/kokoro-cache [--threads N] [--rounds N]

#include "ZerrantAudio/TTS/Kokoro/KokoroAneManager.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneModelStore.h"

#include "Platform/Concurrency/AvailableProcessors.h"
#include "Platform/DSP/Blas.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/PredictionObserver.h"
#include "bench/Support/CommandLine.h"
#include "bench/Support/ModelThreads.h"
#include "bench/Support/PredictionSpans.h"
#include "bench/Support/Timing.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kMaxThreads = 6;

struct RunFigures {
    double seconds = 0;      // median wall time per call
    double audioSeconds = 0; // per call
    double outsideShare = 0; // of all timed calls
    int64_t frames = 0;
    zerrant::KokoroAneStageTimings timings; // of the median call
};

// One untimed call (the first predictions optimise the graphs), then `rounds` timed calls.
RunFigures timeRuns(int rounds, const std::function<zerrant::KokoroAneSynthesisResult()>& call)
{
    call();
    bench::PredictionSpans::shared().take();
    std::vector<std::pair<double, zerrant::KokoroAneSynthesisResult>> runs;
    const auto start = bench::Clock::now();
    for (int r = 0; r < rounds; ++r) {
        const auto callStart = bench::Clock::now();
        auto result = call();
        runs.emplace_back(bench::secondsSince(callStart), std::move(result));
    }
    const auto end = bench::Clock::now();
    const auto spans = bench::PredictionSpans::totals(bench::PredictionSpans::shared().take(), start, end);
    const double wall = std::chrono::duration<double>(end - start).count();
    std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto& median = runs[runs.size() / 2];
    RunFigures figures;
    figures.seconds = median.first;
    figures.audioSeconds = median.second.durationSeconds();
    figures.outsideShare = (wall - spans.covered) / wall;
    figures.frames = median.second.acousticFrames;
    figures.timings = median.second.timings;
    return figures;
}

// `count` characters of the voice's symbols, a space every sixth.
std::string phonemeText(size_t count)
{
    static const std::vector<std::string> symbols = {"h", "\xc9\x99", "l", "o", "\xca\x8a", "w", "\xc9\x9c", "d", "k", "\xc9\xaa",
        "t", "s", "\xca\x83", "n", "\xc9\x91", "m"};
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += i % 6 == 5 ? std::string(" ") : symbols[(i * 7) % symbols.size()];
    return text;
}

void printRun(const char* label, const RunFigures& figures)
{
    const auto& t = figures.timings;
    std::printf("%-22s %5lld frames, %5.2f s audio in %6.2f s: real-time factor %5.2f, outside predictions %.2f%%\n", label,
        static_cast<long long>(figures.frames), figures.audioSeconds, figures.seconds, figures.audioSeconds / figures.seconds,
        figures.outsideShare * 100);
    std::printf("%-22s stages ms: albert %.0f, postAlbert %.0f, alignment %.0f, prosody %.0f, noise %.0f, vocoder %.0f, tail %.0f\n",
        "", t.albert, t.postAlbert, t.alignment, t.prosody, t.noise, t.vocoder, t.tail);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: OMP_WAIT_POLICY=PASSIVE %s <cache root> [--threads N] [--rounds N]\n", argv[0]);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bench::Options options(argc, argv, 2);
    const int threads = options.integer("--threads", std::min(kMaxThreads, platform::availableProcessors()), 1);
    const int rounds = options.integer("--rounds", 3, 1);
    // Everything comes from $XDG_CACHE_HOME/zerrantaudio/Models; a registry
    // that cannot answer keeps the run off the network.
    ::setenv("XDG_CACHE_HOME", argv[1], 1);
    ::setenv("REGISTRY_URL", "http://127.0.0.1:9", 1);
    ::unsetenv("CI");

    try {
        bench::useThreads(threads);
        std::printf("load average before: %s\n", bench::loadAverage().c_str());

        zerrant::KokoroAneManager manager(zerrant::KokoroAneVariant::english, std::nullopt, std::nullopt,
            zerrant::KokoroAneComputeUnits::cpuOnly());
        manager.setRandomSeed(53);
        auto start = bench::Clock::now();
        manager.initialize();
        std::printf("seven stages, vocabulary, voice pack and G2P loaded (safety check included) in %.2f s\n",
            bench::secondsSince(start));

        platform::setPredictionObserver(&bench::PredictionSpans::record);
        for (const size_t length : {50, 200, 500}) {
            const auto text = phonemeText(length);
            const std::string label = std::to_string(length) + " phoneme characters";
            printRun(label.c_str(), timeRuns(rounds, [&] { return manager.synthesizeFromPhonemes(text); }));
        }

        // The text route: G2P word by word (the model decodes each word to
        // its step limit), then the synthesis of what it gives.
        const std::string sentence = "quick brown fox";
        const auto g2p = bench::timeCalls(rounds, [&] { manager.phonemize(sentence); });
        std::printf("English G2P: %.1f ms per word (3 words, median of %d)\n", g2p.median * 1e3 / 3, rounds);
        const std::string text = "Hello, world!";
        const auto phonemes = manager.phonemize(text);
        bench::PredictionSpans::shared().take();
        start = bench::Clock::now();
        const auto spoken = manager.synthesizeDetailed(text);
        const double routeSeconds = bench::secondsSince(start);
        const auto spans = bench::PredictionSpans::shared().takeTotals();
        std::printf("text route \"%s\": %zu phoneme characters, %.2f s audio in %.2f s (real-time factor %.2f), "
                    "outside predictions %.2f%%\n",
            text.c_str(), phonemes.size(), spoken.durationSeconds(), routeSeconds, spoken.durationSeconds() / routeSeconds,
            (routeSeconds - spans.covered) / routeSeconds * 100);
        platform::setPredictionObserver(nullptr);
        std::printf("load average after: %s\n", bench::loadAverage().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
