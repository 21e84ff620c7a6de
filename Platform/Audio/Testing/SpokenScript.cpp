/*
 * Makes speech of known words with espeak-ng and scores transcripts against those words.
 * speakScript has each line spoken into a file in one temporary folder, trims the silence around
 * the sound, appends it to a single mono track and notes its start and end from the track's
 * length. The finished track is then copied to every channel. For scoring, wordErrorRate passes
 * both texts through scoredWords and counts the word edits between them.
 */
#include "Platform/Audio/Testing/SpokenScript.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Process/ChildProcess.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

namespace platform::testsupport {

namespace {

// espeak-ng pads its speech with a little silence and fades in from zero.
constexpr float kSoundThreshold = 1e-3f;

std::vector<float> spokenSamples(const TemporaryFolder& scratch, const ScriptLine& line, double sampleRate)
{
    // Every line is written to the same file name, so its samples must be read before the next
    // line is spoken.
    const auto file = scratch / "line.wav";
    auto arguments = line.arguments.empty() ? std::vector<std::string>{"-v", line.voice, "-s", "160"} : line.arguments;
    // The "--" ends the options, so a text that begins with a dash is spoken and not parsed.
    arguments.insert(arguments.end(), {"-w", file.string(), "--", line.text});
    const auto espeak = ChildProcess::launch({.executable = "/usr/bin/espeak-ng", .arguments = std::move(arguments)});
    const auto ended = espeak->wait();
    if (ended.reason != ProcessTermination::Reason::exit || ended.status != 0) {
        std::string voice = line.arguments.empty() ? line.voice : "";
        for (const auto& argument : line.arguments)
            voice += (voice.empty() ? "" : " ") + argument;
        throw std::runtime_error("espeak-ng could not speak \"" + line.text + "\" in the voice " + voice);
    }
    auto samples = readAudioFile(file, {sampleRate, 1}).takeChannels().front();
    const auto loud = [](float sample) { return std::fabs(sample) > kSoundThreshold; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    // base() of the reverse match points one past the last loud sample. With no loud sample, first
    // is the end and last the beginning, which the check below catches.
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    if (first >= last)
        throw std::runtime_error("espeak-ng said nothing for \"" + line.text + "\"");
    std::vector<float> sound(first, last);
    // The gain comes after the trimming, so a quiet line keeps the same bounds as a loud one.
    for (float& sample : sound)
        sample *= line.gain;
    return sound;
}

} // namespace

std::string SpokenScript::text() const
{
    std::string joined;
    for (const auto& line : lines)
        joined += (joined.empty() ? "" : " ") + line.text;
    return joined;
}

SpokenScript speakScript(const std::vector<ScriptLine>& lines, const AudioFormat& format, double leadingSilence)
{
    const TemporaryFolder scratch("vondrel-speech-");
    const double rate = format.sampleRate;
    std::vector<float> mono(size_t(std::lround(leadingSilence * rate)), 0.0f);
    SpokenScript script;
    for (const auto& line : lines) {
        const auto sound = spokenSamples(scratch, line, rate);
        // Times come from the samples laid down so far, so the rounding of pauses cannot add up.
        // At 16000 Hz, a lead of 0.5 s is 8000 samples, and 16000 samples of sound then run from
        // 0.5 to 1.5.
        const double start = double(mono.size()) / rate;
        mono.insert(mono.end(), sound.begin(), sound.end());
        script.lines.push_back({line.text, start, double(mono.size()) / rate});
        mono.resize(mono.size() + size_t(std::lround(line.pauseAfter * rate)), 0.0f);
    }
    std::vector<std::vector<float>> channels(size_t(std::max(format.channelCount, 1)), mono);
    script.audio = AudioBuffer::fromChannels(rate, std::move(channels));
    return script;
}

std::vector<std::string> scoredWords(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    const auto finish = [&] {
        // Closing quotes go, so "dogs'" scores as "dogs". Opening ones never get in, because an
        // apostrophe is taken only after a letter or digit.
        while (!word.empty() && word.back() == '\'')
            word.pop_back();
        if (!word.empty())
            words.push_back(word);
        word.clear();
    };
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up belong to multi-byte UTF-8 characters, which must not split a word.
        if (std::isalnum(byte) || byte >= 0x80)
            word += char(std::tolower(byte));
        else if (c == '\'' && !word.empty())
            word += c;
        else
            finish();
    }
    finish();
    return words;
}

double wordErrorRate(std::string_view reference, std::string_view hypothesis)
{
    const auto said = scoredWords(reference);
    const auto heard = scoredWords(hypothesis);
    if (said.empty())
        return heard.empty() ? 0.0 : 1.0;
    // Edit distance over words, one row at a time.
    std::vector<size_t> previous(heard.size() + 1), current(heard.size() + 1);
    for (size_t j = 0; j <= heard.size(); ++j)
        previous[j] = j;
    for (size_t i = 1; i <= said.size(); ++i) {
        current[0] = i;
        for (size_t j = 1; j <= heard.size(); ++j)
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (said[i - 1] == heard[j - 1] ? 0 : 1)});
        std::swap(previous, current);
    }
    // The last swap left the final row in `previous`. "a b c" heard as "a x c d" needs two edits,
    // so 2/3; many extra words can push the rate above 1.
    return double(previous[heard.size()]) / double(said.size());
}

} // namespace platform::testsupport
