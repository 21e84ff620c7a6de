// The Mandarin front end on a generated dictionary of realistic size (21 000
// characters, every 20th polyphonic, 300 000 phrases) with jieba tables,
// first dictionary-only, then with a BERT-base-sized g2pW model
// (make_g2pw_model.py writes it with random weights): time per 100
// characters, and per polyphone resolved by g2pW with the share of it
// outside predictions against the time the run's own predictions cover.
//
//   /usr/bin/python3 bench/ZerrantAudio/make_g2pw_model.py /tmp/mandarin-bench
//   OMP_WAIT_POLICY=PASSIVE build/bench/ZerrantAudio/mandarin_g2p_benchmark /tmp/mandarin-bench [--threads N] [--rounds N]

#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneConstants.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinG2P.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinG2pwModel.h"

#include "Platform/Concurrency/AvailableProcessors.h"
#include "Platform/DSP/Blas.h"
#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/PredictionObserver.h"
#include "Platform/Values/Utf8.h"
#include "bench/Support/CommandLine.h"
#include "bench/Support/ModelThreads.h"
#include "bench/Support/PredictionSpans.h"
#include "bench/Support/Timing.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Caps only the default for --threads, the smaller of 6 and the processors available; a value
// given on the command line is not held to it here.
constexpr int kMaxThreads = 6;
constexpr char32_t kFirst = 0x4E00;
constexpr int kCharacters = 21000;
// Both the dictionary and the text generator rely on this rule: an index divisible by 20 has two
// readings, others one. That makes 21000 / 20 = 1050 polyphones, and changing the rule in one
// place only would break the polyphone count promised for a text.
constexpr int kPolyphoneStep = 20;
constexpr int kPhrases = 300000;

// Maps an index to the code point that far above kFirst: index 20 gives U+4E14. Every index below
// kCharacters takes three UTF-8 bytes, so phrase keys run from 6 to 12 bytes.
std::string character(int index)
{
    std::string out;
    platform::appendUtf8(out, kFirst + static_cast<char32_t>(index));
    return out;
}

zerrant::MandarinPinyinDict generatedDictionary(std::mt19937& random)
{
    const std::vector<std::string> syllables{"zhōng", "guó", "nǐ", "hǎo", "shì", "bù", "yī", "rén", "dà", "xiǎo", "shàng",
        "xià", "lái", "qù", "wǒ", "tā", "de", "le", "zài", "yǒu", "méi", "kàn", "shuō", "huà", "nián", "yuè", "rì", "tiān"};
    const auto reading = [&] { return syllables[random() % syllables.size()]; };
    std::unordered_map<uint32_t, zerrant::MandarinPinyinDict::Readings> singles;
    for (int i = 0; i < kCharacters; ++i) {
        zerrant::MandarinPinyinDict::Readings readings{reading()};
        // The second reading is drawn independently of the first, so the two can be the same
        // syllable.
        if (i % kPolyphoneStep == 0)
            readings.push_back(reading());
        singles[static_cast<uint32_t>(kFirst) + static_cast<uint32_t>(i)] = std::move(readings);
    }
    std::unordered_map<std::string, zerrant::MandarinPinyinDict::Readings> phrases;
    for (int p = 0; p < kPhrases; ++p) {
        // Two to four characters, with one reading pushed for each, so a phrase's readings stay
        // aligned with its characters.
        const int length = 2 + static_cast<int>(random() % 3);
        std::string phrase;
        zerrant::MandarinPinyinDict::Readings readings;
        for (int k = 0; k < length; ++k) {
            phrase += character(static_cast<int>(random() % kCharacters));
            readings.push_back(reading());
        }
        // A phrase drawn twice overwrites its earlier readings, so the map can end up with fewer
        // than kPhrases entries; main prints the real size.
        phrases[phrase] = std::move(readings);
    }
    return zerrant::MandarinPinyinDict(std::move(phrases), std::move(singles));
}

zerrant::MandarinJiebaHmm generatedJieba(std::mt19937& random)
{
    // Natural logarithms, as in the start and transition rows below. Each character gets four
    // independent draws, which are not normalised.
    std::uniform_real_distribution<double> logProbability(-12.0, -2.0);
    using Row = zerrant::MandarinJiebaHmmTables::Row;
    std::unordered_map<std::string, Row> emit;
    for (int i = 0; i < kCharacters; ++i)
        emit[character(i)] = Row{logProbability(random), logProbability(random), logProbability(random), logProbability(random)};
    // Stands for an impossible start or transition. Log probabilities add along a path, so one
    // such term outweighs all the ordinary ones while the sum stays finite.
    const double never = -3.14e100;
    // Columns and transition rows follow jieba's states in the order begin, middle, end, single. A
    // word that has begun can only go on to middle or end: exp(-0.92) + exp(-0.51) is about 0.40 +
    // 0.60 = 1.
    return zerrant::MandarinJiebaHmm(zerrant::MandarinJiebaHmmTables(Row{-0.26, never, never, -1.46},
        {Row{never, -0.92, -0.51, never}, Row{never, -1.26, -0.33, never}, Row{-0.59, never, never, -0.81},
            Row{-0.72, never, never, -0.67}},
        std::move(emit)));
}

// 100 characters: ideographs with a comma every 12 and `polyphones` of them
// polyphonic, the rest not.
std::string generatedText(std::mt19937& random, int polyphones)
{
    std::vector<int> picks;
    for (int i = 0; i < 100; ++i) {
        int index = static_cast<int>(random() % kCharacters);
        // Moves a polyphone to its neighbour, which is never a multiple of 20. The largest
        // multiple is 20980, so the result stays below kCharacters.
        if (index % kPolyphoneStep == 0)
            ++index;
        picks.push_back(index);
    }
    // Spreads the polyphones evenly: 5 of them land at 0, 20, 40, 60 and 80. The factor 800 keeps
    // their indices at 15980 or below, within the dictionary.
    for (int k = 0; k < polyphones; ++k)
        picks[static_cast<size_t>(k * 100 / std::max(polyphones, 1))] = kPolyphoneStep * static_cast<int>(random() % 800);
    std::string text;
    // A comma replaces the pick at 11, 23, 35 and so on up to 95, leaving 92 characters. With 5
    // polyphones no position collides; with 9, the second would fall on 11 and be lost.
    for (int i = 0; i < 100; ++i)
        text += i % 12 == 11 ? std::string("，") : character(picks[static_cast<size_t>(i)]);
    return text;
}

// Totals over a whole batch of texts, not per text. The last two stay 0 while no prediction
// observer is set, as in the dictionary-only run.
struct Figures {
    double seconds = 0;
    double covered = 0;
    size_t predictions = 0;
};

Figures timeTexts(const zerrant::MandarinG2P& g2p, const std::vector<std::string>& texts)
{
    // An untimed call takes the first-use costs, and the take() after it discards the spans it
    // recorded; in the other order they would remain among the measured ones. The list must not be
    // empty, since front() needs an element.
    g2p.phonemize(texts.front());
    bench::PredictionSpans::shared().take();
    const auto start = bench::Clock::now();
    for (const auto& text : texts)
        g2p.phonemize(text);
    // Read before the spans are collected, so that work is not timed.
    const auto end = bench::Clock::now();
    const auto spans = bench::PredictionSpans::totals(bench::PredictionSpans::shared().take(), start, end);
    return {std::chrono::duration<double>(end - start).count(), spans.covered, spans.count};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: OMP_WAIT_POLICY=PASSIVE %s <folder> [--threads N] [--rounds N]\n", argv[0]);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bench::Options options(argc, argv, 2);
    const int threads = options.integer("--threads", std::min(kMaxThreads, platform::availableProcessors()), 1);
    const int rounds = options.integer("--rounds", 200, 1);
    try {
        bench::useThreads(threads);
        std::printf("load average before: %s\n", bench::loadAverage().c_str());

        // One generator with a fixed seed feeds the dictionary, the jieba tables and then the
        // texts. An extra draw anywhere shifts everything after it, and so does --rounds for the
        // texts given to the model.
        std::mt19937 random(53);
        auto start = bench::Clock::now();
        auto dict = generatedDictionary(random);
        auto jieba = generatedJieba(random);
        std::printf("dictionary (%zu singles, %zu phrases) and jieba tables generated in %.2f s\n", dict.singles.size(),
            dict.phrases.size(), bench::secondsSince(start));

        // The dictionary and tables are passed without std::move because withModel needs them
        // again below.
        const zerrant::MandarinG2P dictOnly(dict, jieba, nullptr);
        std::vector<std::string> texts;
        for (int r = 0; r < rounds; ++r)
            texts.push_back(generatedText(random, 5));
        const auto plain = timeTexts(dictOnly, texts);
        std::printf("dictionary only: %.3f ms per 100 characters (%d texts, 5 polyphones each, jieba on)\n",
            plain.seconds / rounds * 1e3, rounds);

        const std::filesystem::path folder = std::filesystem::path(argv[1]) / "g2pw";
        start = bench::Clock::now();
        auto model = platform::CompiledModel::load(folder / "g2pw.mlmodelc");
        auto g2pw = std::make_shared<zerrant::MandarinG2pwModel>(model, zerrant::MandarinBertTokenizer::load(folder / "vocab.txt"),
            zerrant::MandarinPolyphoneCatalog::contentsOf(folder / "POLYPHONIC_CHARS.txt"),
            zerrant::KokoroAneConstants::g2pwMaxLength);
        std::printf("g2pW loaded (safety check included) in %.2f s\n", bench::secondsSince(start));

        const zerrant::MandarinG2P withModel(dict, jieba, g2pw);
        // The model run uses far fewer texts: 200 rounds give 5, and anything under 40 still gives
        // 1, which timeTexts needs.
        const int modelTexts = std::max(1, rounds / 40);
        std::vector<std::string> polyphonic;
        for (int r = 0; r < modelTexts; ++r)
            polyphonic.push_back(generatedText(random, 5));
        platform::setPredictionObserver(&bench::PredictionSpans::record);
        const auto resolved = timeTexts(withModel, polyphonic);
        platform::setPredictionObserver(nullptr);
        // Divides the whole wall time, not just the covered part, by the number of predictions: 1
        // s over 25 predictions is 40 ms. The lower bound of 1 avoids dividing by zero when the
        // model was not called.
        const double perPolyphone = resolved.seconds / static_cast<double>(std::max<size_t>(resolved.predictions, 1));
        std::printf("with g2pW: %zu predictions over %d texts, %.1f ms per polyphone, %.1f ms per 100 characters; "
                    "outside predictions %.2f%%\n",
            resolved.predictions, modelTexts, perPolyphone * 1e3, resolved.seconds / modelTexts * 1e3,
            (resolved.seconds - resolved.covered) / resolved.seconds * 100);
        std::printf("load average after: %s\n", bench::loadAverage().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
