// Vocabulary boosting on the 110M CTC pair at real size (random weights, made
// by bench/ZerrantAudio/make_ctc_models.py), loaded through the model
// runtime, its safety check included. Ten minutes of generated audio go by in
// 15-s steps as the sliding-window recogniser takes them (each window the
// step's 15 s with 10 s before and 2 s after, clipped to the recording): the
// keyword spotter computes the window's CTC log-probabilities and spots a
// 100-term vocabulary in them, then the rescorer's term-centric pass rewrites
// the window's generated transcript (words near the terms among ordinary
// ones) against that matrix, with the recogniser's weight, margin and
// similarity for a vocabulary of that size. A bare loop makes the same
// predictions in the same run, window by window, before and after the
// spotter's in turns. The vocabulary is read from a text file with the CTC
// ids of the set, and the rescorer's tokenizer found, as the recogniser does
// it: through the variant's default folder, here a link in a scratch folder.
//
// Prints the real-time factor (processing seconds per audio second) of both
// and their ratio; the share of the boosted run outside predictions, with
// the spotter's part (log-softmax, stitching, placement tables and
// detection) and the rescoring's; the rescoring time per window and what its
// text helpers cost per call; the thread counts set.
//
//   /usr/bin/python3 bench/ZerrantAudio/make_ctc_models.py /tmp/ctc-models
//   OMP_WAIT_POLICY=PASSIVE build/bench/ZerrantAudio/vocabulary_boosting_benchmark /tmp/ctc-models [--threads N] [--minutes N]
//
// Threads: N (default: the CPUs this process may use, at most 6) for both the
// model runtime and BLAS. OMP_WAIT_POLICY=PASSIVE keeps idle OpenMP threads
// from spinning between predictions; set it in the environment, as the
// runtime reads it when it starts.

#include "ZerrantAudio/ASR/CustomVocabulary/ContextBiasingConstants.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CtcKeywordSpotter.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CtcModels.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CtcTokenizedVocabulary.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CustomVocabularyContext.h"
#include "ZerrantAudio/ASR/CustomVocabulary/VocabularyRescorer.h"
#include "ZerrantAudio/ASR/TokenTiming.h"

#include "Platform/Concurrency/AvailableProcessors.h"
#include "Platform/DSP/Blas.h"
#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/MultiArray.h"
#include "Platform/ML/PredictionObserver.h"
#include "bench/Support/CommandLine.h"
#include "bench/Support/ModelThreads.h"
#include "bench/Support/PredictionSpans.h"
#include "bench/Support/ScratchFolders.h"
#include "bench/Support/Timing.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

using namespace platform;
using namespace zerrant;
namespace fs = std::filesystem;

namespace {

using bench::Clock;

constexpr int kSampleRate = 16000;
constexpr int64_t kModelSamples = 240000; // one model pass, 15 s
constexpr int64_t kModelOverlap = 32000;  // between the passes of a longer window
// The sliding-window recogniser's default windows.
constexpr int64_t kStepSamples = 15 * kSampleRate;
constexpr int64_t kLeftContextSamples = 10 * kSampleRate;
constexpr int64_t kRightContextSamples = 2 * kSampleRate;
constexpr int kTerms = 100;
constexpr double kWordsPerSecond = 2.6;
constexpr double kNearMissShare = 0.12; // words that resemble a term
constexpr int kMaxThreads = 6;          // the machine is shared

// A voice-like recording: a gliding harmonic tone with noise and pauses.
std::vector<float> generatedAudio(int64_t samples)
{
    std::vector<float> audio(static_cast<size_t>(samples));
    std::mt19937 random(48);
    std::normal_distribution<float> noise(0, 0.02F);
    double phase = 0;
    for (int64_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        phase += 2 * M_PI * (140 + 60 * std::sin(2 * M_PI * 0.3 * t)) / kSampleRate;
        const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 0.7 * t); // syllable-rate swell and pauses
        audio[static_cast<size_t>(i)] = static_cast<float>(envelope * (0.3 * std::sin(phase) + 0.1 * std::sin(3 * phase))) + noise(random);
    }
    return audio;
}

// --- Vocabulary and transcripts

class WordMaker {
public:
    explicit WordMaker(uint32_t seed)
        : random_(seed)
    {
    }

    std::string syllable()
    {
        static const char* onsets[] = {"b", "c", "d", "f", "g", "k", "l", "m", "n", "p", "r", "s", "t", "v", "z", "br",
            "cl", "st", "tr", "pl", "gr", "sh", "ch", "th", "qu", "dr"};
        static const char* vowels[] = {"a", "e", "i", "o", "u", "ai", "ea", "ou", "io", "y"};
        static const char* codas[] = {"", "", "", "n", "r", "s", "x", "l", "m", "nd", "st"};
        return std::string(pick(onsets)) + pick(vowels) + pick(codas);
    }

    std::vector<std::string> syllables(int low, int high)
    {
        std::vector<std::string> parts(static_cast<size_t>(between(low, high)));
        for (auto& part : parts)
            part = syllable();
        return parts;
    }

    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    double unit() { return std::uniform_real_distribution<double>(0, 1)(random_); }
    std::mt19937& random() { return random_; }

private:
    template <size_t N>
    const char* pick(const char* (&items)[N])
    {
        return items[static_cast<size_t>(between(0, static_cast<int>(N) - 1))];
    }

    std::mt19937 random_;
};

std::string joined(const std::vector<std::string>& parts, const char* separator = "")
{
    std::string text;
    for (const auto& part : parts)
        text += (text.empty() ? "" : separator) + part;
    return text;
}

std::string capitalised(std::string word)
{
    if (!word.empty())
        word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    return word;
}

std::string lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// One generated term with the syllables its words are made of, to misspell it.
struct GeneratedTerm {
    std::string text;
    std::vector<std::vector<std::string>> words; // syllables per word
    std::vector<std::string> aliases;
};

// Names of two or three syllables, a fifth of them two words, some with a
// capitalised last syllable ("VeloRA") and some with an alias.
std::vector<GeneratedTerm> generatedTerms(WordMaker& maker)
{
    std::vector<GeneratedTerm> terms;
    std::set<std::string> seen;
    while (terms.size() < kTerms) {
        const size_t i = terms.size();
        GeneratedTerm term;
        term.words.push_back(maker.syllables(2, 3));
        if (i % 5 == 0)
            term.words.push_back(maker.syllables(1, 2));
        std::vector<std::string> written;
        for (const auto& syllables : term.words) {
            auto word = capitalised(joined(syllables));
            if (i % 7 == 3 && syllables.size() > 1) {
                auto last = syllables.back();
                for (char& c : last)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                word = capitalised(joined({syllables.begin(), syllables.end() - 1})) + last;
            }
            written.push_back(word);
        }
        term.text = joined(written, " ");
        if (!seen.insert(lowered(term.text)).second)
            continue;
        if (i % 6 == 1) // a spelling of the same name
            term.aliases.push_back(lowered(joined(term.words.front())) + maker.syllable());
        terms.push_back(std::move(term));
    }
    return terms;
}

// The terms in the vocabulary text format: "term: alias, alias".
void writeVocabulary(const fs::path& file, const std::vector<GeneratedTerm>& terms)
{
    std::ofstream out(file);
    out << "# generated names\n";
    for (const auto& term : terms)
        out << term.text << (term.aliases.empty() ? "" : ": " + joined(term.aliases, ", ")) << "\n";
    if (!out.flush())
        throw std::runtime_error("cannot write " + file.string());
}

// The recogniser's models root in a scratch folder, removed at the end, with
// the CTC set linked into it as its variant's default folder: the vocabulary
// and the rescorer's tokenizer load from there as the recogniser's do,
// without a fetch.
class ScratchModelsRoot {
public:
    explicit ScratchModelsRoot(const fs::path& setFolder)
    {
        std::string pattern = (fs::temp_directory_path() / "vocabulary-boosting-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a scratch folder");
        folder_ = pattern;
        vondrel::bench::useScratchFolders(folder_);
        const auto linked = CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m);
        fs::create_directories(linked.parent_path());
        fs::create_directory_symlink(fs::absolute(setFolder), linked);
    }
    ~ScratchModelsRoot()
    {
        std::error_code ignored;
        fs::remove_all(folder_, ignored); // the link, not what it points to
    }
    ScratchModelsRoot(const ScratchModelsRoot&) = delete;
    ScratchModelsRoot& operator=(const ScratchModelsRoot&) = delete;

    const fs::path& folder() const { return folder_; }

private:
    fs::path folder_;
};

// A transcribed word that resembles a term: the name split between
// syllables ("velo ra"), one letter changed, or for a two-word name one of
// its words changed.
std::vector<std::string> nearMiss(WordMaker& maker, const GeneratedTerm& term)
{
    std::vector<std::string> words;
    for (const auto& syllables : term.words)
        words.push_back(joined(syllables));
    const int kind = maker.between(0, 2);
    auto& word = words[static_cast<size_t>(maker.between(0, static_cast<int>(words.size()) - 1))];
    if (kind == 0 && term.words.size() == 1 && term.words.front().size() > 1) {
        const auto& syllables = term.words.front();
        const auto cut = static_cast<size_t>(maker.between(1, static_cast<int>(syllables.size()) - 1));
        return {joined({syllables.begin(), syllables.begin() + static_cast<std::ptrdiff_t>(cut)}),
            joined({syllables.begin() + static_cast<std::ptrdiff_t>(cut), syllables.end()})};
    }
    static const char letters[] = "aeiourstnl";
    word[static_cast<size_t>(maker.between(0, static_cast<int>(word.size()) - 1))] = letters[maker.between(0, static_cast<int>(sizeof(letters)) - 2)];
    return words;
}

struct WindowTranscript {
    std::string text;
    std::vector<TokenTiming> tokens;
};

// About 2.6 words a second over the window, times relative to its start;
// each word in pieces of two to four letters, the first marked as a word start.
WindowTranscript generatedTranscript(WordMaker& maker, const std::vector<GeneratedTerm>& terms,
    const std::vector<std::string>& ordinaryWords, double seconds)
{
    std::vector<std::string> words;
    const auto count = static_cast<size_t>(seconds * kWordsPerSecond);
    while (words.size() < count) {
        if (maker.unit() < kNearMissShare) {
            for (auto& word : nearMiss(maker, terms[static_cast<size_t>(maker.between(0, kTerms - 1))]))
                words.push_back(std::move(word));
        } else {
            words.push_back(ordinaryWords[static_cast<size_t>(maker.between(0, static_cast<int>(ordinaryWords.size()) - 1))]);
        }
    }
    WindowTranscript transcript;
    transcript.text = joined(words, " ");
    const double slot = seconds / static_cast<double>(words.size());
    for (size_t w = 0; w < words.size(); ++w) {
        const auto& word = words[w];
        const double start = slot * static_cast<double>(w);
        const double spoken = slot * 0.8;
        size_t at = 0;
        while (at < word.size()) {
            const size_t length = std::min(word.size() - at, static_cast<size_t>(maker.between(2, 4)));
            TokenTiming token;
            token.token = (at == 0 ? "\u2581" : "") + word.substr(at, length);
            token.tokenId = static_cast<int>(std::hash<std::string>{}(token.token) % 8192);
            token.startTime = start + spoken * static_cast<double>(at) / static_cast<double>(word.size());
            token.endTime = start + spoken * static_cast<double>(at + length) / static_cast<double>(word.size());
            token.confidence = 0.9F;
            transcript.tokens.push_back(std::move(token));
            at += length;
        }
    }
    return transcript;
}

// Common words, stopwords among them, and short made-up ones.
std::vector<std::string> ordinaryWords(WordMaker& maker)
{
    std::vector<std::string> words = {"the", "and", "we", "should", "look", "at", "numbers", "for", "next", "quarter",
        "team", "said", "that", "it", "was", "going", "well", "but", "there", "are", "some", "open", "questions",
        "about", "budget", "release", "customers", "meeting", "tomorrow", "morning", "project", "review", "today",
        "people", "really", "think", "right", "thing", "because", "plan", "data", "model", "version", "support",
        "need", "time", "week", "call", "update", "sales", "market", "design", "product", "issue", "question"};
    for (int i = 0; i < 150; ++i)
        words.push_back(joined(maker.syllables(1, 2)));
    return words;
}

// --- The two loops

// One recogniser window: where it starts in the recording and how long it is.
struct Window {
    int64_t start = 0;
    int64_t length = 0;
};

std::vector<Window> recogniserWindows(int64_t total)
{
    std::vector<Window> windows;
    for (int64_t step = 0; step < total; step += kStepSamples) {
        const int64_t start = std::max<int64_t>(0, step - kLeftContextSamples);
        const int64_t end = std::min(total, step + kStepSamples + kRightContextSamples);
        windows.push_back({start, end - start});
    }
    return windows;
}

// The model passes the spotter makes for a window: 15-s passes 13 s apart.
std::vector<Window> modelPasses(int64_t length)
{
    std::vector<Window> passes;
    for (int64_t start = 0; start < length; start += kModelSamples - kModelOverlap) {
        passes.push_back({start, std::min(kModelSamples, length - start)});
        if (start + kModelSamples >= length)
            break;
    }
    return passes;
}

// A pass's two predictions with nothing around them: the audio copied into
// the mel model's input, the mel features handed to the encoder.
void barePass(const CtcModels& models, const float* samples, int64_t count)
{
    MultiArray audio({1, kModelSamples}, MultiArrayDataType::float32);
    std::copy(samples, samples + count, audio.data<float>());
    MultiArray length({1}, MultiArrayDataType::int32);
    length.setValue(0, static_cast<double>(count));
    const auto features = models.melSpectrogram().prediction(DictionaryFeatureProvider{{"audio", audio}, {"audio_length", length}});
    const auto melFeatures = features.multiArray("melspectrogram_features");
    const auto melLength = features.multiArray("mel_length");
    if (!melFeatures || !melLength)
        throw std::runtime_error("mel outputs missing");
    const auto encoded = models.encoder().prediction(
        DictionaryFeatureProvider{{"melspectrogram_features", *melFeatures}, {"mel_length", *melLength}});
    if (!encoded.multiArray("ctc_head_raw_output"))
        throw std::runtime_error("encoder output missing");
}

void bareWindow(const CtcModels& models, std::span<const float> window)
{
    for (const auto& pass : modelPasses(static_cast<int64_t>(window.size())))
        barePass(models, window.data() + pass.start, pass.length);
}

struct Figures {
    double bare = 0;      // the bare loop's predictions
    double boosted = 0;   // spotting and rescoring
    double covered = 0;   // by the boosted run's predictions
    double spotting = 0;  // spotKeywordsWithLogProbs
    double detection = 0; // the detections alone, on the same matrices
    double rescoring = 0;
    double slowestRescoring = 0;
    size_t predictions = 0;
    size_t barePredictions = 0;
    size_t frames = 0;
    size_t words = 0;
    size_t detections = 0;
    size_t replacements = 0;
    size_t modifiedWindows = 0;
};

void timedBareWindow(const CtcModels& models, std::span<const float> samples, Figures& figures)
{
    bench::PredictionSpans::shared().take();
    const auto start = Clock::now();
    bareWindow(models, samples);
    figures.bare += bench::secondsSince(start);
    figures.barePredictions += bench::PredictionSpans::shared().take().size();
}

// What the recogniser's rescoring of a window works with.
struct Boosting {
    const CtcKeywordSpotter& spotter;
    const VocabularyRescorer& rescorer;
    const CustomVocabularyContext& vocabulary;
    float cbw;
    float minSimilarity;
};

// A window as the recogniser rescores it: spotted, then its transcript
// rescored term by term against the matrix.
void boostedWindow(const Boosting& boosting, std::span<const float> samples, const WindowTranscript& transcript,
    Figures& figures)
{
    bench::PredictionSpans::shared().take();
    const auto start = Clock::now();
    const auto spot = boosting.spotter.spotKeywordsWithLogProbs(samples, boosting.vocabulary);
    const auto spotted = Clock::now();
    VocabularyRescorer::RescoreOutput output;
    if (!spot.logProbs.empty())
        output = boosting.rescorer.rescoreTermCentric(transcript.text, transcript.tokens, spot.logProbs,
            spot.frameDuration, boosting.cbw, ContextBiasingConstants::defaultMarginSeconds, boosting.minSimilarity);
    const auto end = Clock::now();
    const auto spans = bench::PredictionSpans::totals(bench::PredictionSpans::shared().take(), start, end);
    const double rescoring = std::chrono::duration<double>(end - spotted).count();
    figures.boosted += std::chrono::duration<double>(end - start).count();
    figures.spotting += std::chrono::duration<double>(spotted - start).count();
    figures.covered += spans.covered; // all the spotter's: the rescorer predicts nothing
    figures.predictions += spans.count;
    figures.rescoring += rescoring;
    figures.slowestRescoring = std::max(figures.slowestRescoring, rescoring);
    figures.frames += spot.logProbs.size();
    figures.words += VocabularyRescorer::buildWordTimings(transcript.tokens).size();
    figures.detections += spot.detections.size();
    figures.replacements += output.replacements.size();
    figures.modifiedWindows += output.wasModified ? 1 : 0;

    // Untimed: the detections alone on the same matrix, to tell the
    // placement tables from the log-softmax and stitching.
    const auto detectionStart = Clock::now();
    boosting.spotter.spotKeywordsFromLogProbs(spot.logProbs, spot.frameDuration, boosting.vocabulary);
    figures.detection += bench::secondsSince(detectionStart);
}

// What the term-centric pass repeats for every term and word of a window:
// a transcribed word's normalisation and its similarity to a term's form.
void reportTextHelpers(const CustomVocabularyContext& vocabulary, const std::vector<VocabularyRescorer::WordTiming>& words)
{
    size_t calls = 0;
    float sink = 0;
    auto start = Clock::now();
    for (size_t t = 0; t < vocabulary.terms.size(); ++t)
        for (const auto& word : words) {
            sink += static_cast<float>(VocabularyRescorer::normalizeText(word.word).size());
            ++calls;
        }
    const double normalizing = bench::secondsSince(start);
    start = Clock::now();
    for (const auto& term : vocabulary.terms)
        for (const auto& word : words)
            sink += VocabularyRescorer::stringSimilarity(word.word, term.textLowercased());
    const double comparing = bench::secondsSince(start);
    std::printf("  the rescorer's text helpers, once per term and word (%zu calls, as a window's pass makes them at "
                "the least): normalizeText %.2f us per call (%.1f ms), stringSimilarity %.2f us per call (%.1f ms)%s\n",
        calls, 1e6 * normalizing / static_cast<double>(calls), 1000 * normalizing,
        1e6 * comparing / static_cast<double>(calls), 1000 * comparing, sink < 0 ? "." : "");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: OMP_WAIT_POLICY=PASSIVE %s <models directory> [--threads N] [--minutes N]\n", argv[0]);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bench::Options options(argc, argv, 2);
    const int threads = options.integer("--threads", std::min(kMaxThreads, platform::availableProcessors()), 1);
    const int minutes = options.integer("--minutes", 10, 1);
    fs::path folder = argv[1];
    if (!fs::exists(folder / "AudioEncoder.mlmodelc"))
        folder /= "parakeet-ctc-110m-coreml";

    try {
        bench::useThreads(threads);
        std::printf("load average before: %s\n", bench::loadAverage().c_str());

        const ScratchModelsRoot root(folder);
        WordMaker maker(25);
        const auto terms = generatedTerms(maker);
        const auto vocabularyFile = root.folder() / "vocabulary.txt";
        writeVocabulary(vocabularyFile, terms);
        auto start = Clock::now();
        const auto loaded = CustomVocabularyContext::loadWithCtcTokens(vocabularyFile, CtcModelVariant::ctc110m);
        const auto& models = loaded.models;
        const auto& vocabulary = loaded.vocab;
        std::printf("vocabulary and CTC models loaded (safety check included) in %.2f s; %zu CTC vocabulary entries\n",
            bench::secondsSince(start), models.vocabulary().size());
        // As the recogniser builds them: the blank is the vocabulary's size,
        // the rescorer's tokenizer the variant's default folder's.
        const CtcKeywordSpotter spotter(models, static_cast<int64_t>(models.vocabulary().size()));
        const auto rescorer = VocabularyRescorer::create(spotter, vocabulary);
        const auto ordinary = ordinaryWords(maker);
        const auto sizeConfig = ContextBiasingConstants::rescorerConfig(static_cast<int64_t>(vocabulary.terms.size()));
        const float minSimilarity = std::max(sizeConfig.minSimilarity, vocabulary.minSimilarity);
        size_t termTokens = 0;
        for (const auto& term : vocabulary.terms)
            termTokens += term.ctcTokenIds->size();
        std::printf("vocabulary: %zu terms of %.1f CTC tokens on average; rescoring with cbw %.2f, margin %.1f s, "
                    "minimum similarity %.2f\n",
            vocabulary.terms.size(), static_cast<double>(termTokens) / static_cast<double>(vocabulary.terms.size()),
            sizeConfig.cbw, ContextBiasingConstants::defaultMarginSeconds, minSimilarity);

        const int64_t total = int64_t{minutes} * 60 * kSampleRate;
        const auto audio = generatedAudio(total);
        const auto windows = recogniserWindows(total);
        std::vector<WindowTranscript> transcripts;
        for (const auto& window : windows)
            transcripts.push_back(generatedTranscript(maker, terms, ordinary, static_cast<double>(window.length) / kSampleRate));
        const auto samplesOf = [&](const Window& window) {
            return std::span<const float>(audio.data() + window.start, static_cast<size_t>(window.length));
        };
        bareWindow(models, samplesOf(windows.front())); // first calls optimise the graphs

        // Window by window, the bare predictions and the boosted ones, in
        // turns first, so both see the same load on the machine.
        Figures figures;
        const Boosting boosting{spotter, rescorer, vocabulary, sizeConfig.cbw, minSimilarity};
        setPredictionObserver(&bench::PredictionSpans::record);
        for (size_t w = 0; w < windows.size(); ++w) {
            const auto samples = samplesOf(windows[w]);
            if (w % 2 == 0)
                timedBareWindow(models, samples, figures);
            boostedWindow(boosting, samples, transcripts[w], figures);
            if (w % 2 == 1)
                timedBareWindow(models, samples, figures);
        }
        setPredictionObserver(nullptr);

        const double audioSeconds = static_cast<double>(total) / kSampleRate;
        const auto count = static_cast<double>(windows.size());
        std::printf("%zu windows over %.0f s of audio (15-s steps, 10 s before and 2 s after), %zu model passes, "
                    "%.0f frames and %.0f words per window\n",
            windows.size(), audioSeconds, figures.barePredictions / 2, static_cast<double>(figures.frames) / count,
            static_cast<double>(figures.words) / count);
        std::printf("bare loop: real-time factor %.4f (%.1f x real time), %.3f s per window\n", figures.bare / audioSeconds,
            audioSeconds / figures.bare, figures.bare / count);
        std::printf("spotting and rescoring: real-time factor %.4f (%.1f x real time), %.3f x the bare loop\n",
            figures.boosted / audioSeconds, audioSeconds / figures.boosted, figures.boosted / figures.bare);
        std::printf("  its %zu predictions took %.2f s, the bare loop's %zu %.2f s (%.3f x: what the machine's load "
                    "does to the same predictions)\n",
            figures.predictions, figures.covered, figures.barePredictions, figures.bare, figures.covered / figures.bare);
        const double outside = figures.boosted - figures.covered;
        const double spotterOwn = figures.spotting - figures.covered;
        std::printf("  outside predictions: %.2f%% of %.2f s (target under 10%%): spotter %.3f s (placement tables and "
                    "detection %.3f s, log-softmax, stitching and the rest %.3f s), rescoring %.3f s\n",
            100 * outside / figures.boosted, figures.boosted, spotterOwn, figures.detection,
            spotterOwn - figures.detection, figures.rescoring);
        std::printf("  rescoring per window: %.2f ms on average, %.2f ms at most\n", 1000 * figures.rescoring / count,
            1000 * figures.slowestRescoring);
        std::printf("  %zu detections, %zu replacements in %zu of %zu windows\n", figures.detections,
            figures.replacements, figures.modifiedWindows, windows.size());
        reportTextHelpers(vocabulary, VocabularyRescorer::buildWordTimings(transcripts.front().tokens));
        std::printf("load average after: %s\n", bench::loadAverage().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
