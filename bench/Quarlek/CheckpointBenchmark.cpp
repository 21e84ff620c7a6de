// The recogniser computed from a public-layout checkpoint, as the recogniser
// runs it (float16 decoder weights, the float16 cache read in place), beside
// this machine's own limits measured in the same run: per 30-s window the
// encoder (mel included) as GFLOP/s and its share of the sgemm peak, the
// decoder per token as GB/s of what it reads and its share of the memory
// bandwidth, and a whole window with 64 tokens; each at several thread counts
// (intra-op and BLAS alike). Then the memory a loaded checkpoint takes and,
// when the TorchScript folders of the same weights are there, their mel,
// encoder and decoder beside the checkpoint's.
//
//   /usr/bin/python3 Quarlek/Testing/make_whisper_checkpoint.py --size base /tmp/whisper-base
//   taskset -c 0-7 build/bench/Quarlek/quarlek_checkpoint_benchmark /tmp/whisper-base [--decoder] [--rounds N] [threads]...
//
// A directory of --size turbo (large-v3-turbo's sizes, float16 only) is timed
// from its float16 checkpoint (the encoder widened to float32 as it loads),
// with the run's peak memory. With --decoder, only the decoder per token is
// timed, its float32 and float16 weights side by side, five rounds a setting
// with their spread.

#include "Platform/DSP/Blas.h"
#include "Platform/ML/BlasThreads.h"
#include "Platform/ML/Float16.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/ModelWaitPolicy.h"
#include "Platform/ML/Whisper/WhisperCheckpoint.h"
#include "Quarlek/Encoding/LogMelSpectrogram.h"
#include "Quarlek/Testing/WhisperTestTokenizer.h"
#include "bench/Quarlek/CheckpointWindow.h"
#include "bench/Quarlek/RecogniserModels.h"
#include "bench/Support/MachineLimits.h"
#include "bench/Support/PeakMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace platform;
using namespace bench::recogniser;
namespace fs = std::filesystem;

namespace {

using bench::Clock;

constexpr int64_t windowTokens = 64; // tokens of the timed window, and steps of the per-token median
// Above this the run would crowd a shared 24 GB machine.
constexpr double memoryAllowance = 8e9;

// Work and traffic of the model, counted from its sizes.
struct ModelWork {
    double encoderFlops = 0;
    // Bytes each decoder step reads at `bytesPerElement`: the weights it
    // multiplies by (self-attention's four projections, cross-attention's
    // query and output, the MLP, the embedding for the logits) and the
    // window's cross-attention keys and values.
    double decoderWeightElements = 0;
    double crossElements = 0;
    double stepBytes(double bytesPerElement) const { return bytesPerElement * (decoderWeightElements + crossElements); }
};

ModelWork workOf(const WhisperCheckpoint::Config& c)
{
    const double w = static_cast<double>(c.width), frames = static_cast<double>(c.sourcePositions);
    ModelWork work;
    // Multiply-adds counted twice: the two convolutions (kernel 3; the second
    // halves the frames), then per block the four projections, the two
    // attention products and the MLP.
    work.encoderFlops = 2 * (static_cast<double>(c.melBins) * 3 * w * 2 * frames + w * 3 * w * frames)
        + static_cast<double>(c.encoderLayers) * 2 * frames
            * (4 * w * w + 2 * frames * w + 2 * w * static_cast<double>(c.encoderFfn));
    work.decoderWeightElements
        = static_cast<double>(c.decoderLayers) * (6 * w * w + 2 * w * static_cast<double>(c.decoderFfn))
        + static_cast<double>(c.vocabularySize) * w;
    work.crossElements = 2.0 * static_cast<double>(c.decoderLayers) * frames * w;
    return work;
}

void setThreads(int threads)
{
    setModelThreadCount(threads);
    setBlasThreadSetting(threads);
}

// Writes the tests' tokenizer beside the checkpoint (the benchmark's folders
// come without one) and loads it, printing the load's memory.
std::shared_ptr<const WhisperCheckpoint> loadMeasured(const fs::path& folder, const char* label,
    WhisperCheckpoint::DecoderPrecision precision = WhisperCheckpoint::DecoderPrecision::float16)
{
    // The script's checkpoints come without one; a downloaded repository's stays.
    if (!fs::exists(folder / "tokenizer.json"))
        std::ofstream(folder / "tokenizer.json", std::ios::binary) << quarlek::testsupport::whisperTestTokenizerJson();
    std::shared_ptr<const WhisperCheckpoint> model;
    const auto start = Clock::now();
    long before = 0;
    const long peak = vondrel::bench::peakAbove([&] {
        before = vondrel::bench::statusBytes("VmRSS:");
        model = WhisperCheckpoint::load(folder, precision);
    });
    const long kept = vondrel::bench::statusBytes("VmRSS:") - before;
    std::printf("  %-8s %5ld MB file, loaded in %.2f s, peak %5ld MB, then %5ld MB resident\n", label,
        static_cast<long>(fs::file_size(folder / "model.safetensors") / 1000000), bench::secondsSince(start),
        peak / 1000000, kept / 1000000);
    return model;
}

// A repository as the program downloads it (its files at the top, the
// public weights) is one checkpoint; make_whisper_checkpoint.py writes
// checkpoint/ (float32) and checkpoint-float16/ of the same weights.
bool isDownloadedRepository(const fs::path& root) { return fs::exists(root / "config.json"); }
fs::path float32Folder(const fs::path& root) { return isDownloadedRepository(root) ? root : root / "checkpoint"; }

// Decoder steps only: float32 against float16 decoder weights at each
// thread count, intra-op and BLAS threads alike.
int timeDecoders(const fs::path& root, const std::vector<int>& settings)
{
    const auto limits = bench::printMachineLimits(settings);
    const fs::path folder = float32Folder(root);
    if (!fs::exists(folder / "tokenizer.json"))
        std::ofstream(folder / "tokenizer.json", std::ios::binary) << quarlek::testsupport::whisperTestTokenizerJson();
    const auto full = WhisperCheckpoint::load(folder, WhisperCheckpoint::DecoderPrecision::float32);
    const auto half = WhisperCheckpoint::load(folder, WhisperCheckpoint::DecoderPrecision::float16);
    const auto& config = full->config();
    const ModelWork work = workOf(config);
    setThreads(settings.front());
    const quarlek::LogMelSpectrogram frontEnd(config.melBins);
    const auto encoded = full->encode(frontEnd.compute(testAudio().toVector<float>()));
    HalfCacheSteps fullSteps(*full), halfSteps(*half);
    std::printf("\nDecoder per token, float16 cache (%d rounds of %lld steps a setting; median of the round medians, "
                "[fastest, slowest]); weights and cross keys/values read: float32 %.0f MB, float16 %.0f MB\n",
        5, static_cast<long long>(windowTokens - 4), work.stepBytes(4) / 1e6, work.stepBytes(2) / 1e6);
    std::printf("%-8s %-30s %8s %-30s %8s %10s\n", "threads", "float32 ms", "GB/s", "float16 ms", "GB/s", "% triad");
    for (const int threads : settings) {
        setThreads(threads);
        const auto rounds = [&](HalfCacheSteps& steps) {
            std::vector<double> medians;
            for (int r = 0; r < 5; ++r) {
                steps.start(encoded);
                medians.push_back(medianDecoderStep(windowTokens, [&](int32_t t) { return steps.step(t); }));
            }
            std::sort(medians.begin(), medians.end());
            return medians;
        };
        // float16 first: the BLAS threads the float32 products wake keep
        // spinning for a while after them.
        const auto h = rounds(halfSteps), f = rounds(fullSteps);
        char fullText[64], halfText[64];
        std::snprintf(fullText, sizeof fullText, "%6.2f [%6.2f, %6.2f]", f[2] * 1e3, f.front() * 1e3, f.back() * 1e3);
        std::snprintf(halfText, sizeof halfText, "%6.2f [%6.2f, %6.2f]", h[2] * 1e3, h.front() * 1e3, h.back() * 1e3);
        const double halfRate = work.stepBytes(2) / h[2] / 1e9;
        std::printf("%-8d %-30s %8.1f %-30s %8.1f %9.0f%%\n", threads, fullText, work.stepBytes(4) / f[2] / 1e9,
            halfText, halfRate, 100 * halfRate / bench::limitAt(limits, threads).bandwidth);
    }
    std::printf("Load average at end: %s\n", bench::loadAverage().c_str());
    return 0;
}

struct WindowFigures {
    int threads = 0;
    double encoder = 0; // s, mel included
    double token = 0;   // s
    double window = 0;  // s, 64 tokens
    double sgemmShare = 0; // the encoder's GFLOP/s over the sgemm peak at its threads
    double triadShare = 0; // the decoder's GB/s over the triad bandwidth
};

// The settings slower at one figure than a setting of fewer threads; whether
// there were none.
bool printMoreThreadsCheck(const std::vector<WindowFigures>& rows)
{
    struct Figure {
        const char* name;
        double WindowFigures::*value;
        double scale;
        const char* unit;
    };
    const Figure figures[] = {{"encoder", &WindowFigures::encoder, 1, "s"},
        {"decoder per token", &WindowFigures::token, 1e3, "ms"}, {"window", &WindowFigures::window, 1, "s"}};
    std::string slower;
    for (const auto& figure : figures)
        for (const auto& more : rows)
            for (const auto& fewer : rows)
                if (fewer.threads < more.threads && more.*figure.value > fewer.*figure.value) {
                    char text[160];
                    std::snprintf(text, sizeof text, "%s%s at %d threads (%.2f %s) slower than at %d (%.2f %s)",
                        slower.empty() ? "" : "; ", figure.name, more.threads, more.*figure.value * figure.scale,
                        figure.unit, fewer.threads, fewer.*figure.value * figure.scale, figure.unit);
                    slower += text;
                }
    std::printf("More threads never slower: %s\n", slower.empty() ? "holds" : ("no: " + slower).c_str());
    return slower.empty();
}

// The base size's goals beside the reference runtime's figures measured on
// an 8-thread machine, for the rows of 1, 4 and 8 threads: the window with
// 64 tokens at each, and at 8 threads the encoder's share of the sgemm peak
// and the decoder's of the triad bandwidth measured in this run.
void printBaseGoals(const std::vector<WindowFigures>& rows, bool moreThreadsNeverSlower)
{
    struct Goal {
        double window;                                          // s
        double referenceEncoder, referenceToken, referenceWindow; // s
    };
    const std::map<int, Goal> goals{{1, {2.2, 5.5, 20.1e-3, 6.8}}, {4, {0.9, 1.59, 7.5e-3, 2.07}},
        {8, {0.6, 0.94, 5.1e-3, 1.27}}};
    constexpr double encoderShareGoal = 0.50, decoderShareGoal = 0.75;
    const auto verdict = [](bool met) { return met ? "met" : "not met"; };
    std::printf("\nGoals and the reference runtime's figures (float16, another machine of the same kind):\n");
    std::printf("%-8s %-26s %-22s %-22s %12s %12s %12s\n", "threads", "window s (goal)", "encoder % sgemm",
        "decoder % triad", "ref. encoder", "ref. token", "ref. window");
    for (const auto& row : rows) {
        const auto goal = goals.find(row.threads);
        if (goal == goals.end())
            continue;
        const Goal& g = goal->second;
        char window[64], encoder[64], decoder[64];
        std::snprintf(window, sizeof window, "%.2f (%.1f: %s)", row.window, g.window, verdict(row.window <= g.window));
        if (row.threads == 8) {
            std::snprintf(encoder, sizeof encoder, "%.0f%% (%.0f%%: %s)", 100 * row.sgemmShare, 100 * encoderShareGoal,
                verdict(row.sgemmShare >= encoderShareGoal));
            std::snprintf(decoder, sizeof decoder, "%.0f%% (%.0f%%: %s)", 100 * row.triadShare, 100 * decoderShareGoal,
                verdict(row.triadShare >= decoderShareGoal));
        } else {
            std::snprintf(encoder, sizeof encoder, "%.0f%%", 100 * row.sgemmShare);
            std::snprintf(decoder, sizeof decoder, "%.0f%%", 100 * row.triadShare);
        }
        std::printf("%-8d %-26s %-22s %-22s %10.2f s %9.1f ms %10.2f s\n", row.threads, window, encoder, decoder,
            g.referenceEncoder, g.referenceToken * 1e3, g.referenceWindow);
    }
    std::printf("More threads never slower (encoder, decoder per token, window): %s\n", verdict(moreThreadsNeverSlower));
}

// The per-window table at each setting, beside the machine limits.
std::vector<WindowFigures> timeWindows(const WhisperCheckpoint& model, const std::vector<bench::MachineLimit>& limits,
    const std::vector<int>& settings, int rounds, bool& moreThreadsNeverSlower)
{
    const auto& config = model.config();
    const ModelWork work = workOf(config);
    const auto samples = testAudio().toVector<float>();
    const quarlek::LogMelSpectrogram frontEnd(config.melBins);
    HalfCacheSteps steps(model);
    std::vector<float> encoded;
    const auto encodeWindow = [&] { encoded = model.encode(frontEnd.compute(samples)); };
    // One window as the recogniser runs it, with the share of its encoder:
    // on a shared machine the parts show which one a slow run lost time in.
    const auto decodeWindow = [&] {
        const auto time = timeCheckpointWindow(model, frontEnd, steps, samples, windowTokens);
        return std::pair(time.seconds, time.encoding);
    };
    const auto medianWindow = [&] {
        decodeWindow();
        std::vector<std::pair<double, double>> runs;
        for (int r = 0; r < rounds; ++r)
            runs.push_back(decodeWindow());
        std::sort(runs.begin(), runs.end());
        return runs[runs.size() / 2];
    };
    std::printf("\nPer window (medians of %d after one untimed; decoder: median of %lld steps from an empty cache), "
                "float16 decoder weights and cache; the encoder %.1f GFLOP, the decoder reads %.0f MB a token "
                "(weights and cross keys/values at 2 bytes)\n",
        rounds, static_cast<long long>(windowTokens - 4), work.encoderFlops / 1e9, work.stepBytes(2) / 1e6);
    std::printf("%-9s %14s %9s %8s %12s %8s %8s %18s %16s\n", "threads", "encoder+mel s", "GFLOP/s", "% sgemm",
        "decoder ms", "GB/s", "% triad", "window (64 tok) s", "of it encoder s");
    std::vector<WindowFigures> rows;
    for (const int threads : settings) {
        setThreads(threads);
        WindowFigures row{threads};
        row.encoder = bench::timeCalls(rounds, encodeWindow).median;
        steps.start(encoded);
        row.token = medianDecoderStep(windowTokens, [&](int32_t t) { return steps.step(t); });
        const auto [window, windowEncoder] = medianWindow();
        row.window = window;
        const auto& limit = bench::limitAt(limits, threads);
        const double flops = work.encoderFlops / row.encoder / 1e9, rate = work.stepBytes(2) / row.token / 1e9;
        row.sgemmShare = flops / limit.sgemmPeak;
        row.triadShare = rate / limit.bandwidth;
        char setting[32];
        std::snprintf(setting, sizeof setting, "%d (%d/%d)", threads, modelThreadCount(), blas::threadCount());
        std::printf("%-9s %14.3f %9.1f %7.0f%% %12.2f %8.1f %7.0f%% %18.3f %16.3f\n", setting, row.encoder, flops,
            100 * flops / limit.sgemmPeak, row.token * 1e3, rate, 100 * rate / limit.bandwidth, row.window,
            windowEncoder);
        rows.push_back(row);
    }
    moreThreadsNeverSlower = printMoreThreadsCheck(rows);
    return rows;
}

// The TorchScript folders of the same weights beside the checkpoint: mel,
// encoder and decoder per token.
void compareTorchScript(const fs::path& folder, const WhisperCheckpoint& model, const std::vector<int>& settings, int rounds)
{
    const long resident = vondrel::bench::statusBytes("VmRSS:");
    const CompiledModel mel = CompiledModel::load(folder / "MelSpectrogram.mlmodelc");
    const CompiledModel encoder = CompiledModel::load(folder / "AudioEncoder.mlmodelc");
    const CompiledModel decoder = CompiledModel::load(folder / "TextDecoder.mlmodelc");
    std::printf("\nAgainst the TorchScript folders of the same weights (%ld MB more resident):\n",
        (vondrel::bench::statusBytes("VmRSS:") - resident) / 1000000);
    const MultiArray audio = testAudio();
    const auto samples = audio.toVector<float>();
    const quarlek::LogMelSpectrogram frontEnd(model.config().melBins);
    const auto features = frontEnd.compute(samples);
    const auto encoded = model.encode(features);
    const DictionaryFeatureProvider audioInput{{"audio", audio}};
    const DictionaryFeatureProvider encoderInput{
        {"melspectrogram_features", MultiArray::fromValues({1, model.config().melBins, 1, 3000}, features)}};
    const MultiArray embeds = *encoder.prediction(encoderInput).multiArray("encoder_output_embeds");
    DecoderSteps torchScriptSteps(decoder, embeds);
    HalfCacheSteps checkpointSteps(model);
    std::printf("%-8s %-12s %10s %11s %12s\n", "threads", "", "mel ms", "encoder s", "decoder ms");
    for (const int threads : settings) {
        setThreads(threads);
        const auto cppMel = bench::timeCalls(5, [&] { frontEnd.compute(samples); });
        const auto cppEncoder = bench::timeCalls(rounds, [&] { model.encode(features); });
        checkpointSteps.start(encoded);
        const double cppToken = medianDecoderStep(windowTokens, [&](int32_t t) { return checkpointSteps.step(t); });
        const auto tsMel = bench::timeCalls(5, [&] { mel.prediction(audioInput); });
        const auto tsEncoder = bench::timeCalls(rounds, [&] { encoder.prediction(encoderInput); });
        torchScriptSteps.reset();
        const double tsToken = medianDecoderStep(windowTokens, [&](int32_t t) { return torchScriptSteps.step(t); });
        std::printf("%-8d %-12s %10.1f %11.3f %12.2f\n", threads, "checkpoint", cppMel.median * 1e3, cppEncoder.median,
            cppToken * 1e3);
        std::printf("%-8s %-12s %10.1f %11.3f %12.2f\n", "", "TorchScript", tsMel.median * 1e3, tsEncoder.median,
            tsToken * 1e3);
    }
}

struct Arguments {
    fs::path root;
    bool decoderOnly = false;
    std::optional<int> rounds;
    std::vector<int> settings;
};

std::optional<Arguments> parse(int argc, char** argv)
{
    if (argc < 2)
        return std::nullopt;
    Arguments arguments;
    arguments.root = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--decoder")
            arguments.decoderOnly = true;
        else if (argument == "--rounds" && i + 1 < argc)
            arguments.rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::atoi(argv[i]) >= 1)
            arguments.settings.push_back(std::atoi(argv[i]));
        else
            return std::nullopt;
    }
    if (arguments.settings.empty())
        arguments.settings = {1, 4, 8};
    return arguments;
}

} // namespace

int main(int argc, char** argv)
{
    // As the program starts: its models' idle threads sleep at once.
    platform::restartWithModelWaitPolicy(argv);
    const auto arguments = parse(argc, argv);
    if (!arguments) {
        std::fprintf(stderr, "usage: %s <directory of make_whisper_checkpoint.py, or a downloaded repository> [--decoder] [--rounds N] [threads]...\n",
            argv[0]);
        return 2;
    }
    const fs::path& root = arguments->root;
    const auto& settings = arguments->settings;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string waitPolicy = modelWaitPolicyInEffect();
    std::printf("BLAS: %s\nOMP_WAIT_POLICY=%s (the program's start-up setting unless the user set one)\nLoad average at start: %s\n",
        blas::libraryDescription().c_str(), waitPolicy.empty() ? "(runtime default)" : waitPolicy.c_str(), bench::loadAverage().c_str());

    try {
        if (arguments->decoderOnly)
            return timeDecoders(root, settings);
        const auto limits = bench::printMachineLimits(settings);
        const bool downloaded = isDownloadedRepository(root);
        const bool hasFloat32 = !downloaded && fs::exists(root / "checkpoint");
        // A downloaded repository is timed as the recogniser runs it: float16 decoder weights.
        const fs::path halfFolder = downloaded ? root : root / "checkpoint-float16";
        if (downloaded)
            std::printf("A downloaded repository: the public weights of %s\n", root.filename().c_str());
        // Loading widens the float16 file to float32 while the file is mapped.
        const double fileBytes = static_cast<double>(fs::file_size(halfFolder / "model.safetensors"));
        if (3 * fileBytes > memoryAllowance) {
            std::printf("The model would need about %.1f GB: above the %.0f GB allowed here, not run\n",
                3 * fileBytes / 1e9, memoryAllowance / 1e9);
            return 0;
        }
        std::printf("\nLoading the checkpoints (memory: the high-water mark of the load):\n");
        std::printf("  (peak: the float32 weights and the tensor being read; resident: the weights once the file is unmapped)\n");
        // --size turbo writes the float16 checkpoint alone: that one is timed.
        std::shared_ptr<const WhisperCheckpoint> model = loadMeasured(halfFolder, "float16");
        if (hasFloat32) {
            model.reset();
            model = loadMeasured(root / "checkpoint", "float32");
        }
        const auto& config = model->config();
        std::printf("Model: width %lld, %lld encoder and %lld decoder layers, %lld mel bins, vocabulary %lld\n",
            static_cast<long long>(config.width), static_cast<long long>(config.encoderLayers),
            static_cast<long long>(config.decoderLayers), static_cast<long long>(config.melBins),
            static_cast<long long>(config.vocabularySize));
        const bool large = config.width > 512;
        const int rounds = arguments->rounds.value_or(large ? 1 : 3);
        bool moreThreadsNeverSlower = true;
        const auto rows = timeWindows(*model, limits, settings, rounds, moreThreadsNeverSlower);
        if (config.width == 512 && config.encoderLayers == 6 && config.decoderLayers == 6)
            printBaseGoals(rows, moreThreadsNeverSlower);
        if (fs::exists(root / "torchscript"))
            compareTorchScript(root / "torchscript", *model, settings, rounds);
        std::printf("\nPeak memory since the timed checkpoint began loading (VmHWM): %ld MB\nLoad average at end: %s\n",
            vondrel::bench::statusBytes("VmHWM:") / 1000000, bench::loadAverage().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
