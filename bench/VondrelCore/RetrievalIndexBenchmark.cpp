// The vector store of the retrieval index at the size of a large library:
// 1 000 recordings of 100 chunks, 384 floats each. Prints the median
// search(query, 10) against a floor from the same run (one plain pass that
// sums every float of the same matrix), both on one thread, then the search
// with the BLAS library's default threads; the time to upsert every entry;
// and saving and loading vectors.bin (time, file size, load peak memory).
// Run it pinned to quiet cores (taskset) with the temporary folder on a real
// disk.
//
//   retrieval_index_benchmark [recordings [chunks per recording [queries]]]

#include "Platform/DSP/Blas.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/ML/BlasThreads.h"
#include "VondrelCore/Retrieval/VectorStore.h"

#include "../Support/PeakMemory.h"
#include "../Support/RandomVector.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace vondrel;
using vondrel::bench::randomVector;
namespace fs = std::filesystem;

namespace {

constexpr size_t kDimension = vondrel::bench::kEmbeddingDimension;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename Work>
double medianSeconds(int runs, Work&& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work(i);
        times.push_back(secondsSince(start));
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[size_t(runs / 2)];
}

} // namespace

int main(int argc, char** argv)
{
    const size_t recordings = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
    const size_t perRecording = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100;
    const int queries = argc > 3 ? std::atoi(argv[3]) : 300;
    const int defaultThreads = platform::blasThreadSetting();
    std::printf("BLAS: %s\n", platform::blas::libraryDescription().c_str());
    std::printf("store: %zu recordings x %zu chunks x %zu floats\n", recordings, perRecording, kDimension);

    std::mt19937 random(42);
    std::vector<std::vector<VectorEntry>> batches(recordings);
    for (auto& batch : batches) {
        const platform::Uuid recording = platform::Uuid::random();
        for (size_t i = 0; i < perRecording; ++i)
            batch.push_back({platform::Uuid::random(), recording, randomVector(random)});
    }

    VectorStore store;
    auto start = std::chrono::steady_clock::now();
    for (const auto& batch : batches)
        store.upsert(batch, batch.front().recordingID);
    std::printf("upsert all entries: %.3f s\n", secondsSince(start));

    // The floor: the same floats in one matrix, each read once.
    std::vector<float> matrix;
    matrix.reserve(recordings * perRecording * kDimension);
    for (const auto& batch : batches)
        for (const auto& entry : batch)
            matrix.insert(matrix.end(), entry.vector.begin(), entry.vector.end());
    batches.clear();
    batches.shrink_to_fit();
    volatile float sink = 0;
    // Sixteen running sums, so that the compiler can keep them in vector
    // registers and the pass is bound by memory, as the search is.
    const double floor = medianSeconds(queries, [&](int) {
        float sums[16] = {};
        const size_t whole = matrix.size() / 16 * 16;
        for (size_t i = 0; i < whole; i += 16)
            for (size_t j = 0; j < 16; ++j)
                sums[j] += matrix[i + j];
        float sum = 0;
        for (const float x : sums)
            sum += x;
        sink = sum;
    });
    matrix.clear();
    matrix.shrink_to_fit();

    std::vector<std::vector<float>> queryVectors;
    for (int i = 0; i < queries; ++i)
        queryVectors.push_back(randomVector(random));
    platform::setBlasThreadSetting(1);
    const double oneThread = medianSeconds(queries, [&](int i) { sink = store.search(queryVectors[size_t(i)], 10)[0].score; });
    platform::setBlasThreadSetting(defaultThreads);
    const double manyThreads = medianSeconds(queries, [&](int i) { sink = store.search(queryVectors[size_t(i)], 10)[0].score; });
    std::printf("floor (sum every float, 1 thread): median %.3f ms\n", floor * 1e3);
    std::printf("search top 10, 1 thread:          median %.3f ms (%.2fx the floor)\n", oneThread * 1e3, oneThread / floor);
    std::printf("search top 10, %d threads:         median %.3f ms\n", defaultThreads, manyThreads * 1e3);

    platform::TemporaryFolder folder;
    const fs::path file = folder / "vectors.bin";
    start = std::chrono::steady_clock::now();
    const long savePeak = bench::peakAbove([&] { store.save(file); });
    std::printf("save vectors.bin: %.3f s, %.1f MB, peak +%.1f MB\n", secondsSince(start),
        double(fs::file_size(file)) / 1e6, double(savePeak) / 1e6);

    VectorStore loaded;
    start = std::chrono::steady_clock::now();
    const long loadPeak = bench::peakAbove([&] { loaded.load(file); });
    std::printf("load vectors.bin: %.3f s, peak +%.1f MB (the floats themselves: %.1f MB)\n", secondsSince(start),
        double(loadPeak) / 1e6, double(loaded.count() * kDimension * sizeof(float)) / 1e6);
    return 0;
}
