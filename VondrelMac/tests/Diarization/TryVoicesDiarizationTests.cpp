#include "VondrelMac/Diarization/ZerrantDiarizer.h"
#include "VondrelMac/Processing/SpeakerNaming.h"
#include "VondrelMac/Records/LearnedSpeaker.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/Testing/SpokenScript.h"
#include "Quarlek/Testing/WhisperCheckpointFiles.h"
#include "ZerrantAudio/Testing/TwoVoiceDiarizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace vondrel;
namespace fs = std::filesystem;
using zerrant::testsupport::TwoVoiceDiarizer::voiceArguments;

namespace {

// Nothing but the speaker models tools/try places.
using PlacedSpeakerModels = zerrant::testsupport::TwoVoiceDiarizer::PlacedHome;

// Seconds of `segments` within [from, to), per speaker.
std::map<int64_t, double> speakersWithin(const std::vector<DiarizationSegment>& segments, double from, double to)
{
    std::map<int64_t, double> seconds;
    for (const auto& segment : segments) {
        const double overlap = std::min(segment.endSec, to) - std::max(segment.startSec, from);
        if (overlap > 0)
            seconds[segment.speakerLocalID] += overlap;
    }
    return seconds;
}

} // namespace

// tools/try's microphone says its sentence in its two voices by turns, a
// second apart: through the program's diarizer, on the speaker models
// tools/try places, every line is one speaker's, the low voice's lines one
// speaker and the higher voice's another, and nothing else speaks.
TEST(TryVoicesDiarization, TheSpeakerModelsToolsTryPlacesTellItsTwoVoicesApart)
{
    const struct {
        const char* what;
        std::string sentence;
    } cases[] = {
        {"the built checkpoint's sentence", quarlek::testsupport::WhisperCheckpointFiles::speakingSentence()},
        {"a longer passage", "Thanks for coming in today. Before we start, does anyone have questions about the "
                             "timeline? Good, then let us go through the numbers for the second quarter."},
    };
    PlacedSpeakerModels models;
    ZerrantDiarizer diarizer;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        std::vector<platform::testsupport::ScriptLine> lines;
        for (int turn = 0; turn < 4; ++turn)
            lines.push_back({.text = row.sentence, .pauseAfter = 1.0, .arguments = voiceArguments(turn % 2)});
        const auto script = platform::testsupport::speakScript(lines, {16000, 1});
        const fs::path file = models.home.path() / "microphone.wav";
        platform::writeAudioFile(file, script.audio, {"pcm_f32le"});

        const auto segments = diarizer.diarize(file, std::nullopt, std::nullopt);
        std::set<int64_t> speakers;
        for (const auto& segment : segments)
            speakers.insert(segment.speakerLocalID);
        EXPECT_EQ(speakers.size(), 2u);

        std::optional<int64_t> voices[2];
        for (size_t i = 0; i < script.lines.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& line = script.lines[i];
            const auto within = speakersWithin(segments, line.start, line.end);
            ASSERT_FALSE(within.empty());
            const auto [speaker, seconds] = *std::max_element(
                within.begin(), within.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
            double total = 0;
            for (const auto& entry : within)
                total += entry.second;
            // Speech, not the pauses between its words, and one speaker's.
            EXPECT_GT(total, 0.6 * (line.end - line.start));
            EXPECT_GT(seconds, 0.95 * total);
            auto& voice = voices[i % 2];
            if (!voice)
                voice = speaker;
            EXPECT_EQ(speaker, *voice);
        }
        EXPECT_NE(voices[0], voices[1]);
    }
}

// Each voice of tools/try's microphone is known again in another meeting:
// through the program's diarizer, the voice it gives a speaker is more like
// the same voice's in the other meeting than the naming threshold, and the
// other voice's less.
TEST(TryVoicesDiarization, EachVoiceIsKnownAgainInAnotherMeeting)
{
    PlacedSpeakerModels models;
    ZerrantDiarizer diarizer;
    const std::vector<std::string> sentences[2] = {
        {"Thanks for coming in today, let us start with the budget for next quarter.",
            "Does anyone have questions about the timeline before we go on?"},
        {"The customer called yesterday and asked about the delivery date.",
            "Please put the action items in the shared document after lunch."},
    };
    // Per meeting, voice (0 low, 1 higher) to the voice its speaker was given.
    std::map<int, std::vector<double>> heard[2];
    for (int meeting = 0; meeting < 2; ++meeting) {
        SCOPED_TRACE(meeting);
        std::vector<platform::testsupport::ScriptLine> lines;
        for (int turn = 0; turn < 4; ++turn)
            lines.push_back({.text = sentences[meeting][size_t(turn / 2)], .pauseAfter = 1.0,
                .arguments = voiceArguments((turn + meeting) % 2)});
        const auto script = platform::testsupport::speakScript(lines, {16000, 1});
        const fs::path file = models.home.path() / ("meeting-" + std::to_string(meeting) + ".wav");
        platform::writeAudioFile(file, script.audio, {"pcm_f32le"});

        const auto voiced = diarizer.diarizeVoices(file, std::nullopt, std::nullopt, {});
        ASSERT_EQ(voiced.voices.size(), 2u);
        // Each voice's speaker is the one heard most in its lines.
        std::map<int64_t, double> byVoice[2];
        for (size_t i = 0; i < script.lines.size(); ++i)
            for (const auto& [speaker, seconds] : speakersWithin(voiced.segments, script.lines[i].start, script.lines[i].end))
                byVoice[(int(i) + meeting) % 2][speaker] += seconds;
        for (int voice = 0; voice < 2; ++voice) {
            ASSERT_FALSE(byVoice[voice].empty());
            const auto speaker = std::max_element(byVoice[voice].begin(), byVoice[voice].end(),
                [](const auto& x, const auto& y) { return x.second < y.second; })->first;
            ASSERT_TRUE(voiced.voices.contains(speaker));
            heard[meeting][voice] = storedVoice(voiced.voices.at(speaker));
        }
    }
    for (int voice = 0; voice < 2; ++voice) {
        SCOPED_TRACE(voice);
        EXPECT_GT(voiceSimilarity(heard[0][voice], heard[1][voice]), SpeakerNaming::kSameVoiceSimilarity);
        EXPECT_LT(voiceSimilarity(heard[0][voice], heard[1][1 - voice]), SpeakerNaming::kSameVoiceSimilarity);
        EXPECT_LT(voiceSimilarity(heard[0][voice], heard[0][1 - voice]), SpeakerNaming::kSameVoiceSimilarity);
    }
}
