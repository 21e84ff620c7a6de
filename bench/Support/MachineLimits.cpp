/*
 * Times three kinds of load, a streaming pass over large arrays, a BLAS matrix product and a
 * packed-panel product, and turns the fastest round of each into GB/s or GFLOP/s. The two loads
 * that start their own threads share one pattern: workers and the timing thread meet at a barrier
 * before and after each pass. Results are spot-checked before a figure is returned, and a wrong
 * element throws. The printing function runs the first two loads for each distinct thread count
 * and returns the limits in ascending order, which the lookup at the end relies on.
 */
#include "bench/Support/MachineLimits.h"

#include "Platform/Concurrency/AvailableProcessors.h"
#include "Platform/DSP/Blas.h"
#include "Platform/DSP/PackedMatrix.h"
#include "Platform/ML/BlasThreads.h"
#include "bench/Support/Timing.h"

#include <algorithm>
#include <barrier>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace bench {

namespace {

constexpr size_t kTriadBytes = 1000000000; // the three arrays together
constexpr int kTriadPasses = 5;
constexpr int kMatrixSize = 3072;
constexpr int kMatrixRounds = 8;

// Above these a figure is a measuring fault, not a fast machine: no DDR5
// server socket streams 1 TB/s, and no core retires more than two 16-lane
// fused multiply-adds a cycle at 6 GHz.
constexpr double kBandwidthCeiling = 1000;      // GB/s
// Two 16-lane fused multiply-adds are 64 operations a cycle, so the ceiling is 384 GFLOP/s for one
// thread and 3072 for eight.
constexpr double kFlopsPerCoreCeiling = 6 * 64; // GFLOP/s

void triadPart(float* a, const float* b, const float* c, size_t count, float s)
{
    for (size_t i = 0; i < count; ++i)
        a[i] = b[i] + s * c[i];
}

} // namespace

double memoryBandwidth(int threads)
{
    threads = std::max(1, threads);
    // Three float arrays take 12 bytes per index, so this gives 83,333,333 elements each.
    const size_t count = kTriadBytes / (3 * sizeof(float));
    // Left unwritten here: each thread's first touch places its pages.
    std::unique_ptr<float[]> a(new float[count]), b(new float[count]), c(new float[count]);
    const float s = 3.0f;
    // The extra place is the timing thread's: no pass can start or end without it.
    std::barrier sync(threads + 1);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            // Neighbouring parts share a boundary, so rounding leaves no gap or overlap: with 4
            // threads they begin at 0, 20,833,333, 41,666,666 and 62,499,999, and the last ends at
            // count.
            const size_t begin = count * t / threads, end = count * (t + 1) / threads;
            for (size_t i = begin; i < end; ++i) {
                a[i] = 0;
                // Small whole numbers keep b + 3c at 1041 or less, which a float holds exactly, so
                // the check after the passes can compare without a tolerance.
                b[i] = static_cast<float>(i % 1024);
                c[i] = static_cast<float>(i % 7);
            }
            // Holds every worker until all pages are written, keeping initialisation out of the
            // first timed pass.
            sync.arrive_and_wait();
            for (int pass = 0; pass < kTriadPasses; ++pass) {
                sync.arrive_and_wait();
                triadPart(a.get() + begin, b.get() + begin, c.get() + begin, end - begin, s);
                sync.arrive_and_wait();
            }
        });
    // Pairs with the wait after initialisation. Both sides must make the same number of waits,
    // here 1 + 2 × 5 = 11, or one would block forever.
    sync.arrive_and_wait();
    double best = 1e30;
    for (int pass = 0; pass < kTriadPasses; ++pass) {
        sync.arrive_and_wait();
        const auto start = Clock::now();
        sync.arrive_and_wait();
        // The closing wait returns only once the slowest worker is done, so a pass costs what its
        // last part costs.
        best = std::min(best, secondsSince(start));
    }
    // Joined ahead of the check, since a throw that destroyed joinable threads would end the
    // process.
    for (auto& worker : workers)
        worker.join();
    // The stores must have happened: a few elements checked.
    for (size_t i = 0; i < count; i += count / 97)
        if (a[i] != b[i] + s * c[i])
            throw std::runtime_error("the triad left a wrong element at " + std::to_string(i));
    return 3.0 * sizeof(float) * static_cast<double>(count) / best / 1e9;
}

double matrixPeak(int threads)
{
    const int n = kMatrixSize;
    const size_t elements = static_cast<size_t>(n) * n;
    std::vector<float> a(elements), b(elements), c(elements);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> uniform(-1, 1);
    for (size_t i = 0; i < elements; ++i) {
        a[i] = uniform(random);
        b[i] = uniform(random);
    }
    // The BLAS setting outlives this call, so it is kept here and put back once the rounds are
    // timed.
    const int previous = platform::blasThreadSetting();
    platform::setBlasThreadSetting(std::max(1, threads));
    using platform::blas::Transpose;
    // With a beta of zero each round overwrites c instead of adding to it, so the check holds
    // after any number of rounds.
    const auto product = [&] {
        platform::blas::gemm(Transpose::no, Transpose::no, n, n, n, 1.0f, a.data(), n, b.data(), n, 0.0f, c.data(), n);
    };
    const CallTimes times = timeCalls(kMatrixRounds, product);
    platform::setBlasThreadSetting(previous);
    // A few elements against a plain double-precision sum.
    for (int probe = 0; probe < 5; ++probe) {
        const int row = (probe * 1237) % n, column = (probe * 2903 + 11) % n;
        double expected = 0, magnitude = 0;
        for (int k = 0; k < n; ++k) {
            const double term = static_cast<double>(a[static_cast<size_t>(row) * n + k]) * b[static_cast<size_t>(k) * n + column];
            expected += term;
            magnitude += std::abs(term);
        }
        // The tolerance scales with the sum of absolute terms, not the result: random signs can
        // cancel to nearly zero while the rounding error stays in proportion to the terms.
        if (std::abs(c[static_cast<size_t>(row) * n + column] - expected) > 1e-4 * magnitude)
            throw std::runtime_error("the matrix product gave a wrong element");
    }
    // One multiply and one add per inner step: 2 × 3072³ is about 58 billion operations, so a
    // round of 0.1 s gives 580 GFLOP/s.
    return 2.0 * n * n * static_cast<double>(n) / times.fastest / 1e9;
}

double panelKernelPeak(platform::VectorKernel kernel, int threads)
{
    // A layer's shape: a block of rows by 512 outputs of 256 inputs, the
    // packed matrix (512 KB) in the second-level caches.
    constexpr int64_t kRows = platform::PackedMatrix::kRowBlock, kOut = 512, kIn = 256;
    constexpr int kProducts = 40, kPasses = 3;
    threads = std::max(1, threads);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1, 1);
    std::vector<float> weights(kOut * kIn), x(kRows * kIn);
    for (auto* values : {&weights, &x})
        for (float& v : *values)
            v = uniform(random);
    const platform::PackedMatrix matrix(weights.data(), kOut, kIn, nullptr);
    // The matrix and x are only read and can be shared, but each thread needs its own output to
    // write.
    std::vector<std::vector<float>> y(static_cast<size_t>(threads), std::vector<float>(kRows * kOut));
    std::barrier sync(threads + 1);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int pass = 0; pass <= kPasses; ++pass) {
                sync.arrive_and_wait();
                for (int n = 0; n < kProducts; ++n)
                    matrix.multiply(kernel, x.data(), kRows, kIn, y[static_cast<size_t>(t)].data(), kOut);
                sync.arrive_and_wait();
            }
        });
    double best = 1e30;
    for (int pass = 0; pass <= kPasses; ++pass) { // the first untimed
        sync.arrive_and_wait();
        const auto start = Clock::now();
        sync.arrive_and_wait();
        if (pass > 0)
            best = std::min(best, secondsSince(start));
    }
    for (auto& worker : workers)
        worker.join();
    for (int probe = 0; probe < 5; ++probe) {
        // The remainders keep the probes inside the block whatever its row count. Each output's
        // weights are a run of 256, hence column * kIn below.
        const int64_t row = probe * 37 % kRows, column = probe * 101 % kOut;
        double expected = 0, magnitude = 0;
        for (int64_t i = 0; i < kIn; ++i) {
            expected += static_cast<double>(x[row * kIn + i]) * weights[column * kIn + i];
            magnitude += std::abs(static_cast<double>(x[row * kIn + i]) * weights[column * kIn + i]);
        }
        // Only the last thread's output is checked; all threads compute the same product.
        if (std::abs(y.back()[row * kOut + column] - expected) > 1e-4 * magnitude)
            throw std::runtime_error("the panel product gave a wrong element");
    }
    // Every thread does all the products itself, so the work is multiplied by the thread count,
    // not divided by it.
    return 2.0 * kRows * kOut * kIn * kProducts * threads / best / 1e9;
}

std::string processorDescription()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line, model = "(unknown)", flags;
    while (std::getline(cpuinfo, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        // Drops the padding before the colon: "model name\t: X" gives "model name".
        const std::string key = line.substr(0, line.find_last_not_of(" \t", colon - 1) + 1);
        // Skips the colon and one space; the length test keeps substr from throwing on a line that
        // ends at its colon.
        const std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
        // Entries repeat per processor, so the first one found is kept.
        if (key == "model name" && model == "(unknown)")
            model = value;
        else if (key == "flags" && flags.empty())
            flags = " " + value + " ";
    }
    std::string features;
    for (const char* feature : {"avx2", "fma", "f16c", "avx512f"}) {
        // The surrounding spaces force whole-word matches, so "fma4" does not count as "fma".
        const bool has = flags.find(std::string(" ") + feature + " ") != std::string::npos;
        features += std::string(features.empty() ? "" : " ") + (has ? "" : "no ") + feature;
    }
    return model + "; " + features;
}

std::vector<MachineLimit> printMachineLimits(const std::vector<int>& threadCounts)
{
    std::vector<int> counts = threadCounts;
    // Sorted and without repeats, {8, 1, 8} is measured as 1, then 8.
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    std::printf("Machine limits (processor: %s; %d CPUs allowed of %u)\n", processorDescription().c_str(),
        platform::availableProcessors(), std::thread::hardware_concurrency());
    std::printf("  %-8s %22s %22s\n", "threads", "triad over 1 GB, GB/s", "sgemm 3072², GFLOP/s");
    std::vector<MachineLimit> limits;
    for (const int threads : counts) {
        MachineLimit limit{threads, memoryBandwidth(threads), matrixPeak(threads)};
        // An implausible figure is only marked in the printout; it is still returned.
        const bool plausible = limit.bandwidth < kBandwidthCeiling && limit.sgemmPeak < kFlopsPerCoreCeiling * threads;
        std::printf("  %-8d %22.1f %22.1f%s\n", threads, limit.bandwidth, limit.sgemmPeak,
            plausible ? "" : "   (beyond what any machine does: a measuring fault)");
        limits.push_back(limit);
    }
    return limits;
}

// The reference points into `limits`, which must outlive it. Given counts 1, 4 and 8, asking for 6
// yields the entry for 4; asking below the smallest count yields the first entry.
const MachineLimit& limitAt(const std::vector<MachineLimit>& limits, int threads)
{
    if (limits.empty())
        throw std::logic_error("no machine limits measured");
    const MachineLimit* found = &limits.front();
    for (const auto& limit : limits)
        if (limit.threads <= threads)
            found = &limit;
    return *found;
}

} // namespace bench
