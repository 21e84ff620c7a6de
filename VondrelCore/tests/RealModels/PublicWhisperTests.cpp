#include "VondrelCore/Testing/PublicWhisper.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/Testing/AudioSignals.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Quarlek/Engine/Quarlek.h"
#include "Quarlek/Records/TranscriptionResult.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace vondrel;
using namespace vondrel::testsupport;
namespace fs = std::filesystem;
using platform::testsupport::ScriptLine;
using platform::testsupport::SpokenScript;

namespace {

// A transcribed file: its script, where it was written and what came back.
struct Heard {
    SpokenScript script;
    fs::path file;
    std::vector<TranscribedSegment> segments;
};

// The bounds are a little above what each model measured here (greedy
// decoding gives the same words on every run), so a regression fails.
struct Model {
    std::string name;
    // Word error rate of each spoken file of `files()`, in order.
    std::vector<double> worstErrorRate;
    // Share of a file's lines whose middle falls in a segment that has at
    // least half of the line's words.
    double fewestAligned;
    // Word error rate of the spoken names with the glossary as the prompt.
    // The English-only tiny model tends to recite the glossary instead of
    // the speech, and its bound says so.
    double worstPromptedErrorRate;
};

std::ostream& operator<<(std::ostream& out, const Model& model) { return out << model.name; }

struct File {
    const char* name;
    const char* fileName;
    platform::AudioEncoding encoding;
    std::vector<ScriptLine> lines;
};

// The two voices by turns, the second higher and quieter.
std::vector<ScriptLine> inTurns(size_t first, size_t count, double pause, size_t secondVoiceFrom = 1)
{
    std::vector<ScriptLine> lines;
    for (size_t i = 0; i < count; ++i) {
        const bool second = (i + secondVoiceFrom) % 2 == 0;
        lines.push_back({meetingSentences()[(first + i) % meetingSentences().size()], second ? "en-gb+f3" : "en-us", pause,
            second ? 0.6f : 1.0f});
    }
    return lines;
}

// 25 s of one voice; 66 s of two voices as MP3; 2 min 36 s of two voices
// with 25 s of silence in the middle.
const std::vector<File>& files()
{
    static const std::vector<File> all = [] {
        std::vector<File> made;
        auto one = inTurns(0, 6, 0.8);
        for (auto& line : one)
            line = {line.text, "en-us", 0.8, 1.0f};
        made.push_back({"one voice, WAV", "one-voice.wav", {"pcm_s16le"}, one});
        made.push_back({"two voices, MP3", "two-voices.mp3", {"libmp3lame", 128000}, inTurns(6, 14, 1.5)});
        auto long_ = inTurns(0, 20, 1.0);
        long_.back().pauseAfter = 25;
        for (const auto& line : inTurns(12, 12, 0.7, 0))
            long_.push_back(line);
        made.push_back({"long, with silence, WAV", "long.wav", {"pcm_s16le"}, long_});
        return made;
    }();
    return all;
}

// Each file spoken at 44.1 kHz in stereo and transcribed as the program
// does, once per model and process.
const std::vector<Heard>& heard(const Model& model, QuarlekEngine& engine)
{
    static std::map<std::string, std::vector<Heard>> byModel;
    static const platform::TemporaryFolder scratch("vondrel-speech-");
    auto& found = byModel[model.name];
    if (found.empty())
        for (const auto& file : files()) {
            Heard one{platform::testsupport::speakScript(file.lines, {44100, 2}), scratch / file.fileName, {}};
            platform::writeAudioFile(one.file, one.script.audio, file.encoding);
            one.segments = engine.transcribe(one.file, std::nullopt, std::string("en"));
            found.push_back(std::move(one));
        }
    return found;
}

double alignedShare(const Heard& heard)
{
    size_t aligned = 0;
    for (const auto& line : heard.script.lines) {
        const double middle = (line.start + line.end) / 2;
        for (const auto& segment : heard.segments)
            if (segment.startSec <= middle && middle <= segment.endSec
                && sharedWords(line.text, segment.text) * 2 >= platform::testsupport::scoredWords(line.text).size())
                ++aligned;
    }
    return double(aligned) / double(heard.script.lines.size());
}

class PublicWhisper : public ::testing::TestWithParam<Model> {
protected:
    void SetUp() override
    {
        std::string skipped;
        engine_ = publicWhisperEngine(GetParam().name, &skipped);
        if (!engine_)
            GTEST_SKIP() << skipped;
    }

    std::shared_ptr<QuarlekEngine> engine_;
};

TEST_P(PublicWhisper, SpeechOfKnownTextComesBackInItsWordsAtItsTimes)
{
    const auto& all = heard(GetParam(), *engine_);
    for (size_t i = 0; i < all.size(); ++i) {
        const auto& one = all[i];
        SCOPED_TRACE(files()[i].name);
        const double errorRate = platform::testsupport::wordErrorRate(one.script.text(), joinedText(one.segments));
        const double aligned = alignedShare(one);
        std::cout << GetParam().name << ", " << files()[i].name << " (" << one.script.audio.duration() << " s): word error rate "
                  << errorRate << ", lines aligned " << aligned << "\n";
        EXPECT_LE(errorRate, GetParam().worstErrorRate.at(i)) << joinedText(one.segments);
        EXPECT_GE(aligned, GetParam().fewestAligned);
        // Times run forward and stay inside the recording.
        double previousStart = 0;
        for (const auto& segment : one.segments) {
            EXPECT_GE(segment.startSec, previousStart) << segment.text;
            EXPECT_LE(segment.startSec, segment.endSec) << segment.text;
            EXPECT_LE(segment.endSec, one.script.audio.duration() + 0.01) << segment.text;
            previousStart = segment.startSec;
        }
    }
}

TEST_P(PublicWhisper, TheSilentStretchOfAMeetingGivesNoWords)
{
    const auto& long_ = heard(GetParam(), *engine_).back();
    const auto& lines = long_.script.lines;
    const auto quiet = std::adjacent_find(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return b.start - a.end > 20; });
    ASSERT_NE(quiet, lines.end());
    const double silenceStart = quiet->end, silenceEnd = std::next(quiet)->start;
    for (const auto& segment : long_.segments)
        EXPECT_FALSE(segment.startSec >= silenceStart + 0.5 && segment.endSec <= silenceEnd - 0.5)
            << "[" << segment.startSec << ", " << segment.endSec << "] " << segment.text << " in the silence from " << silenceStart
            << " to " << silenceEnd;
}

TEST_P(PublicWhisper, RecordingsWithoutSpeechGiveNoWords)
{
    const platform::TemporaryFolder scratch;
    struct Case {
        const char* name;
        platform::AudioBuffer audio;
    };
    const Case cases[] = {
        {"digital silence", platform::testsupport::silence(45, 44100, 2)},
        {"faint noise", platform::testsupport::noise(45, 44100, 0.001f, 7, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = scratch / "quiet.wav";
        platform::writeAudioFile(file, c.audio, {"pcm_s16le"});
        const auto segments = engine_->transcribe(file, std::nullopt, std::string("en"));
        EXPECT_TRUE(segments.empty()) << joinedText(segments);
    }
}

TEST_P(PublicWhisper, EnglishSpeechIsDetectedAsEnglish)
{
    const auto& one = heard(GetParam(), *engine_).front();
    const auto results = engine_->recogniser()->transcribe(one.file.string(), QuarlekEngine::decodingOptions(std::nullopt, std::nullopt));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.front()->language.get(), "en");
    // Detected, the words are as good as when English is given.
    const auto detected = engine_->transcribe(one.file, std::nullopt, std::nullopt);
    EXPECT_LE(platform::testsupport::wordErrorRate(one.script.text(), joinedText(detected)), GetParam().worstErrorRate.front());
}

// The personal dictionary reaches the recogniser as the transcription's
// prompt: names it could only guess at are spelled as the glossary spells
// them, from the first transcription of a freshly loaded model on, and the
// glossary itself is not heard as speech.
TEST_P(PublicWhisper, TheGlossaryPromptSpellsItsNamesFromTheFirstTranscription)
{
    const std::vector<std::string> names{"Oksana", "Thibault", "Zerrant", "Kveldulf"};
    const auto script = platform::testsupport::speakScript(
        {{"Oksana and Thibault reviewed the Zerrant dashboard on Tuesday.", "en-us", 1.0},
            {"Kveldulf will send the Zerrant figures to Oksana.", "en-us", 1.0},
            {"Thibault asked Kveldulf to check the budget.", "en-us", 1.0}},
        {44100, 2});
    const platform::TemporaryFolder scratch;
    const auto file = scratch / "names.wav";
    platform::writeAudioFile(file, script.audio, {"pcm_s16le"});
    const auto spelled = [&](const std::vector<TranscribedSegment>& segments) {
        size_t count = 0;
        for (const auto& name : names)
            count += sharedWords(name + " " + name, joinedText(segments));
        return count;
    };
    const std::string prompt = "Glossary: Oksana, Thibault, Zerrant, Kveldulf.";

    // A fresh engine over the downloaded checkpoint: its first transcription.
    QuarlekEngine fresh(QuarlekEngine::recogniserFactory(platform::testsupport::publicModelsFolder()));
    fresh.loadModel(GetParam().name);
    const auto prompted = fresh.transcribe(file, prompt, std::string("en"));
    const auto unprompted = engine_->transcribe(file, std::nullopt, std::string("en"));
    const double errorRate = platform::testsupport::wordErrorRate(script.text(), joinedText(prompted));
    std::cout << GetParam().name << ": names spelled " << spelled(unprompted) << " of 8 without the glossary, " << spelled(prompted)
              << " with it, word error rate with it " << errorRate << "\n  without: " << joinedText(unprompted)
              << "\n  with: " << joinedText(prompted) << "\n";
    EXPECT_GE(spelled(prompted), spelled(unprompted) + 2) << joinedText(prompted);
    EXPECT_LE(errorRate, GetParam().worstPromptedErrorRate) << joinedText(prompted);
    EXPECT_EQ(joinedText(prompted).find("Glossary"), std::string::npos) << joinedText(prompted);
    // Its second transcription too.
    EXPECT_EQ(spelled(fresh.transcribe(file, prompt, std::string("en"))), spelled(prompted));
}

// A glossary is context, not speech: its names nobody says stay out of the
// transcript, and the words that are said come back as well as without it.
TEST_P(PublicWhisper, AGlossaryOfNamesNobodySaysLeavesTheSpeechAsItWas)
{
    const std::string glossary = "Glossary: Anna Lindqvist, Acme Corp.";
    const auto& all = heard(GetParam(), *engine_);
    for (size_t i = 0; i < 2; ++i) {
        const auto& one = all[i];
        SCOPED_TRACE(files()[i].name);
        const auto said = one.script.text();
        const auto prompted = joinedText(engine_->transcribe(one.file, glossary, std::string("en")));
        const double with = platform::testsupport::wordErrorRate(said, prompted);
        std::cout << GetParam().name << ", " << files()[i].name << ": word error rate "
                  << platform::testsupport::wordErrorRate(said, joinedText(one.segments)) << " without the glossary, " << with
                  << " with it\n  with: " << prompted << "\n";
        EXPECT_LE(with, GetParam().worstErrorRate.at(i)) << prompted;
        for (const auto& word : platform::testsupport::scoredWords(glossary))
            EXPECT_EQ(sharedWords(word, prompted), 0u) << word << " in: " << prompted;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, PublicWhisper,
    ::testing::Values(Model{"openai_whisper-tiny", {0.15, 0.21, 0.25}, 0.70, 0.50}, Model{"openai_whisper-tiny.en", {0.09, 0.11, 0.12}, 0.95, 0.85},
        Model{"openai_whisper-base", {0.06, 0.13, 0.12}, 0.85, 0.17}),
    [](const auto& info) {
        auto name = info.param.name.substr(info.param.name.find('-') + 1);
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

} // namespace
