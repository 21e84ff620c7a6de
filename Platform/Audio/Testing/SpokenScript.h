#pragma once

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioFormat.h"

#include <string>
#include <string_view>
#include <vector>

// Speech of known words, for the tests and benchmarks that measure a
// recogniser on real weights: espeak-ng speaks each line, and the script
// knows where every line's sound starts and ends.
namespace platform::testsupport {

struct ScriptLine {
    std::string text;
    // An espeak-ng voice: "en-us", "en-gb+f3" (a variant after "+").
    std::string voice = "en-us";
    // Silence after the line, in seconds.
    double pauseAfter = 1.0;
    // Gain of the line's samples (espeak-ng speaks at about 0.5 peak).
    float gain = 1.0f;
    // When given, espeak-ng's arguments in place of the voice and the
    // script's speed ({"-v", "en+f3", "-p", "75"}).
    std::vector<std::string> arguments;
};

struct SpokenLine {
    std::string text;
    // Where the line's sound is in the script's audio, in seconds: the
    // first and last sample above a faint threshold.
    double start = 0;
    double end = 0;
};

struct SpokenScript {
    AudioBuffer audio;
    std::vector<SpokenLine> lines;

    // Every line's text, one space apart.
    std::string text() const;
};

// The lines spoken one after another in `format` (every channel alike),
// after `leadingSilence` seconds. Throws std::runtime_error when espeak-ng
// cannot be run or says nothing.
SpokenScript speakScript(const std::vector<ScriptLine>& lines, const AudioFormat& format, double leadingSilence = 0.5);

// The words of `text` as a transcript is scored: lower case, letters,
// digits and inner apostrophes only, hyphens splitting words.
std::vector<std::string> scoredWords(std::string_view text);

// Word error rate of `hypothesis` against `reference`: the fewest word
// substitutions, deletions and insertions that turn one into the other,
// over the reference's word count (scoredWords on both).
double wordErrorRate(std::string_view reference, std::string_view hypothesis);

} // namespace platform::testsupport
