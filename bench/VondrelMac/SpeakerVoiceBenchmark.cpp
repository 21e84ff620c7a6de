// How alike the offline diarizer's voices of one speaker are from meeting to
// meeting, against those of two different speakers: generated meetings in
// tools/try's two espeak-ng voices, diarized by the program's adapter on the
// speaker models tools/try places. Prints both distributions of the voices'
// similarity and how the naming threshold divides them.
//
//     build/bench/VondrelMac/speaker_voice_benchmark [meetings]   (default 6)

#include "VondrelMac/Diarization/ZerrantDiarizer.h"
#include "VondrelMac/Processing/SpeakerNaming.h"
#include "VondrelMac/Records/LearnedSpeaker.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/Testing/SpokenScript.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerConfig.h"
#include "ZerrantAudio/Testing/TwoVoiceDiarizer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace vondrel;
namespace fs = std::filesystem;
using zerrant::testsupport::TwoVoiceDiarizer::voiceArguments;

namespace {

// A meeting speaks six of these eight, starting one further on each time: meeting 1 uses sentences
// 1 to 6, meeting 7 wraps round to 7, 0, 1, 2, 3, 4. Neighbouring meetings therefore share five
// sentences but not the whole text.
const std::vector<std::string> kSentences = {
    "Thanks for joining, let us start with the budget for next quarter.",
    "I looked at the numbers again and the travel costs are too high.",
    "Could we move the launch by two weeks to finish the testing?",
    "The customer called yesterday and asked about the delivery date.",
    "Please put the action items in the shared document after lunch.",
    "We should hire one more engineer before the summer holidays.",
    "The new office opens in September if the permits arrive on time.",
    "Let me share my screen and walk you through the design changes.",
};

// One voice the diarizer heard in a meeting, and whose it was.
struct Heard {
    int meeting;
    // Index of the script's voice, 0 or 1, worked out from overlap in time; the diarizer's own
    // speaker number is not kept, so voices can be matched across meetings.
    int voice;
    // As the library keeps it.
    std::vector<double> embedding;
};

struct Summary {
    std::vector<double> values;

    void print(const char* what) const
    {
        // Sorts a copy, so print stays const and the quantiles below can index straight into it.
        auto sorted = values;
        std::sort(sorted.begin(), sorted.end());
        // Has to come before the quantiles: with no values, size() - 1 would wrap round and
        // front() would have nothing to return.
        if (sorted.empty()) {
            std::printf("%-28s none\n", what);
            return;
        }
        // Nearest rank, without interpolation: q is scaled to the last index and rounded. Of 5
        // values p90 is index 4 (3.6 + 0.5, truncated); of 4 values the median is index 2, the
        // upper of the middle two.
        const auto at = [&](double q) { return sorted[static_cast<size_t>(q * double(sorted.size() - 1) + 0.5)]; };
        double sum = 0;
        for (const double value : sorted)
            sum += value;
        std::printf("%-28s n=%3zu  min %+.4f  p10 %+.4f  median %+.4f  p90 %+.4f  max %+.4f  mean %+.4f\n", what,
            sorted.size(), sorted.front(), at(0.1), at(0.5), at(0.9), sorted.back(), sum / double(sorted.size()));
    }
};

} // namespace

// Runs in two stages: the loop over meetings fills heard with one entry per speaker that can be
// tied to a script voice, then the pairs of entries are compared. The verdict is only printed; the
// exit code is 0 either way.
int main(int argc, char** argv)
{
    // An argument that is not a number reads as 0 and is raised to 2, the fewest meetings that can
    // give a pair across meetings.
    const int meetings = argc > 1 ? std::max(2, std::atoi(argv[1])) : 6;

    // A home of its own with only the placed speaker models.
    zerrant::testsupport::TwoVoiceDiarizer::PlacedHome placed;
    const auto& home = placed.home;

    ZerrantDiarizer diarizer;
    std::vector<Heard> heard;
    for (int meeting = 0; meeting < meetings; ++meeting) {
        // Both voices by turns, then each alone, in turn; the sentences move on.
        const int kind = meeting % 3;
        std::vector<platform::testsupport::ScriptLine> lines;
        // Runs parallel to the script's lines, so the overlap step can look up a line's voice by
        // its index.
        std::vector<int> voiceOfLine;
        for (int line = 0; line < 6; ++line) {
            // Kind 0 alternates 0, 1, 0, 1, 0, 1; kind 1 keeps voice 0 and kind 2 keeps voice 1
            // throughout.
            const int voice = kind == 0 ? line % 2 : kind - 1;
            lines.push_back({.text = kSentences[size_t(meeting + line) % kSentences.size()],
                .pauseAfter = 0.8 + 0.1 * (line % 3),
                .arguments = voiceArguments(voice)});
            voiceOfLine.push_back(voice);
        }
        const auto script = platform::testsupport::speakScript(lines, {16000, 1});
        const fs::path file = home.path() / ("meeting-" + std::to_string(meeting) + ".wav");
        platform::writeAudioFile(file, script.audio, {"pcm_f32le"});
        const auto voiced = diarizer.diarizeVoices(file, std::nullopt, std::nullopt, {});

        // Each speaker number is the voice it overlaps most.
        std::map<int64_t, std::map<int, double>> overlap;
        for (const auto& segment : voiced.segments)
            for (size_t i = 0; i < script.lines.size(); ++i) {
                // Earlier end minus later start: a segment of 2.0 to 5.0 s and a line of 4.2 to
                // 7.0 s share 0.8 s. Zero or less means they do not meet, and such pairs add no
                // entry.
                const double seconds = std::min(segment.endSec, script.lines[i].end)
                    - std::max(segment.startSec, script.lines[i].start);
                if (seconds > 0)
                    overlap[segment.speakerLocalID][voiceOfLine[i]] += seconds;
            }
        std::printf("meeting %d (%s): %zu speakers\n", meeting,
            kind == 0 ? "both voices" : (kind == 1 ? "low voice" : "higher voice"), voiced.voices.size());
        for (const auto& [speaker, embedding] : voiced.voices) {
            // A speaker without overlapping segments gets an empty map here and is skipped, since
            // max_element would otherwise return end() and be dereferenced.
            const auto& byVoice = overlap[speaker];
            if (byVoice.empty())
                continue;
            // Compares seconds, not voice numbers; on a tie the lower voice wins, because
            // max_element returns the first of equals and the map is ordered by voice.
            const int voice = std::max_element(byVoice.begin(), byVoice.end(),
                [](const auto& a, const auto& b) { return a.second < b.second; })->first;
            heard.push_back({meeting, voice, storedVoice(embedding)});
        }
    }

    Summary same;
    Summary other;
    Summary otherWithin;
    // Takes each pair once. If the default six meetings yield exactly the scripted voices, 8 are
    // heard, giving 28 pairs: 2 within a meeting, 12 of the same voice and 14 of different voices.
    for (size_t a = 0; a < heard.size(); ++a)
        for (size_t b = a + 1; b < heard.size(); ++b) {
            const double similarity = voiceSimilarity(heard[a].embedding, heard[b].embedding);
            // Tested before the voices are compared, so two speakers of one meeting land here even
            // when both overlap the same script voice most.
            if (heard[a].meeting == heard[b].meeting)
                otherWithin.values.push_back(similarity);
            else if (heard[a].voice == heard[b].voice)
                same.values.push_back(similarity);
            else
                other.values.push_back(similarity);
        }
    std::printf("\nvoice similarity (cosine) of the diarizer's per-speaker embeddings, %zu voices heard:\n", heard.size());
    same.print("same voice, two meetings");
    other.print("other voice, two meetings");
    otherWithin.print("two speakers of one meeting");
    // With no pairs to compare, 1.0 here and -1.0 below stand in as the ends of the cosine's
    // range.
    const auto lowestSame = same.values.empty() ? 1.0 : *std::min_element(same.values.begin(), same.values.end());
    double highestOther = -1.0;
    for (const auto* values : {&other.values, &otherWithin.values})
        for (const double value : *values)
            highestOther = std::max(highestOther, value);
    std::printf("\ngap: highest other %+.4f, lowest same %+.4f\n", highestOther, lowestSame);
    std::printf("the diarizer's own clustering threshold: %.2f\n",
        zerrant::OfflineDiarizerConfig::defaultConfig().clustering.threshold);
    // Both comparisons are strict: a threshold equal to either edge counts as not between.
    std::printf("naming threshold %.2f: %s\n", SpeakerNaming::kSameVoiceSimilarity,
        highestOther < SpeakerNaming::kSameVoiceSimilarity && SpeakerNaming::kSameVoiceSimilarity < lowestSame
            ? "between the two"
            : "NOT between the two");
    return 0;
}
