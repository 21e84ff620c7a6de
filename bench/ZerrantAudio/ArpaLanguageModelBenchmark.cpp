// Loads a generated ARPA file of 200 000 unigrams and 2 million bigrams
// (ten for each of the first 200 000 words) and prints the seconds, the
// throughput against a bare read of the same file in the same chunks, and
// the resident memory the loaded model holds. The load is single-threaded
// and sets no thread counts.
//
//   build/bench/ZerrantAudio/arpa_language_model_benchmark [unigrams [bigrams per word]]

#include "ZerrantAudio/ASR/CTC/ARPALanguageModel.h"
#include "ZerrantAudio/ASR/CTC/ARPALineReader.h"

#include "Platform/Files/TemporaryFolder.h"
#include "bench/Support/PeakMemory.h"
#include "bench/Support/Timing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Shared by the file writer and the look-ups in main, so a look-up below the unigram count names a
// word the model was given.
std::string word(int index)
{
    return "w" + std::to_string(index);
}

// Fixed seeds make runs of the same build with the same arguments load the same file. Needs at
// least one unigram, or the range of other would be empty.
void writeArpaModel(const std::filesystem::path& file, int unigrams, int bigramsPerWord)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> logProb(-7, -0.5F);
    std::uniform_real_distribution<float> backoff(-1, 0);
    std::uniform_int_distribution<int> other(0, unigrams - 1);
    std::ofstream out(file, std::ios::binary);
    // Room to spare: even ten-digit indexes give a bigram line of about 34 characters. That
    // matters because snprintf returns the length it wanted, which is then written from this
    // buffer.
    std::vector<char> line(128);
    // The product is widened before multiplying, as large arguments could overflow an int.
    out << "\\data\\\nngram 1=" << unigrams << "\nngram 2=" << int64_t(unigrams) * bigramsPerWord << "\n\n\\1-grams:\n";
    for (int i = 0; i < unigrams; ++i) {
        const int n = std::snprintf(line.data(), line.size(), "%.6f\t%s\t%.6f\n", logProb(random), word(i).c_str(), backoff(random));
        out.write(line.data(), n);
    }
    out << "\n\\2-grams:\n";
    for (int i = 0; i < unigrams; ++i)
        for (int k = 0; k < bigramsPerWord; ++k) {
            // The second word is drawn with repetition, so a pair can occur twice under one first
            // word, about 45 times in a default file. The header counts lines, not distinct pairs.
            // Bigrams carry no backoff, being the highest order in the file.
            const int n = std::snprintf(line.data(), line.size(), "%.6f\t%s\t%s\n", logProb(random), word(i).c_str(),
                word(other(random)).c_str());
            out.write(line.data(), n);
        }
    out << "\n\\end\\\n";
}

// The same file read in the model's chunks, doing nothing with the bytes.
double bareReadSeconds(const std::filesystem::path& file)
{
    const auto start = bench::Clock::now();
    // If opening fails, read returns -1 at once, the loop ends and the total of 0 prints the note
    // below.
    const int descriptor = ::open(file.c_str(), O_RDONLY);
    std::vector<char> chunk(zerrant::ARPALineReader::chunkSize);
    long long total = 0;
    for (ssize_t n; (n = ::read(descriptor, chunk.data(), chunk.size())) > 0;)
        total += n;
    ::close(descriptor);
    const double seconds = bench::secondsSince(start);
    if (total == 0)
        std::printf("(nothing read)\n");
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    // Text that is not a number reads as 0 and becomes 1 here; below, 0 is allowed and gives an
    // empty bigram section.
    const int unigrams = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200000;
    const int bigramsPerWord = argc > 2 ? std::max(0, std::atoi(argv[2])) : 10;
    const platform::TemporaryFolder scratch("zerrant-arpa-bench-");
    const auto file = scratch / "model.arpa";
    const auto writeStart = bench::Clock::now();
    writeArpaModel(file, unigrams, bigramsPerWord);
    // The size is complete only because the writer's stream has been closed, and so flushed, on
    // return.
    const double megabytes = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    std::printf("file: %d unigrams, %lld bigrams, %.1f MB, written in %.2f s\n", unigrams,
        static_cast<long long>(unigrams) * bigramsPerWord, megabytes, bench::secondsSince(writeStart));
    std::printf("threads: none set (the load runs on the caller's thread)\n");
    std::printf("load average: %s\n", bench::loadAverage().c_str());

    bareReadSeconds(file); // the file into the page cache
    // This second read is the one reported: it finds the file in the page cache, as the load after
    // it does.
    const double bare = bareReadSeconds(file);

    // Declared outside the measured call so that the model is still alive when its resident memory
    // is read and when the look-ups run.
    std::optional<zerrant::ARPALanguageModel> model;
    double seconds = 0;
    const long before = vondrel::bench::statusBytes("VmRSS:");
    const long peak = vondrel::bench::peakAbove([&] {
        const auto start = bench::Clock::now();
        model = zerrant::ARPALanguageModel::load(file);
        // Timed inside the callback, which keeps peakAbove's own work out of the load time.
        seconds = bench::secondsSince(start);
    });
    // A difference in resident pages, so memory the loader freed but the allocator has not
    // returned to the system counts too.
    const long held = vondrel::bench::statusBytes("VmRSS:") - before;

    std::size_t bigramCount = 0;
    for (const auto& [first, followers] : model->bigrams)
        bigramCount += followers.size();
    std::printf("loaded: %zu unigrams, %zu bigrams (%zu first words)\n", model->unigrams.size(), bigramCount, model->bigrams.size());
    std::printf("load: %.2f s, %.1f MB/s (bare read of the same chunks: %.3f s, %.0f MB/s)\n", seconds, megabytes / seconds,
        bare, megabytes / bare);
    // These figures are in units of 1048576 bytes, whereas megabytes counts millions, so the file
    // size is converted back first: 60.0 above would show as 57.2 here.
    std::printf("resident memory: %.1f MB held by the model, %.1f MB at peak above the start (file %.1f MB)\n", held / 1048576.0,
        peak / 1048576.0, megabytes * 1e6 / 1048576.0);

    // Look-ups, so the figures have the scoring's cost beside them.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pick(0, unigrams - 1);
    std::vector<std::string> words(1000);
    for (auto& w : words)
        w = word(pick(random));
    double sum = 0;
    // Each round scores 999 neighbouring pairs of the 1000 words. With default sizes a random pair
    // is in the file only about once in 20 000, so the time is almost wholly that of pairs without
    // a bigram.
    const auto lookups = bench::timeCalls(5, [&] {
        for (std::size_t i = 1; i < words.size(); ++i)
            sum += model->logProb(words[i], words[i - 1]);
    });
    std::printf("scoring: %.0f ns per logProb (median of 5 rounds of %zu)\n", lookups.median / (words.size() - 1) * 1e9,
        words.size() - 1);
    // Printing the sum uses the results, so the compiler cannot drop the look-ups as dead code.
    std::printf("(checksum %g)\n", sum);
    return 0;
}
