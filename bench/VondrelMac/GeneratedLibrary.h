/*
 * Fills a LibraryContents in memory, meeting by meeting, taking its texts and speakers from one
 * generator. Each draw moves that generator on, so adding, dropping or reordering one changes the
 * texts after it. Ids come from Uuid::random, which is not given the generator, so the seed does
 * not fix them. Audio files are only named here, not written.
 */
#pragma once

// Libraries of generated 30-minute meetings for the benchmarks: 350
// transcript turns of about 15 words each, typed and AI notes, two named
// speakers. The same seed gives the same texts.

#include "VondrelMac/Records/LibraryContents.h"

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace vondrel::bench {

inline std::string generatedSentence(std::mt19937& random, int words)
{
    // Quotes, a slash, a tab and accented letters are among the words, so the texts hold
    // characters that need escaping or more than one byte.
    static const std::vector<std::string> kWords = {"the", "budget", "we", "should", "ship", "on", "Friday", "and/or",
        "review", "customer", "feedback", "\"quoted\"", "roadmap", "déjà", "vu", "metrics", "team", "I", "think", "that",
        "makes", "sense", "let's", "follow", "up", "next", "week", "with", "design", "tab\there"};
    std::string text;
    for (int i = 0; i < words; ++i) {
        if (i)
            text += ' ';
        text += kWords[random() % kWords.size()];
    }
    return text;
}

// `meetings` meetings whose audio files would lie in `folder`.
inline LibraryContents generatedLibrary(int meetings, const std::filesystem::path& folder)
{
    using platform::Uuid;
    std::mt19937 random(42);
    LibraryContents library;
    library.personalDictionary = PersonalDictionary{{"Acme", "Dana", "Q3"}};
    library.learnedSpeakers = std::vector<LearnedSpeaker>{};
    library.recipes = std::vector<Recipe>{};
    // Emplaced before the loop, which dereferences it for each meeting.
    library.speakerConfidence.emplace();
    library.folders = std::vector<RecordingFolder>{};
    library.folderAssignments.emplace();
    const auto start = platform::dateFromSecondsSinceReferenceDate(7.0e8);
    for (int m = 0; m < meetings; ++m) {
        const Uuid id = Uuid::random();
        // Meetings start 28 800 s apart, so meeting 3 falls exactly one day after meeting 0.
        const auto date = start + std::chrono::seconds(m * 86400 / 3);
        library.recordings.push_back({id, "Meeting " + std::to_string(m), RecordingSource::macSystem, "9:05 AM",
            "30m 0s", generatedSentence(random, 20), {"A", "B", "C"}, date});
        library.recordingURLs[id] = folder / ("meeting-" + std::to_string(m) + ".wav");
        library.notes[id] = {generatedSentence(random, 200), generatedSentence(random, 120), generatedSentence(random, 120)};
        std::vector<TranscriptTurn> turns;
        turns.reserve(350);
        for (int t = 0; t < 350; ++t) {
            const int64_t speaker = static_cast<int64_t>(random() % 3);
            // The last turn, t = 349, starts at 1780.27 s, still inside the 30 minutes.
            const double startSec = t * 5.1 + 0.37;
            turns.push_back({Uuid::random(), TranscriptTurn::speakerLabelFor(speaker), speaker,
                TranscriptTurn::timestampFor(startSec), startSec, generatedSentence(random, 15), false});
        }
        library.transcripts[id] = std::move(turns);
        // Speaker 2 takes turns too, but gets neither a name nor a confidence.
        library.speakerNames[id] = {{0, "Ann"}, {1, "Bo"}};
        (*library.speakerConfidence)[id] = {{0, 0.92}, {1, 0.81}};
    }
    return library;
}

} // namespace vondrel::bench
