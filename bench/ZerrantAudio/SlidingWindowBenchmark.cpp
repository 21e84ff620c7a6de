// The sliding-window recogniser on the v3 Parakeet set at real size (random
// weights; bench/ZerrantAudio/make_parakeet_models.py --longest-window
// 432000 writes one whose preprocessor and encoder take the 27-s windows) and
// the 110M CTC pair (make_ctc_models.py). Ten minutes of generated 48 kHz
// stereo audio go in as 4096-frame capture buffers, all queued at once, and
// finish() waits for the last window: once plain with the `default`
// windows, once boosting 50 terms with the same windows and every window
// confirmable (threshold 0), so that each one is spotted and rescored.
//
// Prints the thread counts, the real-time factor (seconds of audio per
// second of compute), and the share of the run outside predictions
// (conversion, scheduling, merge, timings, rescoring) against the floor the
// same run's predictions cover.
//
//   /usr/bin/python3 bench/ZerrantAudio/make_parakeet_models.py /tmp/sliding-models --longest-window 432000
//   /usr/bin/python3 bench/ZerrantAudio/make_ctc_models.py /tmp/ctc-models
//   OMP_WAIT_POLICY=PASSIVE build/bench/ZerrantAudio/sliding_window_benchmark /tmp/sliding-models /tmp/ctc-models [--threads N] [--minutes M]

#include "ZerrantAudio/ASR/CustomVocabulary/CtcModels.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CtcTokenizer.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CustomVocabularyContext.h"
#include "ZerrantAudio/ASR/Parakeet/AsrModels.h"
#include "ZerrantAudio/ASR/Parakeet/AsrVocabulary.h"
#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowAsrManager.h"

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Concurrency/AvailableProcessors.h"
#include "Platform/DSP/Blas.h"
#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/PredictionObserver.h"
#include "bench/Support/CommandLine.h"
#include "bench/Support/ModelThreads.h"
#include "bench/Support/PredictionSpans.h"
#include "bench/Support/ScratchFolders.h"
#include "bench/Support/TimedModelLoad.h"
#include "bench/Support/Timing.h"

#include <stdlib.h>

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

namespace fs = std::filesystem;
using namespace zerrant;

namespace {

constexpr double kCaptureRate = 48000;
constexpr int64_t kBufferFrames = 4096;
constexpr int kTerms = 50;
constexpr int kMaxThreads = 6; // the machine is shared

// A voice-like recording, in capture buffers: a gliding harmonic tone with
// noise and pauses, the same in both channels.
std::vector<platform::AudioBuffer> captureBuffers(double seconds)
{
    const auto frames = static_cast<int64_t>(seconds * kCaptureRate);
    std::mt19937 random(50);
    std::normal_distribution<float> noise(0, 0.02F);
    std::vector<platform::AudioBuffer> buffers;
    double phase = 0;
    for (int64_t at = 0; at < frames; at += kBufferFrames) {
        std::vector<float> piece(static_cast<size_t>(std::min(kBufferFrames, frames - at)));
        for (size_t i = 0; i < piece.size(); ++i) {
            const double t = static_cast<double>(at + static_cast<int64_t>(i)) / kCaptureRate;
            phase += 2 * M_PI * (140 + 60 * std::sin(2 * M_PI * 0.3 * t)) / kCaptureRate;
            const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 0.7 * t);
            piece[i] = static_cast<float>(envelope * (0.3 * std::sin(phase) + 0.1 * std::sin(3 * phase))) + noise(random);
        }
        buffers.push_back(platform::AudioBuffer::fromChannels(kCaptureRate, {piece, piece}));
    }
    return buffers;
}

// Names of two or three syllables, with the CTC ids of the set's tokenizer.
CustomVocabularyContext generatedVocabulary(const CtcTokenizer& tokenizer)
{
    static const char* syllables[] = {"ve", "lo", "ra", "mi", "tan", "sor", "quel", "bri", "do", "nax", "pel", "ur",
        "zen", "ka", "thor", "lis"};
    std::mt19937 random(51);
    std::uniform_int_distribution<int> pick(0, 15);
    CustomVocabularyContext vocabulary;
    while (static_cast<int>(vocabulary.terms.size()) < kTerms) {
        std::string text;
        const int count = 2 + static_cast<int>(vocabulary.terms.size() % 2);
        for (int s = 0; s < count; ++s)
            text += syllables[pick(random)];
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
        vocabulary.terms.emplace_back(text, 10.0f, std::nullopt, std::nullopt, tokenizer.encode(text));
    }
    return vocabulary;
}

struct Run {
    double wall = 0;
    bench::PredictionSpans::Totals spans;
    size_t updates = 0;
    size_t confirmed = 0;
    size_t characters = 0;
};

Run streamed(SlidingWindowAsrManager& recogniser, const std::vector<platform::AudioBuffer>& buffers)
{
    Run run;
    auto updates = recogniser.transcriptionUpdates();
    recogniser.start();
    platform::setPredictionObserver(&bench::PredictionSpans::record);
    bench::PredictionSpans::shared().take();
    const auto start = bench::Clock::now();
    for (const auto& buffer : buffers)
        recogniser.streamAudio(buffer);
    run.characters = recogniser.finish().size();
    run.wall = bench::secondsSince(start);
    run.spans = bench::PredictionSpans::totals(bench::PredictionSpans::shared().take());
    platform::setPredictionObserver(nullptr);
    while (auto update = updates.tryReceive()) {
        ++run.updates;
        run.confirmed += update->isConfirmed ? 1 : 0;
    }
    return run;
}

void report(const char* name, const Run& run, double audioSeconds)
{
    std::printf("%s:\n", name);
    std::printf("  %.1f s for %.0f s of audio: %.2f s of audio per second of compute (real-time factor %.4f)\n",
        run.wall, audioSeconds, audioSeconds / run.wall, run.wall / audioSeconds);
    std::printf("  outside predictions: %.2f%% (floor: %zu predictions covering %.1f s, %.1f s summed)\n",
        100 * (run.wall - run.spans.covered) / run.wall, run.spans.count, run.spans.covered, run.spans.summed);
    std::printf("  %zu updates, %zu confirmed; final text %zu bytes\n", run.updates, run.confirmed, run.characters);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr,
            "usage: OMP_WAIT_POLICY=PASSIVE %s <parakeet models> <ctc models> [--threads N] [--minutes M]\n", argv[0]);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bench::Options options(argc, argv, 3);
    const int threads = std::min(options.integer("--threads", std::min(platform::availableProcessors(), kMaxThreads), 1), kMaxThreads);
    const double minutes = options.real("--minutes", 10, 0.5);
    fs::path parakeet = argv[1];
    if (!fs::exists(parakeet / "Encoder.mlmodelc"))
        parakeet /= "parakeet-tdt-0.6b-v3";
    fs::path ctc = argv[2];
    if (!fs::exists(ctc / "AudioEncoder.mlmodelc"))
        ctc /= "parakeet-ctc-110m-coreml";

    try {
        bench::useThreads(threads);
        std::printf("load average before: %s\n", bench::loadAverage().c_str());

        // The CTC set is linked in as its variant's default folder, where the
        // recogniser finds the rescorer's tokenizer.
        std::string pattern = (fs::temp_directory_path() / "sliding-window-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a scratch folder");
        const fs::path scratch = pattern;
        vondrel::bench::useScratchFolders(scratch);
        const auto linked = CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m);
        fs::create_directories(linked.parent_path());
        fs::create_directory_symlink(fs::absolute(ctc), linked);

        std::printf("Loading through the model runtime:\n");
        const auto preprocessor = bench::loadTimed(parakeet, "Preprocessor.mlmodelc", 26);
        const auto encoder = bench::loadTimed(parakeet, "Encoder.mlmodelc", 26);
        const auto decoder = bench::loadTimed(parakeet, "Decoder.mlmodelc", 26);
        const auto joint = bench::loadTimed(parakeet, "JointDecisionv3.mlmodelc", 26);
        const AsrModels models(encoder, preprocessor, decoder, joint, std::nullopt, encoder.configuration(),
            readAsrVocabulary(parakeet / "parakeet_vocab.json", AppLogger("Benchmark")), AsrModelVersion::v3);
        auto start = bench::Clock::now();
        const auto ctcModels = CtcModels::loadDirect(linked, CtcModelVariant::ctc110m);
        const auto vocabulary = generatedVocabulary(CtcTokenizer::load(linked));
        std::printf("  CTC pair loaded and checked in %.2f s; %zu terms\n", bench::secondsSince(start),
            vocabulary.terms.size());

        const double audioSeconds = minutes * 60;
        const auto buffers = captureBuffers(audioSeconds);
        std::printf("%.0f minutes of 48 kHz stereo audio in %zu buffers of %lld frames\n", minutes, buffers.size(),
            static_cast<long long>(kBufferFrames));

        {
            SlidingWindowAsrManager plain;
            plain.loadModels(models);
            report("plain (default)", streamed(plain, buffers), audioSeconds);
        }
        {
            auto config = SlidingWindowAsrConfig::defaultConfig();
            config.confirmationThreshold = 0;
            SlidingWindowAsrManager boosted(config);
            boosted.configureVocabularyBoosting(vocabulary, ctcModels);
            boosted.loadModels(models);
            report("boosting 50 terms (every window confirmable)", streamed(boosted, buffers), audioSeconds);
        }
        std::printf("load average after: %s\n", bench::loadAverage().c_str());
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
