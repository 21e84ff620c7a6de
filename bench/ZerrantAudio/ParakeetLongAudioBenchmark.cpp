// Long audio through the Parakeet transcriber on the real-size v3 models
// (random weights, made by bench/ZerrantAudio/make_parakeet_models.py): ten
// minutes of generated audio written to a file and transcribed from it (the
// disk-backed path of transcribe(url)) with worker pools of 1 and 4. Prints
// the thread counts set, the real-time factor (processing seconds per audio
// second) and its ratio to a bare loop in the same run that decodes the same
// windows of the file's samples one after another from memory through the
// window pass (no file, no planning, no pool, no merging; run before and
// after the pool of 1, as the machine's load moves the figures), the share
// of time outside model predictions (spans merged, so workers predicting at
// once count once; goal: under 5%), and the peak resident memory of a 10-
// and a 60-minute file, which should depend on the windows in flight and
// not on the file's length.
//
//   /usr/bin/python3 bench/ZerrantAudio/make_parakeet_models.py /tmp/parakeet-models
//   OMP_WAIT_POLICY=PASSIVE build/bench/ZerrantAudio/parakeet_long_audio_benchmark /tmp/parakeet-models
//       [--threads N] [--minutes M] [--memory-minutes M]
//
// Threads: a budget of N (default: the CPUs this process may use, at most
// 6) for the model runtime and BLAS: all N for one worker, N / 4 each (at
// least 1) when four workers predict at once. --minutes sets the timed
// runs' length (default 10); --memory-minutes the long file whose peak
// memory is taken with a pool of 4 (default 60; 0 skips it).
// OMP_WAIT_POLICY=PASSIVE must be in the environment, as the runtime reads
// it when it starts.

#include "ZerrantAudio/ASR/Parakeet/AsrManager.h"
#include "ZerrantAudio/ASR/Parakeet/AsrVocabulary.h"
#include "ZerrantAudio/ASR/Parakeet/ChunkProcessor.h"
#include "ZerrantAudio/Audio/AudioConverter.h"

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Concurrency/AvailableProcessors.h"
#include "Platform/DSP/Blas.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/PredictionObserver.h"
#include "bench/Support/CommandLine.h"
#include "bench/Support/ModelThreads.h"
#include "bench/Support/PeakMemory.h"
#include "bench/Support/PredictionSpans.h"
#include "bench/Support/TimedModelLoad.h"
#include "bench/Support/Timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using bench::Clock;

constexpr double kRate = 16000;
constexpr int64_t kPieceSamples = 160000; // written 10 s at a time

// Voice-like audio: a gliding harmonic tone with noise, a short pause every
// few seconds, the same for the same sample index whatever the length.
void generate(std::vector<float>& out, int64_t first, int64_t count, double& phase, std::mt19937& random)
{
    std::normal_distribution<float> noise(0, 0.02F);
    out.resize(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(first + i) / kRate;
        phase += 2 * M_PI * (140 + 60 * std::sin(2 * M_PI * 0.3 * t)) / kRate;
        const bool pause = std::fmod(t, 4.7) > 4.3;
        const double voice = pause ? 0 : 0.3 * std::sin(phase) + 0.1 * std::sin(3 * phase);
        out[static_cast<size_t>(i)] = static_cast<float>(voice) + noise(random);
    }
}

// `minutes` of that audio as 16-bit WAV, written piece by piece so that the
// whole never sits in memory.
void writeAudio(const fs::path& file, double minutes)
{
    const auto total = static_cast<int64_t>(minutes * 60 * kRate);
    platform::AudioFileWriter writer(file, platform::AudioFormat::speech(), {"pcm_s16le", 0, "wav"});
    std::mt19937 random(7);
    double phase = 0;
    std::vector<float> piece;
    for (int64_t first = 0; first < total; first += kPieceSamples) {
        generate(piece, first, std::min(kPieceSamples, total - first), phase, random);
        writer.write(platform::AudioBuffer::mono(kRate, piece));
    }
    writer.finish();
}

struct Run {
    double wall = 0;
    bench::PredictionSpans::Totals spans;
    long peakAbove = 0;
    long peak = 0;
    size_t tokens = 0;
    size_t windows = 0;
};

template <typename Work>
Run measured(Work&& work)
{
    Run run;
    platform::setPredictionObserver(&bench::PredictionSpans::record);
    bench::PredictionSpans::shared().take();
    const auto start = Clock::now();
    run.peakAbove = vondrel::bench::peakAbove([&] { work(run); });
    run.wall = bench::secondsSince(start);
    run.spans = bench::PredictionSpans::shared().takeTotals();
    platform::setPredictionObserver(nullptr);
    run.peak = vondrel::bench::statusBytes("VmHWM:");
    return run;
}

// The chunk processor's windows with its default geometry (mel context on:
// fixed strides, one frame of left context after the first), each decoded
// by the window pass on one manager, one after another.
Run bareLoop(zerrant::AsrManager& manager, const std::vector<float>& audio)
{
    const zerrant::ArrayAudioSampleSource source(audio);
    const auto total = static_cast<int64_t>(audio.size());
    const zerrant::ChunkProcessor processor(source, total);
    const auto geometry = processor.windowGeometry(true, zerrant::AsrModelVersion::v3);
    const auto starts = processor.fixedChunkStarts(geometry.strideSamples);
    return measured([&](Run& run) {
        for (size_t i = 0; i < starts.size(); ++i) {
            const int64_t start = starts[i].start;
            zerrant::ChunkWindow window;
            window.index = static_cast<int64_t>(i);
            window.contextSamples = i == 0 ? 0 : geometry.contextSamples;
            window.readStart = start - window.contextSamples;
            const int64_t end = std::min(start + geometry.chunkSamples, total);
            window.samples = processor.readSamples(window.readStart, end - window.readStart);
            window.isLastChunk = start + geometry.chunkSamples >= total;
            run.tokens += zerrant::ChunkProcessor::decodeWindow(manager, window, manager.decoderLayerCount(),
                zerrant::ChunkProcessor::maxModelSamples, std::nullopt, 0)
                              .tokens.size();
            ++run.windows;
        }
    });
}

Run fromFile(zerrant::AsrManager& manager, const fs::path& file)
{
    return measured([&](Run& run) {
        zerrant::TdtDecoderState state(manager.decoderLayerCount());
        const auto result = manager.transcribe(file, state);
        run.tokens = result.tokenTimings ? result.tokenTimings->size() : 0;
    });
}

std::shared_ptr<zerrant::AsrManager> managerWithPool(const zerrant::AsrModels& models, int pool)
{
    const auto& d = zerrant::ASRConfig::defaultConfig();
    return zerrant::AsrManager::make(zerrant::ASRConfig(d.sampleRate, d.tdtConfig, d.encoderHiddenSize, pool,
                                         d.streamingEnabled, d.streamingThreshold, d.melChunkContext, false),
        models);
}

double megabytes(long bytes) { return static_cast<double>(bytes) / 1048576.0; }

void report(const char* name, const Run& run, double audioSeconds, const Run* bare)
{
    std::printf("%s:\n", name);
    std::printf("  %.1f s for %.0f s of audio: real-time factor %.4f (%.1f x real time)", run.wall, audioSeconds,
        run.wall / audioSeconds, audioSeconds / run.wall);
    if (bare)
        std::printf(", %.3f x the bare loop", run.wall / bare->wall);
    std::printf("\n  outside predictions: %.1f%% (%zu predictions covering %.1f s, %.1f s summed)\n",
        100 * (run.wall - run.spans.covered) / run.wall, run.spans.count, run.spans.covered, run.spans.summed);
    std::printf("  peak resident %.0f MB, %.0f MB above the resident size before; %zu tokens", megabytes(run.peak),
        megabytes(run.peakAbove), run.tokens);
    if (run.windows > 0)
        std::printf(" in %zu windows", run.windows);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr,
            "usage: OMP_WAIT_POLICY=PASSIVE %s <models directory> [--threads N] [--minutes M] [--memory-minutes M]\n",
            argv[0]);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each run takes minutes
    const bench::Options options(argc, argv, 2);
    const int threads = options.integer("--threads", std::min(platform::availableProcessors(), 6), 1);
    const double minutes = options.real("--minutes", 10, 0.5);
    const double memoryMinutes = options.real("--memory-minutes", 60, 0.0);
    fs::path folder = argv[1];
    if (!fs::exists(folder / "Encoder.mlmodelc"))
        folder /= "parakeet-tdt-0.6b-v3";

    try {
        bench::useThreads(threads);
        std::printf("load average before: %s\n", bench::loadAverage().c_str());

        std::printf("Loading through the model runtime:\n");
        const auto preprocessor = bench::loadTimed(folder, "Preprocessor.mlmodelc", 26);
        const auto encoder = bench::loadTimed(folder, "Encoder.mlmodelc", 26);
        const auto decoder = bench::loadTimed(folder, "Decoder.mlmodelc", 26);
        const auto joint = bench::loadTimed(folder, "JointDecisionv3.mlmodelc", 26);
        const zerrant::AsrModels models(encoder, preprocessor, decoder, joint, std::nullopt, encoder.configuration(),
            zerrant::readAsrVocabulary(folder / "parakeet_vocab.json", zerrant::AppLogger("Benchmark")),
            zerrant::AsrModelVersion::v3);
        std::printf("  resident after loading %.0f MB\n", megabytes(vondrel::bench::statusBytes("VmRSS:")));

        const platform::TemporaryFolder scratch;
        const fs::path file = scratch.path() / "long.wav";
        writeAudio(file, minutes);
        const double audioSeconds = minutes * 60;
        std::printf("%.0f minutes of generated audio written (%.0f MB)\n", minutes,
            megabytes(static_cast<long>(fs::file_size(file))));

        const auto single = managerWithPool(models, 1);
        {
            // The first predictions optimise the graphs.
            std::vector<float> warmup(240000, 0.01F);
            zerrant::TdtDecoderState state(2);
            single->transcribe(warmup, state);
        }

        // The file's own samples, so that both make the same predictions.
        const auto audio = zerrant::AudioConverter().resampleAudioFile(file);
        const auto bareBefore = bareLoop(*single, audio);
        report("Bare loop of the same windows, one after another", bareBefore, audioSeconds, nullptr);
        const auto one = fromFile(*single, file);
        report("From the file, pool of 1", one, audioSeconds, &bareBefore);
        const auto bareAfter = bareLoop(*single, audio);
        report("Bare loop again (the machine is shared: its load moves the figures)", bareAfter, audioSeconds, nullptr);
        std::printf("  pool of 1: %.3f x the second bare loop\n", one.wall / bareAfter.wall);

        const int perWorker = std::max(1, threads / 4);
        bench::useThreads(perWorker);
        const auto four = fromFile(*managerWithPool(models, 4), file);
        // Against the bare loop on the whole budget, the second one.
        report(("From the file, pool of 4, " + std::to_string(perWorker) + " thread(s) each").c_str(), four, audioSeconds,
            &bareAfter);

        if (memoryMinutes > 0) {
            fs::remove(file);
            const fs::path longFile = scratch.path() / "longer.wav";
            writeAudio(longFile, memoryMinutes);
            std::printf("%.0f minutes of generated audio written (%.0f MB)\n", memoryMinutes,
                megabytes(static_cast<long>(fs::file_size(longFile))));
            const auto longer = fromFile(*managerWithPool(models, 4), longFile);
            report(("From a " + std::to_string(static_cast<int>(memoryMinutes)) + "-minute file, pool of 4").c_str(),
                longer, memoryMinutes * 60, nullptr);
        }
        std::printf("load average after: %s\n", bench::loadAverage().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
