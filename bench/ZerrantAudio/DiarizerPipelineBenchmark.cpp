// Both diarizers end to end on real-size models (random weights, made by
// bench/ZerrantAudio/make_diarizer_models.py): the same generated recording
// of three voices taking turns with silences between goes through the chunked
// diarizer (DiarizerManager) and the offline one (OfflineDiarizerManager).
// For each length and diarizer: the real-time factor (processing seconds per
// audio second) and its ratio to a bare loop making the same predictions in
// the same run, the share of the run's wall time during which no model
// prediction was running (target: under 5%), the stage timings, and the peak
// resident memory (reset before each run) with the anonymous memory after it.
//
//     zerrant_diarizer_pipeline_benchmark <models directory> [--threads N] [minutes ...]   (default 10 60)
//     zerrant_diarizer_pipeline_benchmark --tiny [--threads N] [minutes ...]
//
// --tiny runs the tests' tiny models instead: what the pipelines themselves
// cost, with the models' own cost out of the way.
//
// Threads: N (default: the CPUs this process may use) for both the model
// runtime and BLAS; OMP_WAIT_POLICY=PASSIVE unless set.

#include "ZerrantAudio/Diarizer/Chunked/DiarizerManager.h"
#include "ZerrantAudio/Diarizer/Chunked/DiarizerModels.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerManager.h"
#include "ZerrantAudio/ML/ANEMemoryOptimizer.h"
#include "ZerrantAudio/Testing/ChunkedDiarizerTinyModels.h"
#include "ZerrantAudio/Testing/OfflineDiarizerTinyModels.h"

#include "Platform/Concurrency/AvailableProcessors.h"
#include "Platform/DSP/Blas.h"
#include "Platform/Log/Logging.h"
#include "Platform/ML/Diarizer/DiarizerWindow.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/PredictionObserver.h"
#include "bench/Support/ModelThreads.h"
#include "bench/Support/PredictionSpans.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

using namespace zerrant;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

constexpr int64_t kWindow = platform::DiarizerWindow::kSamples;
constexpr int64_t kFrames = platform::DiarizerWindow::kFrames;

// Voices of 300 Hz, 1 kHz and 3 kHz harmonics taking turns for 20 s with 5 s
// of silence between.
std::vector<float> threeVoices(double minutes)
{
    const size_t count = static_cast<size_t>(minutes * 60 * 16000);
    std::vector<float> samples(count, 0.0F);
    const double voices[] = {300.0, 1000.0, 3000.0};
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / 16000;
        const auto turn = static_cast<int64_t>(t / 25);
        if (t - static_cast<double>(turn) * 25 >= 20)
            continue;
        const double f = voices[turn % 3];
        samples[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * f * t) + 0.1 * std::sin(2 * M_PI * 2.5 * f * t));
    }
    return samples;
}

// kB values of /proc/self/status.
long statusKilobytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(key + ":"))
            return std::atol(line.c_str() + key.size() + 1);
    return -1;
}

void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// 160000 samples from `start` (zero-padded) at the start of a new array.
MultiArray window(const std::vector<float>& audio, int64_t start, std::vector<int64_t> shape = {1, 1, kWindow})
{
    MultiArray array(std::move(shape), MultiArrayDataType::float32);
    const auto from = std::min<size_t>(audio.size(), static_cast<size_t>(start));
    const auto n = std::min<size_t>(audio.size() - from, kWindow);
    std::copy_n(audio.begin() + static_cast<std::ptrdiff_t>(from), n, array.data<float>());
    return array;
}

double timed(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Run {
    double seconds = 0;
    long peakKilobytes = 0;
    long beforeKilobytes = 0;
    long anonymousKilobytes = 0; // after the run
    bench::PredictionSpans::Totals predictions;
};

// Runs the work with a fresh peak and the predictions it made.
Run measured(const std::function<void()>& work)
{
    bench::PredictionSpans::shared().take();
    resetPeakResident();
    Run run;
    run.beforeKilobytes = statusKilobytes("VmRSS");
    run.seconds = timed(work);
    run.peakKilobytes = statusKilobytes("VmHWM");
    run.anonymousKilobytes = statusKilobytes("RssAnon");
    run.predictions = bench::PredictionSpans::shared().takeTotals();
    return run;
}

void report(const char* name, double minutes, const Run& run, double bareSeconds, const PipelineTimings& t,
    const std::string& counts)
{
    const double audioSeconds = minutes * 60;
    std::printf("  %s: real-time factor %.4f (%.1f s for %.0f s of audio); bare loop %.1f s, ratio %.2f\n", name,
        run.seconds / audioSeconds, run.seconds, audioSeconds, bareSeconds, run.seconds / bareSeconds);
    std::printf("    predictions (%s, %zu calls): %.1f s summed, covering %.1f s; share outside predictions %.1f%%\n",
        counts.c_str(), run.predictions.count, run.predictions.summed, run.predictions.covered,
        100 * (1 - run.predictions.covered / run.seconds));
    std::printf("    timings (s): compilation %.2f, loading %.2f, segmentation %.2f, embedding %.2f, clustering %.2f, "
                "post %.4f, inference %.2f, total %.2f; slowest %s\n",
        t.modelCompilationSeconds, t.audioLoadingSeconds, t.segmentationSeconds, t.embeddingExtractionSeconds,
        t.speakerClusteringSeconds, t.postProcessingSeconds, t.totalInferenceSeconds, t.totalProcessingSeconds,
        t.slowestStage().c_str());
    std::printf("    resident: %.1f MB before, peak %.1f MB (+%.1f MB), anonymous %.1f MB after\n",
        run.beforeKilobytes / 1024.0, run.peakKilobytes / 1024.0, (run.peakKilobytes - run.beforeKilobytes) / 1024.0,
        run.anonymousKilobytes / 1024.0);
}

// Predictions made on the offline diarizer's embedding thread: its FBank,
// Embedding and PLDA runs (warm-ups included), told from the others by the
// thread's name.
std::atomic<int64_t> embeddingThreadPredictions{0};

void recordPrediction(Clock::time_point start, Clock::time_point end)
{
    bench::PredictionSpans::record(start, end);
    char name[16] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) == 0 && std::string(name) == "OfflineEmbeddin") // cut to 15 characters
        ++embeddingThreadPredictions;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <models directory>|--tiny [--threads N] [minutes ...]\n", argv[0]);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    setenv("OMP_WAIT_POLICY", "PASSIVE", 0);
    int threads = platform::availableProcessors();
    std::vector<double> lengths;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--threads" && i + 1 < argc)
            threads = std::max(1, std::atoi(argv[++i]));
        else
            lengths.push_back(std::atof(argv[i]));
    }
    if (lengths.empty())
        lengths = {10, 60};

    // The offline diarizer's embedding and batch counts come from its log.
    std::mutex mutex;
    int64_t embeddingCount = 0;
    int64_t fbankBatches = 0;
    int64_t pldaBatches = 0;
    platform::setPredictionObserver(&recordPrediction);
    platform::ScopedLogSink sink([&](const platform::LogRecord& record) {
        std::lock_guard lock(mutex);
        const std::string produced = "Embedding extraction produced ";
        if (record.message.starts_with(produced))
            embeddingCount = std::atoll(record.message.c_str() + produced.size());
        const auto batches = record.message.find("batches(fbank=");
        if (record.message.starts_with("Embedding timings: ") && batches != std::string::npos) {
            fbankBatches = std::atoll(record.message.c_str() + batches + 14);
            const auto plda = record.message.find("plda=", batches);
            pldaBatches = plda == std::string::npos ? 0 : std::atoll(record.message.c_str() + plda + 5);
        }
    });

    try {
        bench::useThreads(threads);
        fs::path folder = argv[1];
        if (folder == "--tiny") {
            folder = fs::temp_directory_path() / "diarizer-benchmark-tiny-models";
            testsupport::OfflineDiarizerTinyModels::writeRepository(folder / "speaker-diarization");
            testsupport::ChunkedDiarizerTinyModels::writeRepository(folder / "speaker-diarization");
        }
        const auto offlineModels = OfflineDiarizerModels::load(folder);
        const auto repository = folder / "speaker-diarization";
        const auto chunkedModels = DiarizerModels::load(
            repository / "pyannote_segmentation.mlmodelc", repository / "wespeaker_v2.mlmodelc");
        std::printf("BLAS: %s\n", platform::blas::libraryDescription().c_str());

        // The runtime optimises a model over its first runs: both diarizers
        // and the bare loops' inputs meet warm models.
        {
            const auto warm = threeVoices(1.0);
            for (int pass = 0; pass < 2; ++pass) {
                DiarizerManager chunked;
                chunked.initialize(chunkedModels);
                chunked.performCompleteDiarization(warm);
                OfflineDiarizerManager offline;
                offline.initialize(offlineModels);
                offline.process(warm);
            }
            bench::PredictionSpans::shared().take();
        }

        for (const double minutes : lengths) {
            const auto audio = threeVoices(minutes);
            const auto windows = static_cast<int64_t>((audio.size() + kWindow - 1) / kWindow);
            std::printf("\n%.0f min\n", minutes);

            // The chunked diarizer: one segmentation per 10-s chunk, one
            // embedding per active local speaker.
            DiarizerConfig config;
            config.debugMode = true;
            DiarizerManager chunked(config);
            chunked.initialize(chunkedModels);
            DiarizationResult result;
            const auto chunkedRun = measured([&] { result = chunked.performCompleteDiarization(audio); });
            const auto embeddings = static_cast<int64_t>(chunkedRun.predictions.count) - windows;
            // The same predictions on arrays laid out as the pipeline's
            // (aligned rows: the mask's 589 frames padded to 592) and on
            // dense ones, so a cost of the layout shows apart from the pipeline's.
            const auto chunkedBareLoop = [&](bool aligned) {
                const auto make = [&](std::vector<int64_t> shape) {
                    return aligned ? ANEMemoryOptimizer().createAlignedArray(shape, MultiArrayDataType::float32)
                                   : MultiArray(shape, MultiArrayDataType::float32);
                };
                return timed([&] {
                    const auto audioInput = make({1, 1, kWindow});
                    for (int64_t i = 0; i < windows; ++i) {
                        ANEMemoryOptimizer::copy(window(audio, i * kWindow).toVector<float>(), audioInput, 0, true);
                        chunkedModels.segmentationModel.prediction(platform::DictionaryFeatureProvider{{"audio", audioInput}});
                    }
                    const auto waveform = make({3, kWindow});
                    const auto mask = make({3, kFrames});
                    std::fill_n(mask.data<float>(), kFrames, 1.0F);
                    for (int64_t i = 0; i < embeddings; ++i) {
                        ANEMemoryOptimizer::copy(window(audio, (i % windows) * kWindow).toVector<float>(), waveform, 0, false);
                        chunkedModels.embeddingModel.prediction(
                            platform::DictionaryFeatureProvider{{"waveform", waveform}, {"mask", mask}});
                    }
                });
            };
            const double chunkedBare = chunkedBareLoop(true);
            const double chunkedDense = chunkedBareLoop(false);
            bench::PredictionSpans::shared().take();
            std::printf("  chunked: %zu segments, %zu speakers\n", result.segments.size(),
                result.speakerDatabase ? result.speakerDatabase->size() : size_t{0});
            report("chunked", minutes, chunkedRun, chunkedBare, *result.timings,
                std::to_string(windows) + " chunks, " + std::to_string(embeddings) + " embeddings");
            std::printf("    bare loop on dense arrays %.1f s\n", chunkedDense);

            // The offline diarizer: overlapping windows, FBank per window,
            // Embedding per window and speaker (or per window), PLDA in batches.
            OfflineDiarizerManager offline;
            offline.initialize(offlineModels);
            std::atomic<int64_t> offlineWindows{0};
            embeddingThreadPredictions = 0;
            const auto offlineRun = measured([&] {
                result = offline.process(audio, [&](int64_t done, int64_t) { offlineWindows = done; });
            });
            int64_t offlineEmbeddings = 0;
            int64_t fbankCalls = 0;
            int64_t pldaCalls = 0;
            {
                std::lock_guard lock(mutex);
                offlineEmbeddings = embeddingCount;
                fbankCalls = std::max<int64_t>(fbankBatches, 1);
                pldaCalls = std::max<int64_t>(pldaBatches, 1);
            }
            const int64_t stepSamples = OfflineDiarizerConfig{}.stepSize();
            const auto fbankBatch = std::max<int64_t>((offlineWindows + fbankCalls - 1) / fbankCalls, 1);
            const auto pldaBatch = std::clamp<int64_t>((offlineEmbeddings + pldaCalls - 1) / pldaCalls, 1, 32);
            // A window's masks share one Embedding prediction when the model
            // takes several rows: the run's own count of them (its thread's
            // predictions less FBank's, PLDA's and the three warm-ups), the
            // embeddings spread evenly over them.
            const int64_t embeddingCalls = std::clamp<int64_t>(
                embeddingThreadPredictions - offlineWindows - pldaCalls - 3, std::min<int64_t>(offlineEmbeddings, 1), offlineEmbeddings);
            std::vector<MultiArray> weightRows;
            for (int64_t n = 1; n <= (offlineEmbeddings + embeddingCalls - 1) / std::max<int64_t>(embeddingCalls, 1); ++n) {
                weightRows.emplace_back(std::vector<int64_t>{n, kFrames}, MultiArrayDataType::float32);
                weightRows.back().fill(1);
            }
            const double offlineBare = timed([&] {
                for (int64_t i = 0; i < offlineWindows; ++i)
                    offlineModels.segmentationModel.prediction(
                        platform::DictionaryFeatureProvider{{"audio", window(audio, i * stepSamples)}});
                MultiArray features;
                for (int64_t b = 0; b < fbankCalls; ++b) {
                    std::vector<platform::DictionaryFeatureProvider> batch;
                    for (int64_t i = 0; i < fbankBatch; ++i)
                        batch.push_back(platform::DictionaryFeatureProvider{{"audio", window(audio, (b * fbankBatch + i) * stepSamples)}});
                    const auto outputs = offlineModels.fbankModel.predictions(platform::ArrayBatchProvider(std::move(batch)));
                    features = *outputs.features(0).multiArray("fbank_features");
                }
                for (int64_t i = 0; i < embeddingCalls; ++i) {
                    const auto rows = offlineEmbeddings * (i + 1) / embeddingCalls - offlineEmbeddings * i / embeddingCalls;
                    offlineModels.embeddingModel.prediction(platform::DictionaryFeatureProvider{
                        {"fbank_features", features}, {"weights", weightRows[static_cast<size_t>(rows - 1)]}});
                }
                MultiArray rows({pldaBatch, 256}, MultiArrayDataType::float32);
                for (int64_t i = 0; i < pldaCalls; ++i)
                    offlineModels.pldaRhoModel.prediction(platform::DictionaryFeatureProvider{{"embeddings", rows}});
            });
            bench::PredictionSpans::shared().take();
            std::printf("  offline: %zu segments, %zu speakers\n", result.segments.size(),
                result.speakerDatabase ? result.speakerDatabase->size() : size_t{0});
            report("offline", minutes, offlineRun, offlineBare, *result.timings,
                std::to_string(offlineWindows.load()) + " windows, " + std::to_string(fbankCalls) + " FBank batches of up to "
                    + std::to_string(fbankBatch) + ", " + std::to_string(offlineEmbeddings) + " embeddings in "
                    + std::to_string(embeddingCalls) + " predictions, "
                    + std::to_string(pldaCalls) + " PLDA batches of up to " + std::to_string(pldaBatch));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
