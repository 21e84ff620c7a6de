// Embedding throughput of the BERT runner at the retrieval index's model
// size (384 hidden, 6 layers, 12 heads, 1 536 feed-forward, 30 522 words),
// with random weights the benchmark writes: per three-turn transcript chunk
// and per 512-token text, and what a 100 000-chunk back-fill would take.
// Prints its figures; not a test.

#include "Platform/Concurrency/AvailableProcessors.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/ML/Embedding/BertEmbeddingModel.h"
#include "Platform/ML/Testing/TinyBert.h"
#include "bench/Support/ModelThreads.h"

#include <ATen/Parallel.h>


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// The texts are built from these words and vocabulary() holds each of them whole, so they needn't
// become unknown tokens.
const std::vector<std::string> kWords{"we", "should", "move", "the", "launch", "to", "next", "week", "because",
    "design", "review", "is", "not", "done", "yet", "i", "agree", "but", "budget", "for", "quarter", "needs",
    "sign", "off", "from", "finance", "team", "can", "you", "send", "notes", "after", "meeting", "sure", "will",
    "do", "and", "hire", "two", "engineers", "ship", "date", "plan"};

std::vector<std::string> vocabulary()
{
    // A word's position is its token id. The 9 entries here and the 43 of kWords take ids 0 to 51,
    // so filler0 gets 52.
    std::vector<std::string> words{"[PAD]", "[UNK]", "[CLS]", "[SEP]", "[MASK]", ".", ",", ":", "?"};
    words.insert(words.end(), kWords.begin(), kWords.end());
    // Fillers bring the list to exactly 30 522 entries. No text uses them; they give the embedding
    // table its full size.
    for (int i = 0; words.size() < 30522; ++i)
        words.push_back("filler" + std::to_string(i));
    return words;
}

std::string words(size_t count, size_t offset = 0)
{
    std::string text;
    // The index wraps around the 43 words, so any count works: words(3, 42) gives "plan we
    // should".
    for (size_t i = 0; i < count; ++i)
        text += (i ? " " : "") + kWords[(i + offset) % kWords.size()];
    return text;
}

// Three turns of a meeting transcript, as the chunker joins them.
std::string threeTurnChunk()
{
    // The turns have 28, 22 and 25 words, 75 in all besides labels and punctuation. The offsets 7
    // and 13 make each turn start at a different word.
    return "Speaker 1: " + words(28) + ".\nSpeaker 2: " + words(22, 7) + ".\nSpeaker 1: " + words(25, 13) + ".";
}

// Runs the work once untimed, then `runs` times, and returns the middle time, so a few disturbed
// runs hardly move the result.
double medianSeconds(int runs, const std::function<void()>& work)
{
    work(); // warm-up
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // For an even count this is the upper of the two middle values: index 15 of 30 sorted times.
    // `runs` must be at least 1.
    return times[times.size() / 2];
}

} // namespace

int main()
{
    TemporaryFolder scratch{"vondrel-embedding-bench-"};
    testsupport::TinyBert bert;
    bert.vocabulary = vocabulary();
    // The hidden size must divide evenly among the heads: 384 / 12 gives 32 values a head.
    bert.hiddenSize = 384;
    bert.layerCount = 6;
    bert.headCount = 12;
    bert.intermediateSize = 1536;
    bert.layerNormEpsilon = 1e-12f;
    // The vocabulary is already built here, so the write time covers only the model's folder.
    const auto writeStart = std::chrono::steady_clock::now();
    const auto folder = bert.write(scratch.path() / "minilm-sized");
    const auto loadStart = std::chrono::steady_clock::now();
    const auto model = BertEmbeddingModel::load(folder);
    const auto loaded = std::chrono::steady_clock::now();
    std::printf("model written in %.2f s, loaded in %.2f s\n",
        std::chrono::duration<double>(loadStart - writeStart).count(), std::chrono::duration<double>(loaded - loadStart).count());

    const std::string chunk = threeTurnChunk();
    // Each word is at least one token, so 2 000 words lie far above 512.
    const std::string longText = words(2000);
    std::printf("three-turn chunk: %zu tokens; long text: %zu tokens\n", model->tokenIds(chunk).size(),
        model->tokenIds(longText).size());

    // libtorch's default, the cores this process may run on, and one.
    const int allowedCores = platform::availableProcessors();
    // Read before the loop below changes the setting. It stays the first entry, which the next
    // printed line relies on.
    std::vector<int> threadCounts{at::get_num_threads()};
    // Skips a count that is already listed, so nothing is timed twice: a default of 8 with 8
    // allowed cores gives 8 and 1.
    for (int count : {allowedCores, 1})
        if (count > 0 && std::find(threadCounts.begin(), threadCounts.end(), count) == threadCounts.end())
            threadCounts.push_back(count);
    std::printf("libtorch default intra-op threads: %d, cores allowed: %d\n", threadCounts.front(), allowedCores);
    for (const int threads : threadCounts) {
        bench::useThreads(threads);
        // medianSeconds makes its untimed call inside each setting, so the first call after a
        // change of thread count isn't measured.
        const double perChunk = medianSeconds(30, [&] { model->encode(chunk); });
        const double perLong = medianSeconds(10, [&] { model->encode(longText); });
        // At 6 ms a chunk this prints 167 chunks/s and 10 minutes for the back-fill (0.006 s x 100
        // 000 / 60).
        std::printf("%d intra-op thread(s): per chunk %.2f ms (%.0f chunks/s), per 512-token text %.1f ms; "
                    "100 000-chunk back-fill %.1f min\n",
            threads, perChunk * 1e3, 1.0 / perChunk, perLong * 1e3, perChunk * 100000 / 60);
    }
    std::printf("hardware threads: %u\n", std::thread::hardware_concurrency());
    return 0;
}
