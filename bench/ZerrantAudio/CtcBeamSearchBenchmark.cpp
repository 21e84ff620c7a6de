// CTC decoding of ten minutes of frames (80-ms frames: 7500) over a
// vocabulary of 1025 ids (blank 1024): prefix beam search with 8 beams and
// 8 candidates a frame, with and without a bigram language model, against
// greedy decoding of the same frames, from rows and from a [1, T, V]
// multi-array. The frames are log-softmax rows led by the blank or a token,
// as a CTC model's are: once spelling words the model knows, once random
// tokens, which it does not. Decoding is single-threaded and sets no
// thread counts.
//
//   build/bench/ZerrantAudio/ctc_beam_search_benchmark [minutes]

#include "ZerrantAudio/ASR/CTC/ARPALanguageModel.h"
#include "ZerrantAudio/ASR/CTC/CtcDecoding.h"

#include "Platform/ML/MultiArray.h"
#include "bench/Support/Timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int64_t kVocabularySize = 1025;
constexpr int64_t kBlank = 1024;

// Every third piece starts a word; the others continue one.
zerrant::CtcVocabulary makeVocabulary()
{
    zerrant::CtcVocabulary vocabulary;
    for (int64_t id = 0; id < kBlank; ++id) {
        const std::string letters{char('a' + id % 26), char('a' + id / 26 % 26)};
        vocabulary[id] = id % 3 == 0 ? "\u2581" + letters : letters;
    }
    return vocabulary;
}

// Words of one or two pieces: a word-start piece, then maybe one of every
// seventh continuation piece.
std::vector<std::vector<int64_t>> makeWords()
{
    std::vector<std::vector<int64_t>> words;
    for (int64_t start = 0; start < kBlank; start += 3) {
        words.push_back({start});
        for (int64_t next = 1; next < kBlank; next += 3 * 7)
            words.push_back({start, next});
    }
    return words;
}

std::string spelled(const std::vector<int64_t>& tokens, const zerrant::CtcVocabulary& vocabulary)
{
    std::string word;
    for (const auto token : tokens)
        word += vocabulary.at(token);
    return word.substr(3); // without the word-start mark
}

// Every word, and ten bigrams for each.
zerrant::ARPALanguageModel makeLanguageModel(const std::vector<std::vector<int64_t>>& words, const zerrant::CtcVocabulary& vocabulary)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> logProb(-16, -1);
    std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
    zerrant::ARPALanguageModel model;
    for (const auto& word : words) {
        const auto text = spelled(word, vocabulary);
        model.unigrams[text] = {logProb(random), logProb(random) / 8};
        auto& followers = model.bigrams[text];
        for (int k = 0; k < 10; ++k)
            followers[spelled(words[pick(random)], vocabulary)] = {logProb(random) / 4, 0};
    }
    return model;
}

// Log-softmax rows of noise, each led by one id; a share of them has a
// close rival.
std::vector<std::vector<float>> makeFrames(const std::vector<int64_t>& leaders, float rivalShare)
{
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0, 1);
    std::uniform_real_distribution<float> chance(0, 1);
    std::uniform_int_distribution<int64_t> token(0, kBlank - 1);
    std::vector<std::vector<float>> frames(leaders.size(), std::vector<float>(kVocabularySize));
    for (std::size_t t = 0; t < leaders.size(); ++t) {
        auto& row = frames[t];
        for (auto& x : row)
            x = noise(random);
        row[static_cast<std::size_t>(leaders[t])] += 9;
        if (chance(random) < rivalShare)
            row[static_cast<std::size_t>(token(random))] += 7;
        const float top = *std::max_element(row.begin(), row.end());
        double sum = 0;
        for (const float x : row)
            sum += std::exp(x - top);
        const float logSum = top + static_cast<float>(std::log(sum));
        for (auto& x : row)
            x -= logSum;
    }
    return frames;
}

// Known words spoken: each token leads a frame or two, blanks between.
std::vector<int64_t> spokenLeaders(int64_t count, const std::vector<std::vector<int64_t>>& words)
{
    std::mt19937 random(9);
    std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
    std::uniform_int_distribution<int> run(1, 2);
    std::uniform_int_distribution<int> gap(1, 3);
    std::vector<int64_t> leaders;
    while (static_cast<int64_t>(leaders.size()) < count)
        for (const auto token : words[pick(random)]) {
            leaders.insert(leaders.end(), run(random), token);
            leaders.insert(leaders.end(), gap(random), kBlank);
        }
    leaders.resize(static_cast<std::size_t>(count));
    return leaders;
}

// Any token, two frames in three led by the blank. The model knows few of
// the words, and ending an unknown one costs more than dropping the next
// word start, so the search keeps words open and they grow long; rivals
// that win a frame do the same to known words.
std::vector<int64_t> randomLeaders(int64_t count)
{
    std::mt19937 random(4);
    std::uniform_real_distribution<float> chance(0, 1);
    std::uniform_int_distribution<int64_t> token(0, kBlank - 1);
    std::vector<int64_t> leaders(static_cast<std::size_t>(count));
    for (auto& leader : leaders)
        leader = chance(random) < 0.67F ? kBlank : token(random);
    return leaders;
}

void report(const char* name, const bench::CallTimes& times, int64_t frames, double greedySeconds)
{
    std::printf("%-44s %8.1f ms  %10.0f frames/s  %6.1f x greedy\n", name, times.median * 1e3, frames / times.median,
        times.median / greedySeconds);
}

} // namespace

void runCase(const char* name, const std::vector<std::vector<float>>& frames, const zerrant::CtcVocabulary& vocabulary,
    const zerrant::ARPALanguageModel& model)
{
    const auto frameCount = static_cast<int64_t>(frames.size());
    std::vector<float> flat;
    flat.reserve(static_cast<std::size_t>(frameCount * kVocabularySize));
    for (const auto& row : frames)
        flat.insert(flat.end(), row.begin(), row.end());
    const auto logits = platform::MultiArray::fromValues({1, frameCount, kVocabularySize}, flat);

    std::string text;
    constexpr int rounds = 5;
    const auto greedy = bench::timeCalls(rounds, [&] { text = zerrant::greedyCtcDecode(frames, vocabulary, kBlank); });
    const std::size_t greedyLength = text.size();
    const auto greedyArray = bench::timeCalls(rounds, [&] { text = zerrant::greedyCtcDecode(logits, vocabulary, kBlank); });
    const auto beamPlain = bench::timeCalls(rounds, [&] {
        text = zerrant::ctcPrefixBeamSearch(frames, vocabulary, nullptr, 8, kBlank, 8, 0.5F, 1.0F);
    });
    const auto beamModel = bench::timeCalls(rounds, [&] {
        text = zerrant::ctcPrefixBeamSearch(frames, vocabulary, &model, 8, kBlank, 8, 0.5F, 1.0F);
    });
    const std::size_t beamLength = text.size();

    const auto beamArray = bench::timeCalls(rounds, [&] {
        text = zerrant::ctcPrefixBeamSearch(logits, vocabulary, &model, 8, kBlank, 8, 0.5F, 1.0F);
    });

    std::printf("\n%s (median of %d rounds):\n", name, rounds);
    report("greedy, rows", greedy, frameCount, greedy.median);
    report("greedy, multi-array", greedyArray, frameCount, greedy.median);
    report("beam search, no language model", beamPlain, frameCount, greedy.median);
    report("beam search, language model", beamModel, frameCount, greedy.median);
    report("beam search, language model, multi-array", beamArray, frameCount, greedy.median);
    std::printf("text: greedy %zu bytes, beam search with the model %zu bytes\n", greedyLength, beamLength);
}

int main(int argc, char** argv)
{
    const double minutes = argc > 1 ? std::max(0.1, std::atof(argv[1])) : 10.0;
    const auto frameCount = static_cast<int64_t>(minutes * 60 / 0.08);
    const auto vocabulary = makeVocabulary();
    const auto words = makeWords();
    const auto model = makeLanguageModel(words, vocabulary);

    std::printf("frames: %lld (%.1f min of 80-ms frames), V %lld, beam 8, 8 candidates; language model: %zu unigrams\n",
        static_cast<long long>(frameCount), minutes, static_cast<long long>(kVocabularySize), model.unigrams.size());
    std::printf("threads: none set (decoding runs on the caller's thread)\n");
    std::printf("load average: %s\n", bench::loadAverage().c_str());
    runCase("words the model knows, no rivals", makeFrames(spokenLeaders(frameCount, words), 0), vocabulary, model);
    runCase("words the model knows, a rival in 3 frames of 10", makeFrames(spokenLeaders(frameCount, words), 0.3F), vocabulary, model);
    runCase("random tokens, a rival in 3 frames of 10", makeFrames(randomLeaders(frameCount), 0.3F), vocabulary, model);
    return 0;
}
