// The offline diarizer's real-size models (made by make_diarizer_models.py)
// loaded through the model runtime, its safety check included, and each kind
// of prediction a diarization run makes timed on its own: the floor no run
// can go below. Prints per-prediction times (the embedding also with a
// window's speaker masks in one prediction, when the model takes them so)
// and the floor for recordings of 10 and 60 minutes, for the segmentation
// and embedding models as loaded and frozen for inference (the diarizer runs
// the embedding frozen), how far the two answers differ, and the embedding
// trunk's convolution GFLOP/s beside the BLAS's matrix-product peak at the
// same threads (OMP_NUM_THREADS sets both counts). Given a folder of the
// public checkpoints in their repository's layout, the models computed from
// them are timed the same way beside the frozen ones, with their floor's
// ratio to the frozen models' floor. The segmentation and embedding models
// of the public checkpoints (by default the ones the build writes for the
// tests: the segmentation at the released sizes, the embedding far smaller)
// are timed computed by the project's own kernels and through libtorch's
// operators: the segmentation's share of the matrix-product peak in a batch
// of 32 and one window alone, the embedding with each count of masks, and
// the 60-minute floor with both on the own kernels against the frozen
// models' floor, each with its goal. A goal is judged only on figures
// measured in this run on the models it names: the floors' ratio and the
// stages side by side need checkpoints whose embedding has the frozen
// model's size (the test checkpoints' has not), else the figures are printed
// with "goal not judged" and the reason.
//
//   /usr/bin/python3 bench/ZerrantAudio/make_diarizer_models.py /tmp/diarizer-models
//   /usr/bin/python3 Platform/ML/Testing/make_diarizer_checkpoints.py /tmp/diarizer-checkpoints --embedding-width 32
//   taskset -c 0-7 build/bench/ZerrantAudio/zerrant_diarizer_model_benchmark /tmp/diarizer-models [embeddings per window]
//       [/tmp/diarizer-checkpoints/repository] [--segmentation]
//
// --segmentation: only the segmentation's two computations and the stages
// side by side, without the floors. Given the public checkpoints, the stages
// side by side are the models computed from them, as the program runs them.

#include "Platform/DSP/Blas.h"
#include "Platform/ML/Checkpoint/TorchCheckpoint.h"
#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/Diarizer/DiarizerCheckpoint.h"
#include "Platform/ML/Diarizer/DiarizerWindow.h"
#include "Platform/ML/Diarizer/EmbeddingCheckpoint.h"
#include "Platform/ML/Diarizer/FilterbankFeatures.h"
#include "Platform/ML/Diarizer/SegmentationCheckpoint.h"
#include "Platform/ML/ModelThreadBudget.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/ModelWaitPolicy.h"
#include "Platform/ML/MultiArray.h"
#include "bench/Support/MachineLimits.h"
#include "bench/Support/TimedModelLoad.h"
#include "bench/Support/Timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include <utility>

using namespace platform;
namespace fs = std::filesystem;

namespace {

using bench::Clock;

constexpr int64_t windowSamples = DiarizerWindow::kSamples;
constexpr int64_t segmentationFrames = DiarizerWindow::kFrames;
constexpr int64_t maxBatch = 32;
const int64_t fbankFrames = FilterbankFeatures::frames(windowSamples);
constexpr int64_t fbankBands = FilterbankFeatures::kBins;

MultiArray noise(std::vector<int64_t> shape, float scale, uint32_t seed)
{
    MultiArray array(std::move(shape), MultiArrayDataType::float32);
    std::mt19937 random(seed);
    std::normal_distribution<float> normal(0, scale);
    auto* values = static_cast<float*>(array.dataPointer());
    for (int64_t i = 0; i < array.count(); ++i)
        values[i] = normal(random);
    return array;
}

MultiArray uniformMasks(int64_t rows, uint32_t seed)
{
    MultiArray masks({rows, segmentationFrames}, MultiArrayDataType::float32);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(0, 1);
    for (int64_t i = 0; i < masks.count(); ++i)
        masks.data<float>()[i] = uniform(random);
    return masks;
}

CompiledModel load(const fs::path& repository, const char* name) { return bench::loadTimed(repository, name, 22); }

// The first width of the embedding's ResNet in make_diarizer_models.py, the
// released model's.
constexpr int64_t frozenEmbeddingWidth = 32;

// The first width of the ResNet of an embedding checkpoint.
int64_t embeddingWidth(const fs::path& file) { return TorchCheckpoint::open(file).shapeOf("resnet.conv1.weight").at(0); }

// Why a goal that sets the checkpoints' embedding against the frozen one
// cannot be judged on these checkpoints; empty when it can.
std::string unlikeFrozenEmbedding(const fs::path& file)
{
    const int64_t width = embeddingWidth(file);
    if (width == frozenEmbeddingWidth)
        return {};
    return "the checkpoints' embedding has a first width of " + std::to_string(width) + ", the frozen model's "
        + std::to_string(frozenEmbeddingWidth) + " (give checkpoints of the released sizes)";
}

// A goal's verdict, or why there is none.
std::string verdict(bool met, const std::string& notJudged = {})
{
    if (!notJudged.empty())
        return "goal not judged: " + notJudged;
    return met ? "goal met" : "goal not met";
}

double largestRelativeDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    double worst = 0;
    for (size_t j = 0; j < a.size(); ++j)
        worst = std::max(worst, std::abs(double(a[j]) - b[j]) / std::max({std::abs(double(a[j])), std::abs(double(b[j])), 1e-6}));
    return worst;
}

// The largest difference against the largest value of the answer: near-zero
// values make the one above large for differences of float rounding.
double largestDifferenceToScale(const std::vector<float>& a, const std::vector<float>& b)
{
    double worst = 0, scale = 1e-30;
    for (size_t j = 0; j < a.size(); ++j) {
        worst = std::max(worst, std::abs(double(a[j]) - b[j]));
        scale = std::max(scale, std::abs(double(b[j])));
    }
    return worst / scale;
}

// Multiply-adds ×2 of the embedding trunk's convolutions on one window's
// features, from make_diarizer_models.py's layout: a 3×3 stem of 32, then
// four stages of basic blocks (two 3×3 convolutions, a strided 1×1 shortcut
// where the shape changes) over the bands × frames plane.
double embeddingConvolutionFlops()
{
    int64_t height = fbankBands, width = fbankFrames, channels = frozenEmbeddingWidth;
    const auto conv = [&](int64_t in, int64_t out, int64_t kernel, int64_t h, int64_t w) { return 2.0 * in * out * kernel * kernel * h * w; };
    double flops = conv(1, channels, 3, height, width);
    const struct {
        int64_t outputs, blocks, stride;
    } stages[] = {{32, 3, 1}, {64, 4, 2}, {128, 6, 2}, {256, 3, 2}};
    for (const auto& stage : stages)
        for (int64_t b = 0; b < stage.blocks; ++b) {
            const int64_t stride = b == 0 ? stage.stride : 1;
            const int64_t h = (height - 1) / stride + 1, w = (width - 1) / stride + 1;
            flops += conv(channels, stage.outputs, 3, h, w) + conv(stage.outputs, stage.outputs, 3, h, w);
            if (stride != 1 || channels != stage.outputs)
                flops += conv(channels, stage.outputs, 1, h, w);
            height = h, width = w, channels = stage.outputs;
        }
    return flops;
}

struct Times {
    double segmentationOne = 0, segmentationBatch = 0, fbankOne = 0, fbankBatch = 0, pldaBatch = 0;
    std::vector<double> together; // [n - 1]: a window's n masks in one embedding prediction
};

// The embedding's prediction time with each count of a window's masks at
// once, into times.together.
void measureEmbedding(const CompiledModel& embedding, const MultiArray& features, Times& times)
{
    const auto& weightsInput = *embedding.modelDescription().input("weights")->multiArrayConstraint;
    times.together.clear();
    for (int64_t n = 1; n <= maxBatch && weightsInput.allows({n, segmentationFrames}); ++n) {
        const auto masks = uniformMasks(n, uint32_t(n));
        const auto inputs = DictionaryFeatureProvider{{"fbank_features", features}, {"weights", masks}};
        const auto call = bench::timeCalls(5, [&] { embedding.prediction(inputs); });
        times.together.push_back(call.fastest);
        std::printf("  embedding, %2lld masks at once  %8.4f  (median %.4f; %.4f per mask", static_cast<long long>(n), call.fastest,
            call.median, call.fastest / n);
        if (n == 1)
            std::printf("; trunk convolutions %.1f GFLOP/s", embeddingConvolutionFlops() / times.together.back() / 1e9);
        // Each row against its own prediction.
        const auto rows = n == 1 ? std::vector<float>{} : embedding.prediction(inputs).multiArray("embedding")->toVector<float>();
        double worst = 0;
        for (int64_t r = 0; r < n && n > 1; ++r) {
            MultiArray one({1, segmentationFrames}, MultiArrayDataType::float32);
            std::copy_n(masks.data<float>() + r * segmentationFrames, segmentationFrames, one.data<float>());
            const auto alone = embedding.prediction(DictionaryFeatureProvider{{"fbank_features", features}, {"weights", one}})
                                   .multiArray("embedding")->toVector<float>();
            const std::vector<float> row(rows.begin() + r * int64_t(alone.size()), rows.begin() + (r + 1) * int64_t(alone.size()));
            worst = std::max(worst, largestRelativeDifference(row, alone));
        }
        if (n > 1)
            std::printf("; largest relative difference to one at a time %.1e", worst);
        std::printf(")\n");
    }
}

void measureModels(const char* label, const CompiledModel& segmentation, const CompiledModel& embedding, const MultiArray& oneWindow,
    const MultiArray& fullBatch, const MultiArray& features, Times& times)
{
    std::printf("%s, seconds per prediction (fastest of 5, which the machine's other work disturbs least):\n", label);
    times.segmentationOne = bench::timeCalls(5, [&] { segmentation.prediction(DictionaryFeatureProvider{{"audio", oneWindow}}); }).fastest;
    times.segmentationBatch = bench::timeCalls(5, [&] { segmentation.prediction(DictionaryFeatureProvider{{"audio", fullBatch}}); }).fastest;
    std::printf("  segmentation, 1 window      %8.4f  (%.4f per window)\n", times.segmentationOne, times.segmentationOne);
    std::printf("  segmentation, 32 windows    %8.4f  (%.4f per window)\n", times.segmentationBatch, times.segmentationBatch / maxBatch);
    measureEmbedding(embedding, features, times);
}

// Windows of 10 s every 2 s.
double windowsIn(double minutes) { return std::ceil((minutes * 60 - 10) / 2) + 1; }

// Every window's filterbank in batches of 32; `embeddingsPerWindow`
// embeddings per window, projected 32 at a time.
// Returns the 60-minute floor.
double printFloor(const Times& times, double embeddingsPerWindow)
{
    const double perWindowSegmentation = std::min(times.segmentationOne, times.segmentationBatch / maxBatch);
    const double perWindowFbank = std::min(times.fbankOne, times.fbankBatch / maxBatch);
    const auto& together = times.together;
    // A window's masks go in predictions of up to together.size() rows;
    // a fractional count mixes the two neighbouring whole ones.
    const auto windowEmbedding = [&](double masks) {
        const auto limit = static_cast<double>(together.size());
        const double full = std::floor(masks / limit);
        const double rest = masks - full * limit;
        const auto cost = [&](double n) {
            if (n <= 0)
                return 0.0;
            const auto lower = static_cast<size_t>(std::floor(n));
            const double share = n - std::floor(n);
            const double low = lower == 0 ? 0.0 : together[lower - 1];
            return share == 0 ? low : low + share * (together[lower] - low);
        };
        return full * together.back() + cost(rest);
    };
    std::printf("  floor with %.1f embeddings per window (predictions only), %zu masks per prediction at most:\n", embeddingsPerWindow,
        together.size());
    double hour = 0;
    for (double minutes : {10.0, 60.0}) {
        const double windows = windowsIn(minutes);
        const double floor = windows * (perWindowSegmentation + perWindowFbank + windowEmbedding(embeddingsPerWindow))
            + std::ceil(windows * embeddingsPerWindow / maxBatch) * times.pldaBatch;
        std::printf("    %2.0f min: %5.0f windows, %7.1f s, %.3f × real time\n", minutes, windows, floor, floor / (minutes * 60));
        hour = floor;
    }
    return hour;
}

// The filterbank and PLDA predictions of a model set.
void measureFrontAndBack(const CompiledModel& fbank, const CompiledModel& plda, const MultiArray& oneWindow, const MultiArray& fullBatch,
    const MultiArray& embeddings, Times& times)
{
    times.fbankOne = bench::timeCalls(5, [&] { fbank.prediction(DictionaryFeatureProvider{{"audio", oneWindow}}); }).fastest;
    // A model of one window at a time runs a batch as its windows.
    times.fbankBatch = fbank.modelDescription().input("audio")->multiArrayConstraint->allows(fullBatch.shape())
        ? bench::timeCalls(5, [&] { fbank.prediction(DictionaryFeatureProvider{{"audio", fullBatch}}); }).fastest
        : times.fbankOne * maxBatch;
    times.pldaBatch = bench::timeCalls(5, [&] { plda.prediction(DictionaryFeatureProvider{{"embeddings", embeddings}}); }).fastest;
    std::printf("Seconds per prediction (fastest of 5):\n");
    std::printf("  filterbank, 1 window        %8.4f\n", times.fbankOne);
    std::printf("  filterbank, 32 windows      %8.4f  (%.4f per window)\n", times.fbankBatch, times.fbankBatch / maxBatch);
    std::printf("  PLDA projection, 32 rows    %8.4f\n", times.pldaBatch);
}

// How far the frozen models' answers are from the loaded ones': every
// batch size the diarizer gives, and a last window that is mostly padding.
// Each worst of the element-wise relative difference and of the difference
// against the answer's largest value.
void compareAnswers(const CompiledModel& segmentation, const CompiledModel& frozenSegmentation, const CompiledModel& embedding,
    const CompiledModel& frozenEmbedding, const MultiArray& features)
{
    double worst[2][2] = {};
    const auto compare = [&](int model, const std::vector<float>& frozen, const std::vector<float>& loaded) {
        worst[model][0] = std::max(worst[model][0], largestRelativeDifference(frozen, loaded));
        worst[model][1] = std::max(worst[model][1], largestDifferenceToScale(frozen, loaded));
    };
    for (int64_t windows : {int64_t(1), int64_t(7), maxBatch}) {
        auto audio = noise({windows, 1, windowSamples}, 0.1f, uint32_t(20 + windows));
        std::fill(audio.data<float>() + (windows - 1) * windowSamples + 30000, audio.data<float>() + windows * windowSamples, 0.0f);
        const DictionaryFeatureProvider input{{"audio", audio}};
        compare(0, frozenSegmentation.prediction(input).multiArray("segments")->toVector<float>(),
            segmentation.prediction(input).multiArray("segments")->toVector<float>());
    }
    const auto& weightsInput = *embedding.modelDescription().input("weights")->multiArrayConstraint;
    for (int64_t n = 1; n <= maxBatch && weightsInput.allows({n, segmentationFrames}); ++n) {
        const DictionaryFeatureProvider input{{"fbank_features", features}, {"weights", uniformMasks(n, uint32_t(40 + n))}};
        compare(1, frozenEmbedding.prediction(input).multiArray("embedding")->toVector<float>(),
            embedding.prediction(input).multiArray("embedding")->toVector<float>());
    }
    std::printf("Frozen against loaded, largest difference element-wise relative / against the largest value: "
                "segmentation %.1e / %.1e, embedding %.1e / %.1e\n",
        worst[0][0], worst[0][1], worst[1][0], worst[1][1]);
}

// The segmentation and embedding models of one set of checkpoints, each
// computed by the project's own kernels and through libtorch's operators:
// times, the segmentation's share of the peak, and the 60-minute floor with
// each computation of both in place of the frozen models (and with the own
// segmentation beside libtorch's embedding). Without a frozen floor, the
// segmentation alone.
void compareComputations(const DiarizerCheckpoint::Files& files, const Times& frozen, double frozenFloor, double embeddingsPerWindow,
    double peak, const MultiArray& oneWindow, const MultiArray& fullBatch, const MultiArray& features)
{
    const fs::path& file = files.segmentation;
    const double flops = SegmentationCheckpoint::windowFlops(file);
    std::printf("Segmentation from %s, %.2f GFLOP per window (the products):\n", file.string().c_str(), flops / 1e9);
    const struct {
        const char* label;
        SegmentationCheckpoint::Computation computation;
    } ways[] = {{"libtorch's operators", SegmentationCheckpoint::Computation::libraryOperators},
        {"the project's own kernels", SegmentationCheckpoint::Computation::ownKernels}};
    // The machine's matrix-product peak: the best of the BLAS's sgemm and of
    // the project's own product kernel in each instruction set, since either
    // can be the faster on a given processor (a sgemm run can also land low
    // on a shared machine).
    std::vector<std::pair<VectorKernel, double>> kernelRates;
    for (const VectorKernel kernel : availableVectorKernels())
        if (kernel != VectorKernel::portable)
            kernelRates.emplace_back(kernel, bench::panelKernelPeak(kernel, modelThreadCount()));
    const double sgemmPeak = peak;
    for (const auto& [kernel, rate] : kernelRates)
        peak = std::max(peak, rate);
    Times times[2];
    double floors[2] = {};
    for (int k = 0; k < 2; ++k) {
        const auto model = SegmentationCheckpoint::load(file, ways[k].computation);
        times[k] = frozen;
        times[k].segmentationOne = bench::timeCalls(5, [&] { model.prediction(DictionaryFeatureProvider{{"audio", oneWindow}}); }).fastest;
        times[k].segmentationBatch = bench::timeCalls(5, [&] { model.prediction(DictionaryFeatureProvider{{"audio", fullBatch}}); }).fastest;
        const double perWindow = times[k].segmentationBatch / maxBatch;
        std::printf("  %-26s 1 window %7.1f ms, 32 windows %7.3f s (%.1f ms a window, %.1f GFLOP/s, %.1f%% of the peak)\n", ways[k].label,
            1e3 * times[k].segmentationOne, times[k].segmentationBatch, 1e3 * perWindow, flops / perWindow / 1e9,
            100 * flops / perWindow / 1e9 / peak);
    }
    // The own segmentation beside libtorch's embedding: the floor before the
    // embedding's own kernels.
    Times ownSegmentation = times[1];
    double mixedFloor = 0;
    if (frozenFloor > 0) {
        const EmbeddingCheckpoint::Computation embeddingWays[] = {EmbeddingCheckpoint::Computation::libraryOperators,
            EmbeddingCheckpoint::Computation::ownKernels};
        for (int k = 0; k < 2; ++k) {
            std::printf("Embedding from %s through %s, seconds per prediction (fastest of 5):\n", files.embedding.string().c_str(),
                ways[k].label);
            measureEmbedding(EmbeddingCheckpoint::load(files.embedding, embeddingWays[k]), features, times[k]);
        }
        ownSegmentation.together = times[0].together;
        for (int k = 0; k < 2; ++k) {
            std::printf("With both models through %s:\n", ways[k].label);
            floors[k] = printFloor(times[k], embeddingsPerWindow);
        }
        std::printf("With the segmentation on the own kernels, the embedding through libtorch's operators:\n");
        mixedFloor = printFloor(ownSegmentation, embeddingsPerWindow);
    }
    const double share = flops / (times[1].segmentationBatch / maxBatch) / 1e9 / peak;
    const double ratio = frozenFloor > 0 ? floors[1] / frozenFloor : 0;
    std::printf("Goals (threads: model runtime %d, BLAS %d):\n", modelThreadCount(), blas::threadCount());
    std::printf("  own kernels, 32 windows: %.1f%% of the matrix-product peak %.1f GFLOP/s at %d threads (goal at least 40%%: %s)\n", 100 * share,
        peak, modelThreadCount(), verdict(share >= 0.40).c_str());
    // What each instruction set gives at best on these threads: an AVX2-only
    // machine's peak is the AVX2 line's.
    std::printf("    the BLAS's sgemm at best %.1f GFLOP/s: %.1f%% of it\n", sgemmPeak,
        100 * flops / (times[1].segmentationBatch / maxBatch) / 1e9 / sgemmPeak);
    for (const auto& [kernel, rate] : kernelRates)
        std::printf("    the own %s panel kernel at best %.1f GFLOP/s: %.1f%% of it%s\n", kernelName(kernel).c_str(), rate,
            100 * flops / (times[1].segmentationBatch / maxBatch) / 1e9 / rate,
            kernel == fastestVectorKernel() ? " (the kernel the segmentation runs)" : "");
    std::printf("  own kernels, one window alone: %.1f ms (goal at most 25 ms: %s)\n", 1e3 * times[1].segmentationOne,
        verdict(times[1].segmentationOne <= 0.025).c_str());
    if (frozenFloor > 0) {
        std::printf("  60-minute floor: before (frozen models) %.1f s, after (own kernels, an embedding of first width %lld) %.1f s: "
                    "%.2f × (goal at most 0.6 ×: %s); through libtorch's operators %.1f s (%.2f ×)\n",
            frozenFloor, static_cast<long long>(embeddingWidth(files.embedding)), floors[1], ratio,
            verdict(ratio <= 0.6, unlikeFrozenEmbedding(files.embedding)).c_str(), floors[0], floors[0] / frozenFloor);
        std::printf("    own segmentation, libtorch's embedding %.1f s (%.2f ×); the embedding of one mask alone: own kernels %.1f ms, "
                    "libtorch's operators %.1f ms (%.2f ×)\n",
            mixedFloor, mixedFloor / frozenFloor, 1e3 * times[1].together.front(), 1e3 * times[0].together.front(),
            times[1].together.front() / times[0].together.front());
    }
    if (frozenFloor > 0) {
        // The floor's least with the embedding as it is: the segmentation
        // taking no time at all. Above 0.6 × the goal is out of reach here
        // unless the embedding itself gets faster.
        const double segmentation = windowsIn(60) * std::min(times[1].segmentationOne, times[1].segmentationBatch / maxBatch);
        std::printf("    with the segmentation taking no time at all: %.1f s (%.2f ×); the segmentation's own share of the floor %.1f s\n",
            floors[1] - segmentation, (floors[1] - segmentation) / frozenFloor, segmentation);
    }
}

// Each call's seconds while `seconds` of calls last (at least two calls).
std::vector<double> callsFor(double seconds, const std::function<void()>& call)
{
    std::vector<double> times;
    const auto started = Clock::now();
    while (times.size() < 2 || bench::secondsSince(started) < seconds) {
        const auto at = Clock::now();
        call();
        times.push_back(bench::secondsSince(at));
    }
    return times;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The two stages the offline diarizer runs at once, segmentation (batches of
// 32) and the embedding stage (a window's filterbank and its masks), each on
// its share of the model threads as the diarizer splits them, first each
// alone (the other joined, idle), then side by side: each stage's median
// prediction time and how far the other slows it. The three runs take turns
// over several rounds, so that other work on the machine weighs on each of
// them alike. The goal (neither slowed by more than 1.2 ×) is judged only
// when `notJudged` gives no reason against it.
void sideBySide(const CompiledModel& segmentation, const CompiledModel& fbank, const CompiledModel& embedding, const MultiArray& fullBatch,
    const MultiArray& oneWindow, const std::string& notJudged)
{
    const MultiArray features = *fbank.prediction(DictionaryFeatureProvider{{"audio", oneWindow}}).multiArray("fbank_features");
    const MultiArray masks = uniformMasks(2, 7);
    constexpr int rounds = 4;
    constexpr double seconds = 1.5;
    const std::function<void()> stages[2] = {
        [&] { segmentation.prediction(DictionaryFeatureProvider{{"audio", fullBatch}}); },
        [&] {
            fbank.prediction(DictionaryFeatureProvider{{"audio", oneWindow}});
            embedding.prediction(DictionaryFeatureProvider{{"fbank_features", features}, {"weights", masks}});
        }};
    std::vector<double> alone[2], together[2];
    int shares[2] = {};
    const auto run = [&](bool both, int only, std::vector<double> out[2]) {
        ModelThreadBudget budget(modelThreadCount());
        const int ids[2] = {budget.join(), budget.join()};
        for (int k = 0; k < 2; ++k)
            shares[k] = budget.threadsOf(ids[k]);
        std::vector<std::thread> threads;
        for (int k = 0; k < 2; ++k)
            if (both || k == only)
                threads.emplace_back([&, k] {
                    const ModelThreadBudget::Scope share(budget, ids[k]);
                    stages[k]();
                    const auto times = callsFor(seconds, stages[k]);
                    out[k].insert(out[k].end(), times.begin(), times.end());
                });
        for (auto& thread : threads)
            thread.join();
    };
    for (int round = 0; round < rounds; ++round) {
        run(false, 0, alone);
        run(false, 1, alone);
        run(true, -1, together);
    }
    const char* names[2] = {"segmentation, 32 windows", "embedding stage, a window"};
    std::printf("Side by side as the offline diarizer runs them (%d model threads shared out, BLAS %d), median seconds per prediction "
                "over %d rounds:\n",
        modelThreadCount(), blas::threadCount(), rounds);
    for (int k = 0; k < 2; ++k) {
        const double ratio = median(together[k]) / median(alone[k]);
        std::printf("  %-26s on %d threads: alone %.4f, side by side %.4f: %.2f × (goal at most 1.2 ×: %s)\n", names[k], shares[k],
            median(alone[k]), median(together[k]), ratio, verdict(ratio <= 1.2, notJudged).c_str());
    }
}

// The stages side by side on the models the program computes from the
// public checkpoints in `given`, its goal judged when their embedding has
// the released size; without them, the test checkpoints' segmentation
// beside the frozen embedding (the test checkpoints' embedding is far
// smaller than the released one), a pair the diarizer never runs, so the
// figures stand without a verdict.
void stagesSideBySide(const std::optional<fs::path>& given, const fs::path& testCheckpoints, const CompiledModel& fbank,
    const CompiledModel& frozenEmbedding, const MultiArray& fullBatch, const MultiArray& oneWindow)
{
    if (given) {
        const auto files = DiarizerCheckpoint::Files::inRepository(*given);
        const auto models = DiarizerCheckpoint::load(files);
        std::printf("Stages from the public checkpoints at %s:\n", given->string().c_str());
        sideBySide(models.segmentation, models.fbank, models.embedding, fullBatch, oneWindow, unlikeFrozenEmbedding(files.embedding));
        return;
    }
    std::printf("Stages: the test checkpoints' segmentation on the own kernels beside the frozen embedding:\n");
    sideBySide(SegmentationCheckpoint::load(DiarizerCheckpoint::Files::inRepository(testCheckpoints).segmentation), fbank,
        frozenEmbedding, fullBatch, oneWindow,
        "the diarizer runs both stages computed from the checkpoints, not the frozen embedding (give the public checkpoints)");
}

} // namespace

int main(int argc, char** argv)
{
    // Idle model threads sleep at once, as in the program.
    restartWithModelWaitPolicy(argv);
    std::vector<std::string> arguments;
    bool segmentationOnly = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--segmentation")
            segmentationOnly = true;
        else
            arguments.emplace_back(argv[i]);
    if (arguments.empty()) {
        std::fprintf(stderr, "usage: %s <models directory> [embeddings per window] [public checkpoints folder] [--segmentation]\n", argv[0]);
        return 2;
    }
    const fs::path repository = fs::path(arguments[0]) / "speaker-diarization";
    const double embeddingsPerWindow = arguments.size() > 1 ? std::atof(arguments[1].c_str()) : 2.0;
    const fs::path checkpoints = arguments.size() > 2 ? fs::path(arguments[2]) : fs::path(DIARIZER_TEST_CHECKPOINTS);
    const auto given = arguments.size() > 2 ? std::optional<fs::path>(arguments[2]) : std::nullopt;
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // loading and each timing take a while
    std::printf("BLAS: %s\n", blas::libraryDescription().c_str());

    try {
        std::printf("Loading through the model runtime:\n");
        const CompiledModel segmentation = load(repository, "Segmentation.mlmodelc");
        const CompiledModel fbank = load(repository, "FBank.mlmodelc");
        const CompiledModel embedding = load(repository, "Embedding.mlmodelc");
        const CompiledModel plda = load(repository, "PldaRho.mlmodelc");
        const auto frozenAt = Clock::now();
        const CompiledModel frozenSegmentation = segmentation.optimizedForInference();
        const CompiledModel frozenEmbedding = embedding.optimizedForInference();
        std::printf("  segmentation and embedding frozen for inference in %.2f s\n", bench::secondsSince(frozenAt));
        std::printf("threads: model runtime %d, BLAS %d, OMP_WAIT_POLICY=%s; load average %s\n", modelThreadCount(), blas::threadCount(),
            modelWaitPolicyInEffect(), bench::loadAverage().c_str());

        const MultiArray oneWindow = noise({1, 1, windowSamples}, 0.1f, 1);
        const MultiArray fullBatch = noise({maxBatch, 1, windowSamples}, 0.1f, 2);
        const MultiArray features = *fbank.prediction(DictionaryFeatureProvider{{"audio", oneWindow}}).multiArray("fbank_features");
        const MultiArray embeddings = noise({maxBatch, 256}, 1.0f, 3);

        if (segmentationOnly) {
            const double peak = bench::matrixPeak(modelThreadCount());
            compareComputations(DiarizerCheckpoint::Files::inRepository(checkpoints), {}, 0, embeddingsPerWindow, peak, oneWindow, fullBatch,
                features);
            stagesSideBySide(given, checkpoints, fbank, frozenEmbedding, fullBatch, oneWindow);
            return 0;
        }
        Times loaded;
        measureFrontAndBack(fbank, plda, oneWindow, fullBatch, embeddings, loaded);
        Times frozen = loaded;
        measureModels("As loaded", segmentation, embedding, oneWindow, fullBatch, features, loaded);
        printFloor(loaded, embeddingsPerWindow);
        measureModels("Frozen for inference", frozenSegmentation, frozenEmbedding, oneWindow, fullBatch, features, frozen);
        const double frozenFloor = printFloor(frozen, embeddingsPerWindow);
        const double peak = bench::matrixPeak(modelThreadCount());
        compareComputations(DiarizerCheckpoint::Files::inRepository(checkpoints), frozen, frozenFloor, embeddingsPerWindow, peak, oneWindow,
            fullBatch, features);
        stagesSideBySide(given, checkpoints, fbank, frozenEmbedding, fullBatch, oneWindow);
        if (arguments.size() > 2) {
            std::printf("Computing from the public checkpoints at %s:\n", arguments[2].c_str());
            const auto loadedAt = Clock::now();
            const auto checkpoint = DiarizerCheckpoint::load(DiarizerCheckpoint::Files::inRepository(arguments[2]));
            std::printf("  read and set up in %.2f s\n", bench::secondsSince(loadedAt));
            Times computed;
            measureFrontAndBack(checkpoint.fbank, checkpoint.pldaRho, oneWindow, fullBatch, embeddings, computed);
            const MultiArray checkpointFeatures
                = *checkpoint.fbank.prediction(DictionaryFeatureProvider{{"audio", oneWindow}}).multiArray("fbank_features");
            measureModels("Computed from the checkpoints", checkpoint.segmentation, checkpoint.embedding, oneWindow, fullBatch,
                checkpointFeatures, computed);
            const double computedFloor = printFloor(computed, embeddingsPerWindow);
            // What the program runs: both on the own kernels.
            std::printf("  60-minute floor against the frozen models': %.2f × (goal at most 0.6 ×: %s)\n", computedFloor / frozenFloor,
                verdict(computedFloor <= 0.6 * frozenFloor,
                    unlikeFrozenEmbedding(DiarizerCheckpoint::Files::inRepository(arguments[2]).embedding))
                    .c_str());
        }
        compareAnswers(segmentation, frozenSegmentation, embedding, frozenEmbedding, features);
        std::printf("Matrix-product peak through the BLAS: %.1f GFLOP/s (%d threads); the embedding's trunk, %.1f GFLOP per window, "
                    "as loaded %.0f%% of it, frozen %.0f%%\n",
            peak, modelThreadCount(), embeddingConvolutionFlops() / 1e9, 100 * embeddingConvolutionFlops() / loaded.together.front() / 1e9 / peak,
            100 * embeddingConvolutionFlops() / frozen.together.front() / 1e9 / peak);
        // What no implementation of these models can beat on this machine:
        // every window's trunk at the full matrix-product peak.
        const double windows = windowsIn(60);
        const double trunkAtPeak = windows * embeddingConvolutionFlops() / 1e9 / peak;
        std::printf("At that peak, the trunk alone of 60 minutes (%.0f windows) takes at least %.1f s, %.3f × real time\n", windows,
            trunkAtPeak, trunkAtPeak / 3600);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
