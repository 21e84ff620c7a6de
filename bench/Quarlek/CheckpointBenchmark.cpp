// The recogniser computed from a public-layout checkpoint against the
// TorchScript folder of the same weights, at the base size with random
// weights: per 30-s window (mel and encoder) and per decoder token, at
// several thread counts, and the memory a loaded float32 and float16
// checkpoint take.
//
//   /usr/bin/python3 Quarlek/Testing/make_whisper_checkpoint.py --size base /tmp/whisper-base
//   OMP_WAIT_POLICY=PASSIVE build/bench/Quarlek/quarlek_checkpoint_benchmark /tmp/whisper-base [--decoder] [threads]...
//
// A directory of --size turbo (large-v3-turbo's sizes, float16 only) gives
// the load's memory alone. With --decoder after the directory, only the
// decoder per token is timed, its float32 and float16 weights side by side,
// several rounds a setting (the spread shows how loaded the machine is).

#include "Platform/DSP/Blas.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/Whisper/WhisperCheckpoint.h"
#include "Quarlek/Encoding/LogMelSpectrogram.h"
#include "Quarlek/Testing/WhisperTestTokenizer.h"
#include "bench/Quarlek/RecogniserModels.h"
#include "bench/Support/PeakMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace platform;
using namespace bench::recogniser;
namespace fs = std::filesystem;

namespace {

using bench::Clock;

constexpr int64_t tokensPerWindow = 28; // decoder steps timed per setting
constexpr int64_t cachePositions = 224;

// The checkpoint's decoder driven as the recogniser drives it: the caller's
// cache, each step's keys and values written at its position.
class CheckpointSteps {
public:
    CheckpointSteps(const WhisperCheckpoint& model, const std::vector<float>& encoded)
        : window_(model.startWindow(encoded))
        , channels_(model.config().decoderLayers * model.config().width)
    {
        reset();
    }
    void reset()
    {
        keys_.assign(channels_ * cachePositions, 0.0f);
        values_ = keys_;
        position_ = 0;
    }
    double step(int64_t token)
    {
        const auto start = Clock::now();
        const auto result = window_->step(token, position_, keys_, values_, cachePositions);
        for (int64_t c = 0; c < channels_; ++c) {
            keys_[c * cachePositions + position_] = result.keys[c];
            values_[c * cachePositions + position_] = result.values[c];
        }
        ++position_;
        return bench::secondsSince(start);
    }

private:
    std::unique_ptr<WhisperCheckpoint::Window> window_;
    int64_t channels_;
    std::vector<float> keys_, values_;
    int64_t position_ = 0;
};

std::shared_ptr<const WhisperCheckpoint> loadMeasured(const fs::path& folder, const char* label)
{
    std::ofstream(folder / "tokenizer.json", std::ios::binary) << quarlek::testsupport::whisperTestTokenizerJson();
    std::shared_ptr<const WhisperCheckpoint> model;
    const auto start = Clock::now();
    long before = 0;
    const long peak = vondrel::bench::peakAbove([&] {
        before = vondrel::bench::statusBytes("VmRSS:");
        model = WhisperCheckpoint::load(folder);
    });
    const long kept = vondrel::bench::statusBytes("VmRSS:") - before;
    std::printf("  %-8s %5ld MB file, loaded in %.2f s, peak %5ld MB, then %5ld MB resident\n", label,
        static_cast<long>(fs::file_size(folder / "model.safetensors") / 1000000), bench::secondsSince(start),
        peak / 1000000, kept / 1000000);
    return model;
}

// Decoder steps only: float32 against float16 decoder weights at each
// thread count, intra-op and BLAS threads alike.
int timeDecoders(const fs::path& root, const std::vector<int>& settings)
{
    std::ofstream(root / "checkpoint" / "tokenizer.json", std::ios::binary)
        << quarlek::testsupport::whisperTestTokenizerJson();
    const auto full = WhisperCheckpoint::load(root / "checkpoint", WhisperCheckpoint::DecoderPrecision::float32);
    const auto half = WhisperCheckpoint::load(root / "checkpoint", WhisperCheckpoint::DecoderPrecision::float16);
    const auto& config = full->config();
    blas::setThreadCount(settings.front());
    setModelThreadCount(settings.front());
    const quarlek::LogMelSpectrogram frontEnd(config.melBins);
    const auto encoded = full->encode(frontEnd.compute(testAudio().toVector<float>()));
    CheckpointSteps fullSteps(*full, encoded), halfSteps(*half, encoded);
    // Weights read per token, and the window's cross-attention keys and values.
    const double crossBytes = 4.0 * 2 * layers * frames * width;
    std::printf("Decoder per token (%d rounds of %lld steps a setting; median of the round medians, [fastest, "
                "slowest]); weights read: float32 %.0f MB, float16 %.0f MB\n",
        5, static_cast<long long>(tokensPerWindow - 4), (decoderWeightBytes + crossBytes) / 1e6,
        (decoderWeightBytes + crossBytes) / 2e6);
    std::printf("%-8s %-30s %8s %-30s %8s\n", "threads", "float32 ms", "GB/s", "float16 ms", "GB/s");
    for (const int threads : settings) {
        setModelThreadCount(threads);
        blas::setThreadCount(threads);
        const auto rounds = [&](CheckpointSteps& steps) {
            std::vector<double> medians;
            for (int r = 0; r < 5; ++r) {
                steps.reset();
                medians.push_back(medianDecoderStep(tokensPerWindow, [&](int32_t t) { return steps.step(t); }));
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
        std::printf("%-8d %-30s %8.1f %-30s %8.1f\n", threads, fullText, (decoderWeightBytes + crossBytes) / f[2] / 1e9,
            halfText, (decoderWeightBytes + crossBytes) / 2 / h[2] / 1e9);
    }
    std::printf("Load average at end: %s\n", bench::loadAverage().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <directory of make_whisper_checkpoint.py --size base> [threads]...\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    const bool decoderOnly = argc > 2 && std::string(argv[2]) == "--decoder";
    std::vector<int> settings;
    for (int i = decoderOnly ? 3 : 2; i < argc; ++i)
        settings.push_back(std::atoi(argv[i]));
    if (settings.empty())
        settings = {1, 4, 8};
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("BLAS: %s\nLoad average at start: %s\n", blas::libraryDescription().c_str(), bench::loadAverage().c_str());

    try {
        if (decoderOnly)
            return timeDecoders(root, settings);
        std::printf("Loading the checkpoints (memory: the high-water mark of the load):\n");
        std::printf("  (peak: the float32 weights and the tensor being read; resident: the weights once the file is unmapped)\n");
        { loadMeasured(root / "checkpoint-float16", "float16"); }
        // --size turbo writes the float16 checkpoint alone: its memory is the figure.
        if (!fs::exists(root / "checkpoint"))
            return 0;
        const auto model = loadMeasured(root / "checkpoint", "float32");
        const long resident = vondrel::bench::statusBytes("VmRSS:");
        const CompiledModel mel = CompiledModel::load(root / "torchscript" / "MelSpectrogram.mlmodelc");
        const CompiledModel encoder = CompiledModel::load(root / "torchscript" / "AudioEncoder.mlmodelc");
        const CompiledModel decoder = CompiledModel::load(root / "torchscript" / "TextDecoder.mlmodelc");
        std::printf("  TorchScript folder: %ld MB more resident\n",
            (vondrel::bench::statusBytes("VmRSS:") - resident) / 1000000);

        const MultiArray audio = testAudio();
        const auto samples = audio.toVector<float>();
        const quarlek::LogMelSpectrogram frontEnd(model->config().melBins);
        const auto features = frontEnd.compute(samples);
        const auto encoded = model->encode(features);
        const DictionaryFeatureProvider audioInput{{"audio", audio}};
        const DictionaryFeatureProvider encoderInput{{"melspectrogram_features",
            MultiArray::fromValues({1, model->config().melBins, 1, 3000}, features)}};
        const MultiArray embeds = *encoder.prediction(encoderInput).multiArray("encoder_output_embeds");
        DecoderSteps torchScriptSteps(decoder, embeds);
        CheckpointSteps checkpointSteps(*model, encoded);

        std::printf("\n%-8s %-12s %10s %11s %12s\n", "threads", "", "mel ms", "encoder s", "decoder ms");
        for (const int threads : settings) {
            setModelThreadCount(threads);
            blas::setThreadCount(threads);
            const auto cppMel = bench::timeCalls(5, [&] { frontEnd.compute(samples); });
            const auto cppEncoder = bench::timeCalls(3, [&] { model->encode(features); });
            checkpointSteps.reset();
            const double cppToken = medianDecoderStep(tokensPerWindow, [&](int32_t t) { return checkpointSteps.step(t); });
            const auto tsMel = bench::timeCalls(5, [&] { mel.prediction(audioInput); });
            const auto tsEncoder = bench::timeCalls(3, [&] { encoder.prediction(encoderInput); });
            torchScriptSteps.reset();
            const double tsToken = medianDecoderStep(tokensPerWindow, [&](int32_t t) { return torchScriptSteps.step(t); });
            std::printf("%-8d %-12s %10.1f %11.3f %12.2f\n", threads, "checkpoint", cppMel.median * 1e3,
                cppEncoder.median, cppToken * 1e3);
            std::printf("%-8s %-12s %10.1f %11.3f %12.2f\n", "", "TorchScript", tsMel.median * 1e3, tsEncoder.median,
                tsToken * 1e3);
        }
        std::printf("(medians: mel of 5 windows, encoder of 3, decoder of %lld steps)\nLoad average at end: %s\n",
            static_cast<long long>(tokensPerWindow - 4), bench::loadAverage().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
