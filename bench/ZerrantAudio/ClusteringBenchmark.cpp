// The offline diarizer's agglomerative clustering on generated embeddings:
// unit vectors of 256 dimensions around three speakers who take turns, as
// many as a 60-minute meeting gives (2457) and as a two-hour one gives.
// Prints the seconds of the centroid linkage alone and of the whole
// clustering, the model threads they ran on, and a checksum of the linkage's
// bits (the same checksum means the same merges, distances and sizes).
// Runs with OMP_WAIT_POLICY=PASSIVE, as the program does.
//
// The linkage alone runs on the processor's fastest distance kernel unless
// --kernel names another (portable, AVX2, AVX-512); the line names the code
// that ran (an AVX-512 processor runs the AVX2 distances).
//
//   OMP_NUM_THREADS=8 taskset -c 7-14 build/bench/ZerrantAudio/zerrant_clustering_benchmark [--threads N] [--rounds N] [--points N] [--kernel NAME]

#include "ZerrantAudio/Diarizer/Offline/AHCClustering.h"
#include "ZerrantAudio/Diarizer/Offline/CentroidLinkage.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerConfig.h"

#include "bench/Support/CommandLine.h"
#include "bench/Support/ModelThreads.h"
#include "bench/Support/Timing.h"

#include "Platform/DSP/VectorKernel.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/ModelWaitPolicy.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace {

constexpr size_t kDimension = 256;
constexpr int kSpeakers = 3;

// Embeddings as the embedding model hands them on (float32 widened to
// double): each a speaker's direction plus noise, scaled to unit length,
// the speakers taking turns of 3 to 40 embeddings.
std::vector<std::vector<double>> meetingEmbeddings(size_t count)
{
    std::mt19937 random(89);
    std::normal_distribution<double> normal;
    std::vector<std::vector<double>> speakers(kSpeakers, std::vector<double>(kDimension));
    for (auto& speaker : speakers)
        for (auto& value : speaker)
            value = normal(random);
    std::uniform_int_distribution<int> turn(3, 40);
    std::uniform_int_distribution<int> next(1, kSpeakers - 1);
    std::vector<std::vector<double>> embeddings;
    int speaker = 0;
    while (embeddings.size() < count) {
        for (int t = turn(random); t > 0 && embeddings.size() < count; --t) {
            std::vector<double> embedding(kDimension);
            double sumOfSquares = 0;
            for (size_t k = 0; k < kDimension; ++k) {
                embedding[k] = speakers[speaker][k] + 0.9 * normal(random);
                sumOfSquares += embedding[k] * embedding[k];
            }
            for (auto& value : embedding)
                value = static_cast<float>(value / std::sqrt(sumOfSquares));
            embeddings.push_back(std::move(embedding));
        }
        speaker = (speaker + next(random)) % kSpeakers;
    }
    return embeddings;
}

uint64_t checksum(const std::vector<double>& rows)
{
    uint64_t hash = 1469598103934665603ULL;
    for (const double value : rows) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        hash = (hash ^ bits) * 1099511628211ULL;
    }
    return hash;
}

void measure(platform::VectorKernel kernel, size_t count, int rounds)
{
    const auto embeddings = meetingEmbeddings(count);
    std::vector<double> matrix;
    for (const auto& embedding : embeddings)
        matrix.insert(matrix.end(), embedding.begin(), embedding.end());
    std::vector<double> rows(4 * (count - 1));
    int32_t status = 0;
    const auto linkage = bench::timeCalls(rounds, [&] {
        status = zerrant::computeCentroidLinkage(kernel, matrix.data(), count, kDimension, rows.data(), rows.size());
    });
    const zerrant::AHCClustering clustering;
    const double threshold = zerrant::OfflineDiarizerConfig::Clustering{}.threshold;
    std::vector<int64_t> labels;
    const auto whole = bench::timeCalls(rounds, [&] { labels = clustering.cluster(embeddings, threshold); });
    const std::set<int64_t> clusters(labels.begin(), labels.end());
    std::printf("%5zu embeddings, %d model threads: linkage (%s) %.4f s (fastest %.4f), whole clustering %.4f s (fastest "
                "%.4f), %zu clusters at %.2f, status %d, linkage checksum %016llx\n",
        count, platform::modelThreadCount(), kernel == platform::VectorKernel::portable ? "portable" : "AVX2", linkage.median, linkage.fastest, whole.median, whole.fastest, clusters.size(),
        threshold, status, static_cast<unsigned long long>(checksum(rows)));
}

} // namespace

int main(int argc, char** argv)
{
    // The model threads sleep between parallel regions, as in the program.
    platform::restartWithModelWaitPolicy(argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bench::Options options(argc, argv, 1);
    platform::configureModelThreads();
    const int threads = options.integer("--threads", platform::modelThreadCount(), 1);
    const int rounds = options.integer("--rounds", 5, 1);
    const auto points = static_cast<size_t>(options.integer("--points", 2457, 2));
    auto kernel = platform::fastestVectorKernel();
    for (const auto available : platform::availableVectorKernels())
        if (platform::kernelName(available) == options.text("--kernel", platform::kernelName(kernel)))
            kernel = available;
    std::printf("load average before: %s\n", bench::loadAverage().c_str());
    bench::useThreads(threads);
    measure(kernel, points, rounds);
    measure(kernel, 2 * points, rounds);
    if (threads > 1) {
        bench::useThreads(1);
        measure(kernel, points, rounds);
    }
    std::printf("load average after: %s\n", bench::loadAverage().c_str());
    return 0;
}
