#include "VondrelMac/Diarization/ZerrantDiarizer.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/Testing/SpokenScript.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Quarlek/Testing/WhisperCheckpointFiles.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerCheckpoints.h"
#include "ZerrantAudio/Testing/TwoVoiceDiarizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace vondrel;
namespace fs = std::filesystem;
using platform::testsupport::ScopedEnvironment;
using zerrant::testsupport::TwoVoiceDiarizer::voiceArguments;

namespace {

// A home with nothing but the speaker models tools/try places, where a
// download of the public ones would go, and a model registry that has none.
struct PlacedSpeakerModels {
    PlacedSpeakerModels() { zerrant::testsupport::TwoVoiceDiarizer::writeRepository(zerrant::OfflineDiarizerCheckpoints::localFolder()); }

    platform::testsupport::LoopbackHub hub;
    platform::testsupport::TemporaryFolder home;
    ScopedEnvironment cache{"XDG_CACHE_HOME", (home.path() / "cache").string()};
    ScopedEnvironment data{"XDG_DATA_HOME", (home.path() / "data").string()};
    ScopedEnvironment registry{"REGISTRY_URL", hub.baseUrl()};
    ScopedEnvironment modelRegistry{"MODEL_REGISTRY_URL", std::nullopt};
    ScopedEnvironment token1{"HF_TOKEN", std::nullopt};
    ScopedEnvironment token2{"HUGGING_FACE_HUB_TOKEN", std::nullopt};
};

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
