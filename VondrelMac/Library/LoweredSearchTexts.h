#pragma once

#include "Platform/Values/Uuid.h"
#include "VondrelMac/Records/SpeakerMap.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vondrel {

struct NotesContent;
struct RecordingDisplay;
struct TranscriptTurn;

// The library's searched texts lower-cased, per recording: the title, each
// transcript turn with the name its speaker goes by now, and the notes as
// the search joins them. Each is made again,
// whole, when the library's revision differs from the one it was made at
// (the library raises it on every change, an entry edited in place too), so
// a search per keystroke lower-cases nothing while the library stays as it is.
class LoweredSearchTexts {
public:
    template <typename Value>
    using ByRecording = std::map<platform::Uuid, Value>;

    // A recording's turns lower-cased, in transcript order: each turn's text,
    // and its speaker's current name (currentSpeakerName) at the same place.
    struct Turns {
        std::vector<std::string> texts;
        std::vector<std::string> speakers;
    };

    // In the order of the recordings.
    const std::vector<std::string>& titles(const std::vector<RecordingDisplay>& recordings, uint64_t revision);
    const ByRecording<Turns>& transcripts(const ByRecording<std::vector<TranscriptTurn>>& turns,
        const ByRecording<SpeakerMap<std::string>>& speakerNames, uint64_t revision);
    const ByRecording<std::string>& notes(const ByRecording<NotesContent>& notes, uint64_t revision);

    // The notes text the search looks in: the typed notes, a space, and the
    // generated notes (nothing when there are none).
    static std::string joinedNotes(const NotesContent& notes);

private:
    template <typename Texts>
    struct Lowered {
        // The library's revision it was made at; none before it was made.
        std::optional<uint64_t> revision;
        Texts texts;
    };

    // `lowered`, made again by `make(part, texts)` when not made at `revision`.
    template <typename Texts, typename Part, typename Make>
    static const Texts& refreshed(Lowered<Texts>& lowered, const Part& part, uint64_t revision, Make make);

    Lowered<std::vector<std::string>> titles_;
    Lowered<ByRecording<Turns>> transcripts_;
    Lowered<ByRecording<std::string>> notes_;
};

} // namespace vondrel
