// PocketTTS at real size (make_pocket_models.py writes an English pack with
// random weights whose end-of-speech fires at a fixed cache position):
// a 200-word text through PocketTtsManager::synthesizeDetailed and through
// a session fed sentence by sentence. Prints the thread counts, the
// real-time factor (seconds of audio per second of compute), the time to
// the first frame, and the share of the time outside predictions against
// the time the run's own predictions cover.
//
//   /usr/bin/python3 bench/ZerrantAudio/make_pocket_models.py /tmp/pocket-cache
//   OMP_WAIT_POLICY=PASSIVE build/bench/ZerrantAudio/pocket_tts_benchmark /tmp/pocket-cache [--threads N]

#include "ZerrantAudio/TTS/PocketTTS/PocketTtsManager.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsSession.h"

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
#include <string>
#include <vector>

namespace {

constexpr int kMaxThreads = 6;

// Two hundred words in sentences of ten to fourteen.
std::vector<std::string> sentences()
{
    // Words the pack's vocabulary holds whole, so that a chunk carries about 45 of them.
    const char* words[] = {"the", "people", "could", "find", "water", "after", "many", "long", "words", "were", "made", "over",
        "time", "and", "some", "little", "way", "other", "first", "called"};
    std::vector<std::string> result;
    int written = 0;
    for (int s = 0; written < 200; ++s) {
        const int length = std::min(10 + s % 5, 200 - written);
        std::string sentence;
        for (int w = 0; w < length; ++w, ++written)
            sentence += (w ? " " : "") + std::string(words[(s * 7 + w * 3) % 20]);
        sentence[0] = char(sentence[0] - 'a' + 'A');
        result.push_back(sentence + ".");
    }
    return result;
}

struct Figures {
    double wall = 0;
    double firstFrame = 0;
    double audio = 0;
    double outside = 0;
    size_t predictions = 0;
};

void print(const char* what, const Figures& f)
{
    std::printf("%-10s %6.1f s of audio in %6.2f s: real-time factor %.2f, first frame after %.3f s, %zu predictions, "
                "outside predictions %.2f%%\n",
        what, f.audio, f.wall, f.audio / f.wall, f.firstFrame, f.predictions, f.outside * 100);
}

Figures finish(bench::Clock::time_point start, Figures figures)
{
    const auto end = bench::Clock::now();
    const auto spans = bench::PredictionSpans::totals(bench::PredictionSpans::shared().take(), start, end);
    figures.wall = std::chrono::duration<double>(end - start).count();
    figures.outside = (figures.wall - spans.covered) / figures.wall;
    figures.predictions = spans.count;
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: OMP_WAIT_POLICY=PASSIVE %s <cache root> [--threads N]\n", argv[0]);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int threads = bench::Options(argc, argv, 2).integer("--threads", std::min(kMaxThreads, platform::availableProcessors()), 1);
    // The pack is read from $XDG_CACHE_HOME/zerrantaudio/Models/pocket-tts.
    ::setenv("XDG_CACHE_HOME", argv[1], 1);

    try {
        bench::useThreads(threads);
        std::printf("load average before: %s\n", bench::loadAverage().c_str());

        zerrant::PocketTtsManager manager;
        auto start = bench::Clock::now();
        manager.initialize();
        std::printf("pack loaded (safety check included) in %.2f s\n", bench::secondsSince(start));
        start = bench::Clock::now();
        const auto warmUp = manager.synthesizeDetailed("A short warm up.");
        std::printf("warm-up: %lld frames in %.2f s\n", static_cast<long long>(warmUp.frameCount), bench::secondsSince(start));

        const auto text = sentences();
        std::string whole;
        for (const auto& sentence : text)
            whole += (whole.empty() ? "" : " ") + sentence;
        platform::setPredictionObserver(&bench::PredictionSpans::record);

        bench::PredictionSpans::shared().take();
        start = bench::Clock::now();
        Figures streamed;
        {
            auto frames = manager.synthesizeStreaming(whole);
            frames.next();
            streamed.firstFrame = bench::secondsSince(start);
        }
        bench::PredictionSpans::shared().take();

        start = bench::Clock::now();
        const auto result = manager.synthesizeDetailed(whole);
        Figures detailed = finish(start, {0, streamed.firstFrame, double(result.samples.size()) / 24000.0});
        print("one-shot", detailed);

        start = bench::Clock::now();
        auto session = manager.createSession(std::nullopt, 1);
        for (const auto& sentence : text)
            session->enqueue(sentence);
        session->finishInput();
        auto frames = session->frames();
        Figures spoken;
        size_t samples = 0;
        while (auto frame = frames.next()) {
            if (samples == 0)
                spoken.firstFrame = bench::secondsSince(start);
            samples += frame->samples.size();
        }
        spoken.audio = double(samples) / 24000.0;
        print("session", finish(start, spoken));
        platform::setPredictionObserver(nullptr);
        std::printf("load average after: %s\n", bench::loadAverage().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
