// The two G2P encoder-decoders at realistic size (make_g2p_models.py writes
// them with random weights whose end token never wins) through G2PModel and
// MultilingualG2PModel, each 8-letter word decoded to the step limit: 64
// steps for English, 128 for the multilingual model. Prints the time per
// word and the share of it outside predictions (inputs, mask, logits scan)
// against the time the run's own predictions cover.
//
//   /usr/bin/python3 bench/ZerrantAudio/make_g2p_models.py /tmp/g2p-cache
//   OMP_WAIT_POLICY=PASSIVE build/bench/ZerrantAudio/zerrant_g2p_benchmark /tmp/g2p-cache [--threads N] [--rounds N]

#include "ZerrantAudio/TTS/Common/G2PModel.h"
#include "ZerrantAudio/TTS/Common/MultilingualG2PModel.h"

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

namespace {

constexpr int kMaxThreads = 6;

struct WordFigures {
    double secondsPerWord = 0;
    double outsideShare = 0;
    size_t predictionsPerWord = 0;
    size_t phonemes = 0;
};

// One untimed word (the first predictions optimise the graphs), then
// `rounds` timed words.
WordFigures timeWords(int rounds, const std::function<size_t()>& word)
{
    WordFigures figures;
    word();
    bench::PredictionSpans::shared().take();
    const auto start = bench::Clock::now();
    for (int r = 0; r < rounds; ++r)
        figures.phonemes = word();
    const auto end = bench::Clock::now();
    const auto spans = bench::PredictionSpans::totals(bench::PredictionSpans::shared().take(), start, end);
    const double wall = std::chrono::duration<double>(end - start).count();
    figures.secondsPerWord = wall / rounds;
    figures.outsideShare = (wall - spans.covered) / wall;
    figures.predictionsPerWord = spans.count / static_cast<size_t>(rounds);
    return figures;
}

void printFigures(const char* model, const WordFigures& figures)
{
    std::printf("%-13s %4zu predictions/word, %3zu phonemes, %8.1f ms/word, outside predictions %.2f%%\n", model,
        figures.predictionsPerWord, figures.phonemes, figures.secondsPerWord * 1e3, figures.outsideShare * 100);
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
    const int rounds = options.integer("--rounds", 10, 1);
    // The models read their files from $XDG_CACHE_HOME/zerrantaudio/Models/kokoro.
    ::setenv("XDG_CACHE_HOME", argv[1], 1);
    ::unsetenv("CI");

    try {
        bench::useThreads(threads);
        std::printf("load average before: %s\n", bench::loadAverage().c_str());

        zerrant::G2PModel english;
        auto start = bench::Clock::now();
        english.loadIfNeeded();
        std::printf("English G2P loaded (safety check included) in %.2f s\n", bench::secondsSince(start));
        zerrant::MultilingualG2PModel multilingual;
        start = bench::Clock::now();
        multilingual.loadIfNeeded();
        std::printf("multilingual G2P loaded (safety check included) in %.2f s\n", bench::secondsSince(start));

        platform::setPredictionObserver(&bench::PredictionSpans::record);
        printFigures("English", timeWords(rounds, [&] { return english.phonemize("abstract")->size(); }));
        printFigures("multilingual", timeWords(rounds, [&] {
            return multilingual.phonemize("abstract", zerrant::MultilingualG2PLanguage::french).value_or(std::vector<std::string>{}).size();
        }));
        platform::setPredictionObserver(nullptr);
        std::printf("load average after: %s\n", bench::loadAverage().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
