// The four Supertonic-3 models at about their real size (make_supertonic_models.py
// writes them with random weights) through Supertonic3Manager: 1000 characters
// of English and of Korean at 8 denoising steps. Prints the real-time factor
// (seconds of audio per second of compute) and the share of the time outside
// predictions (text processing, noise, tensors, joining) against the time the
// run's own predictions cover.
//
//   /usr/bin/python3 bench/ZerrantAudio/make_supertonic_models.py /tmp/supertonic-bench
//   OMP_WAIT_POLICY=PASSIVE build/bench/ZerrantAudio/supertonic3_benchmark /tmp/supertonic-bench [--threads N] [--rounds N]

#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Manager.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3VoiceStyle.h"

#include "Platform/Concurrency/AvailableProcessors.h"
#include "Platform/DSP/Blas.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/PredictionObserver.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/Utf8.h"
#include "bench/Support/CommandLine.h"
#include "bench/Support/ModelThreads.h"
#include "bench/Support/PredictionSpans.h"
#include "bench/Support/Timing.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <random>
#include <string>

namespace {

// Bounds the default thread count, not a value given with --threads.
constexpr int kMaxThreads = 6;

// Strings words together with punctuation until there are enough characters. The fixed seed yields
// the same text on each run.
std::string englishText(size_t characters)
{
    static const char* words[] = {"the", "morning", "meeting", "covered", "budget", "plans", "and", "a", "new",
        "schedule", "for", "our", "team", "which", "everyone", "agreed", "to", "review", "before", "Friday"};
    std::mt19937 random(7);
    std::string text;
    int inSentence = 0;
    while (platform::characterCount(text) < characters) {
        text += words[random() % std::size(words)];
        ++inSentence;
        // From the ninth word on, each word has a one in four chance of being followed by
        // punctuation; before that it gets a plain space. This keeps sentences from being very
        // short at the start.
        if (inSentence > 8 && random() % 4 == 0) {
            text += random() % 3 == 0 ? ", " : ". ";
            // The counter returns to 0 only half the time. Otherwise it stays above 8, so the very
            // next word may get punctuation again, which varies the sentence lengths.
            inSentence = random() % 2 ? 0 : inSentence;
        } else {
            text += " ";
        }
    }
    // The last word and its separator can overshoot, so the text is cut to exactly the wanted
    // number of characters, possibly in mid-word.
    return platform::characterPrefix(text, characters);
}

std::string koreanText(size_t characters)
{
    std::mt19937 random(11);
    std::string text;
    while (platform::characterCount(text) < characters) {
        // Each word has 2 to 4 syllables. The offset runs from 0 to 11171, so the code points span
        // U+AC00 to U+D7A3, the whole block of precomposed Hangul syllables. Each takes three
        // bytes in UTF-8, which is why the length is counted in characters and not with size().
        for (int syllables = 2 + static_cast<int>(random() % 3); syllables > 0; --syllables)
            platform::appendUtf8(text, static_cast<char32_t>(0xAC00 + random() % 11172));
        // About one word in six ends a sentence, so sentences average around six words.
        text += random() % 6 == 0 ? ". " : " ";
    }
    return platform::characterPrefix(text, characters);
}

zerrant::Supertonic3VoiceStyle randomVoice()
{
    std::mt19937 random(5);
    std::normal_distribution<float> normal(0.0f, 0.5f);
    // The value counts must equal the products of the shapes beside them: 1 x 50 x 256 = 12800 and
    // 1 x 8 x 16 = 128.
    zerrant::Supertonic3VoiceStyle voice{"bench", std::vector<float>(12800), {1, 50, 256}, std::vector<float>(128), {1, 8, 16}};
    // Both arrays draw from the same generator, so the order of these two loops decides which
    // values each one gets.
    for (auto& value : voice.ttlValues)
        value = normal(random);
    for (auto& value : voice.dpValues)
        value = normal(random);
    return voice;
}

// Does no warm-up of its own: main must have synthesized in this language before, and must have
// installed the observer for the spans to exist.
void timeText(const char* label, const zerrant::Supertonic3Manager& manager, const std::string& text,
    const std::string& language, const zerrant::Supertonic3VoiceStyle& voice, int rounds)
{
    // Computed before the clock starts and used only for the chunk count in the printed line.
    const auto chunks = zerrant::Supertonic3Manager::speechChunks(text, language);
    // Drops spans recorded earlier, such as those of the previous language.
    bench::PredictionSpans::shared().take();
    const auto start = bench::Clock::now();
    double audioSeconds = 0;
    // Adds up the audio of all rounds, turning samples into seconds at 44100 per second. The 8 is
    // the number of denoising steps.
    for (int r = 0; r < rounds; ++r)
        audioSeconds += static_cast<double>(manager.synthesize(text, language, voice, 8, 1.05f, 0.3f).samples.size()) / 44100.0;
    const auto end = bench::Clock::now();
    const auto spans = bench::PredictionSpans::totals(bench::PredictionSpans::shared().take(), start, end);
    // Wall time here is the total over all rounds, as is the audio. Their ratio needs no division
    // by the rounds, while the seconds printed below do. Two rounds of 60 s of audio in 40 s
    // altogether print 60 s in 20 s and a factor of 3.
    const double wall = std::chrono::duration<double>(end - start).count();
    std::printf("%-8s %4zu characters, %2zu chunks, %6.1f s of audio in %6.2f s: real-time factor %5.2f; predictions "
                "cover %6.2f s (%zu), outside predictions %.2f%%\n",
        label, platform::characterCount(text), chunks.size(), audioSeconds / rounds, wall / rounds, audioSeconds / wall,
        spans.covered / rounds, spans.count / static_cast<size_t>(rounds), (wall - spans.covered) / wall * 100);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: OMP_WAIT_POLICY=PASSIVE %s <base folder> [--threads N] [--rounds N]\n", argv[0]);
        return 2;
    }
    // Flushes at each line end, so progress shows during long runs even when the output is
    // redirected.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bench::Options options(argc, argv, 2);
    const int threads = options.integer("--threads", std::min(kMaxThreads, platform::availableProcessors()), 1);
    const int rounds = options.integer("--rounds", 2, 1);
    ::unsetenv("CI");

    // Failures in loading or synthesis are reported with exit code 1; wrong usage has already
    // returned 2.
    try {
        bench::useThreads(threads);
        std::printf("load average before: %s\n", bench::loadAverage().c_str());

        zerrant::Supertonic3Manager manager(std::filesystem::path(argv[1]), platform::ComputeUnits::cpuOnly);
        const auto start = bench::Clock::now();
        // Must come before the first synthesis; its time is printed separately and doesn't enter
        // the factors.
        manager.initialize();
        std::printf("models loaded (safety check included) in %.2f s\n", bench::secondsSince(start));

        // One voice serves both languages, so the difference between their figures comes from the
        // text and not from the style values.
        const auto voice = randomVoice();
        // The first predictions optimise the graphs: one untimed chunk per language.
        manager.synthesize("A first sentence to warm up.", "en", voice, 8, 1.05f, 0.3f);
        // The escapes spell five Hangul syllables and a full stop, keeping the source file itself
        // in ASCII.
        manager.synthesize("\uC548\uB155\uD558\uC138\uC694.", "ko", voice, 8, 1.05f, 0.3f);

        // Set after the warm-up calls, so their predictions aren't recorded at all.
        platform::setPredictionObserver(&bench::PredictionSpans::record);
        timeText("English", manager, englishText(1000), "en", voice, rounds);
        timeText("Korean", manager, koreanText(1000), "ko", voice, rounds);
        // Recording stops once both languages are measured.
        platform::setPredictionObserver(nullptr);
        std::printf("load average after: %s\n", bench::loadAverage().c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
