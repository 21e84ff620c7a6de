/*
 * Computes two-syllable words from an index and gives the same words to the recogniser's tokenizer
 * and to the embedding vocabulary, so a change to the letters or to kWordCount reaches both. The
 * meeting audio is made separately from tones and noise, and does not speak these words. Its sound
 * depends on the order of draws from one seeded generator.
 */
#include "bench/VondrelMac/GeneratedMeeting.h"

#include "Platform/ML/Testing/TinyBert.h"
#include "Platform/Tokenizers/Testing/TokenizerFiles.h"
#include "Platform/Values/Json.h"
#include "Quarlek/Testing/WhisperTestTokenizer.h"
#include "VondrelCore/Capture/WavFileWriter.h"

#include <cmath>
#include <random>
#include <span>
#include <utility>
#include <vector>

namespace vondrel::bench {

namespace fs = std::filesystem;

namespace {

const std::string kConsonants = "bdfgklmnprstvz";
const std::string kVowels = "aeiou";

// The index must be below 70, 14 consonants by 5 vowels: 43 takes consonant 8 and vowel 3, "po".
std::string syllable(size_t index)
{
    return {kConsonants[index / kVowels.size()], kVowels[index % kVowels.size()]};
}

// Splits the index into two base-70 digits: 1023 gives 14 and 43, so "fupo". Words stay distinct
// up to 4900 of them.
std::string word(size_t index)
{
    const size_t syllables = kConsonants.size() * kVowels.size();
    return syllable(index / syllables) + syllable(index % syllables);
}

} // namespace

std::string recogniserTokenizerJson()
{
    const size_t syllables = kConsonants.size() * kVowels.size();
    std::vector<std::pair<std::string, std::string>> merges;
    // The order of the three loops fixes the word ids: 256 bytes, 70 syllables and 70 syllables
    // with a space come first, so word w has id 396 + w.
    for (size_t s = 0; s < syllables; ++s)
        merges.emplace_back(syllable(s).substr(0, 1), syllable(s).substr(1));
    for (size_t s = 0; s < syllables; ++s)
        merges.emplace_back(" ", syllable(s));
    // Builds on both earlier sets: " fu" and "po" must exist as tokens before they can join.
    for (size_t w = 0; w < kWordCount; ++w)
        merges.emplace_back(std::string(" ").append(syllable(w / syllables)), syllable(w % syllables));
    std::vector<platform::testsupport::TestAddedToken> added;
    // Kept whole: a range over a member of a temporary would dangle.
    const auto special = platform::parseJson(quarlek::testsupport::whisperTestTokenizerJson());
    for (const auto& token : special.at("added_tokens"))
        added.push_back({token.at("id").get<int64_t>(), token.at("content").get<std::string>()});
    return platform::writeJson(platform::testsupport::byteLevelTokenizerJson(merges, added));
}

fs::path writeEmbeddingModel(const fs::path& folder)
{
    platform::testsupport::TinyBert bert;
    bert.vocabulary = {"[PAD]", "[UNK]", "[CLS]", "[SEP]", "[MASK]", ".", ",", ":", "?", "[", "]", "speaker"};
    // WordPiece marks a continuation with ##, so "42" becomes "4" and "##2" and both forms of a
    // digit are needed.
    for (char digit = '0'; digit <= '9'; ++digit) {
        bert.vocabulary.push_back(std::string(1, digit));
        bert.vocabulary.push_back(std::string("##") + digit);
    }
    for (size_t w = 0; w < kWordCount; ++w)
        bert.vocabulary.push_back(word(w));
    // The entries so far number 1056; fillers come last, so they leave the ids of the real ones
    // alone.
    for (int i = 0; bert.vocabulary.size() < 30522; ++i)
        bert.vocabulary.push_back("filler" + std::to_string(i));
    bert.hiddenSize = 384;
    bert.layerCount = 6;
    bert.headCount = 12;
    bert.intermediateSize = 1536;
    return bert.write(folder);
}

// Voices with their own pitch and timbre taking turns of 3 to 25 s, with
// pauses of 0.3 to 3 s between turns, a syllable rhythm within them and a
// faint noise floor, written second by second.
void writeMeeting(const fs::path& file, double minutes, int voices)
{
    constexpr double rate = 48000;
    struct Voice {
        double pitch;
        double brightness;
    };
    // `voices` must be 1 to 3, since it bounds the index into this list and is also a divisor.
    const std::vector<Voice> cast{{110, 0.55}, {205, 0.35}, {150, 0.7}};
    WavFileWriter writer(file, {static_cast<uint32_t>(rate), 1, WavFormat::Encoding::float32});
    std::mt19937 random(19);
    std::uniform_real_distribution<double> uniform(0, 1);
    std::normal_distribution<float> floor(0, 0.002f);
    const auto total = static_cast<int64_t>(minutes * 60 * rate);
    int64_t turnEnd = 0;
    int64_t pauseEnd = 0;
    int speaker = 0;
    double phase = 0;
    std::vector<float> second(static_cast<size_t>(rate));
    for (int64_t done = 0; done < total;) {
        // The last block may be short: 1.5 s is written as 48 000 and then 24 000 samples.
        const auto count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(rate), total - done));
        for (size_t i = 0; i < count; ++i) {
            const int64_t n = done + static_cast<int64_t>(i);
            if (n >= turnEnd) {
                // Both ends start at 0, so the meeting opens with a pause.
                pauseEnd = n + static_cast<int64_t>((0.3 + 2.7 * uniform(random)) * rate);
                turnEnd = pauseEnd + static_cast<int64_t>((3 + 22 * uniform(random)) * rate);
                // With three voices the step is 1 or 2, so nobody follows themselves; with one
                // voice the result stays 0.
                speaker = (speaker + 1 + static_cast<int>(uniform(random) * (voices - 1))) % voices;
            }
            float sample = floor(random);
            if (n >= pauseEnd) {
                const Voice& voice = cast[static_cast<size_t>(speaker)];
                const double t = static_cast<double>(n) / rate;
                // Phase is summed sample by sample, so the 6 % pitch wobble and a change of voice
                // cause no jump in it.
                phase += 2 * M_PI * voice.pitch * (1 + 0.06 * std::sin(2 * M_PI * 0.7 * t)) / rate;
                double value = 0;
                for (int h = 1; h <= 6; ++h)
                    value += std::pow(voice.brightness, h - 1) * std::sin(h * phase);
                const double syllables = std::abs(std::sin(M_PI * 4.2 * t));
                // The brightest voice's harmonics sum to at most 2.94, so the peak is about 0.44
                // and leaves headroom below 1.
                sample += static_cast<float>(0.15 * syllables * value);
            }
            second[i] = sample;
        }
        // Only `count` samples go out, because a short last block leaves older ones behind it in
        // the buffer.
        writer.write(std::span<const float>(second.data(), count));
        done += static_cast<int64_t>(count);
    }
    writer.close();
}

} // namespace vondrel::bench
