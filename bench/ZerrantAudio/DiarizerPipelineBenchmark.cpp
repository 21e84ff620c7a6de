// The offline diarizer end to end on real-size models (random weights, made
// by bench/ZerrantAudio/make_diarizer_models.py): generated recordings of
// alternating voices and silences are diarized from WAV files; for each
// length the real-time factor, the peak and anonymous resident memory (peak
// reset before each run), the stage timings, and the share of the run's wall
// time during which no model prediction was running (target: under 10%).
//
//     zerrant_diarizer_pipeline_benchmark <models directory> [minutes ...]   (default 10 60)
//     zerrant_diarizer_pipeline_benchmark --tiny [minutes ...]
//
// --tiny runs the tests' tiny models instead: what the pipeline itself holds
// for a longer recording, with the models' own cost out of the way (target:
// an hour under 120 MB of peak resident memory above ten minutes).
//
// Thread counts: OMP_NUM_THREADS for the model runtime (set to the CPUs this
// process may use when absent) and OPENBLAS_NUM_THREADS for BLAS.

#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerManager.h"
#include "ZerrantAudio/Testing/OfflineDiarizerTinyModels.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/DSP/Blas.h"
#include "Platform/Log/Logging.h"
#include "Platform/ML/PredictionObserver.h"
#include "bench/Support/PredictionSpans.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using namespace zerrant;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Voices of 300 Hz and 3 kHz harmonics taking turns for 20 s with 5 s of silence between.
std::vector<float> alternatingVoices(double minutes)
{
    const size_t count = static_cast<size_t>(minutes * 60 * 16000);
    std::vector<float> samples(count, 0.0F);
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / 16000;
        const auto turn = static_cast<int64_t>(t / 25);
        if (t - static_cast<double>(turn) * 25 >= 20)
            continue;
        const double f = turn % 2 == 0 ? 300.0 : 3000.0;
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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <models directory> [minutes ...]\n", argv[0]);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!std::getenv("OMP_NUM_THREADS")) {
        cpu_set_t set;
        sched_getaffinity(0, sizeof(set), &set);
        setenv("OMP_NUM_THREADS", std::to_string(CPU_COUNT(&set)).c_str(), 1);
    }
    std::vector<double> lengths;
    for (int i = 2; i < argc; ++i)
        lengths.push_back(std::atof(argv[i]));
    if (lengths.empty())
        lengths = {10, 60};

    // The runtime's thread count and the embedding count come from the log.
    std::mutex mutex;
    std::string threadsLine;
    int64_t embeddingCount = 0;
    platform::setPredictionObserver(&bench::PredictionSpans::record);
    platform::ScopedLogSink sink([&](const platform::LogRecord& record) {
        std::lock_guard lock(mutex);
        if (record.message.starts_with("Models run on the CPU with "))
            threadsLine = record.message;
        const std::string produced = "Embedding extraction produced ";
        if (record.message.starts_with(produced))
            embeddingCount = std::atoll(record.message.c_str() + produced.size());
    });

    try {
        fs::path folder = argv[1];
        if (folder == "--tiny") {
            folder = fs::temp_directory_path() / "diarizer-benchmark-tiny-models";
            testsupport::OfflineDiarizerTinyModels::writeRepository(folder / "speaker-diarization");
        }
        const auto models = OfflineDiarizerModels::load(folder);
        std::printf("BLAS: %s\n", platform::blas::libraryDescription().c_str());
        OfflineDiarizerManager manager;
        manager.initialize(models);
        for (const double minutes : lengths) {
            const fs::path file = fs::temp_directory_path() / ("diarizer-benchmark-" + std::to_string(static_cast<int>(minutes)) + ".wav");
            platform::writeAudioFile(file, platform::AudioBuffer::mono(16000, alternatingVoices(minutes)), {"pcm_s16le", 0, "wav"});
            bench::PredictionSpans::shared().take();
            resetPeakResident();
            const long before = statusKilobytes("VmRSS");
            std::atomic<int64_t> windows{0};
            const auto start = Clock::now();
            const auto result = manager.process(file, [&](int64_t done, int64_t) { windows = done; });
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            const long peak = statusKilobytes("VmHWM");
            const long anonymous = statusKilobytes("RssAnon");
            fs::remove(file);

            std::printf("\n%.0f min: %zu segments, %zu speakers\n", minutes, result.segments.size(),
                result.speakerDatabase ? result.speakerDatabase->size() : size_t{0});
            {
                std::lock_guard lock(mutex);
                std::printf("  %s\n", threadsLine.c_str());
            }
            std::printf("  real-time factor %.1f (%.1f s for %.0f s of audio)\n", minutes * 60 / seconds, seconds, minutes * 60);
            std::printf("  resident: %.1f MB before, peak %.1f MB (+%.1f MB), anonymous %.1f MB after\n", before / 1024.0,
                peak / 1024.0, (peak - before) / 1024.0, anonymous / 1024.0);
            const auto& t = *result.timings;
            std::printf("  timings (s): loading %.2f, segmentation %.2f, embedding %.2f, clustering %.2f, post %.2f, inference %.2f, total %.2f\n",
                t.audioLoadingSeconds, t.segmentationSeconds, t.embeddingExtractionSeconds, t.speakerClusteringSeconds,
                t.postProcessingSeconds, t.totalInferenceSeconds, t.totalProcessingSeconds);
            const int64_t embeddings = [&] {
                std::lock_guard lock(mutex);
                return embeddingCount;
            }();
            const auto predictions = bench::PredictionSpans::shared().takeTotals();
            std::printf("  predictions (%lld windows, %lld embeddings, %zu calls): %.1f s summed, covering %.1f s of the run; "
                        "share outside predictions %.1f%%\n",
                static_cast<long long>(windows.load()), static_cast<long long>(embeddings), predictions.count, predictions.summed,
                predictions.covered, 100 * (1 - predictions.covered / seconds));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
