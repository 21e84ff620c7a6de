#pragma once

#include "Platform/Values/Uuid.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vondrel {

struct NotesContent;
struct RecordingDisplay;
struct TranscriptTurn;

// The library's searched texts lower-cased, per recording: the title, each
// transcript turn and the notes as the search joins them. Each part is made
// again, whole, when the library's part it was made from has been replaced
// (the library replaces a part's snapshot on every change), so a search per
// keystroke lower-cases nothing while the library stays as it is.
class LoweredSearchTexts {
public:
    template <typename Value>
    using ByRecording = std::map<platform::Uuid, Value>;
    template <typename Value>
    using Source = std::shared_ptr<const Value>;

    // In the order of the recordings.
    const std::vector<std::string>& titles(const Source<std::vector<RecordingDisplay>>& recordings);
    const ByRecording<std::vector<std::string>>& transcripts(const Source<ByRecording<std::vector<TranscriptTurn>>>& turns);
    const ByRecording<std::string>& notes(const Source<ByRecording<NotesContent>>& notes);

    // The notes text the search looks in: the typed notes, a space, and the
    // generated notes (nothing when there are none).
    static std::string joinedNotes(const NotesContent& notes);

private:
    template <typename Texts>
    struct Lowered {
        // What it was made from; an expired snapshot never compares equal
        // to a new one.
        std::weak_ptr<const void> source;
        bool made = false;
        Texts texts;

        bool isFrom(const std::shared_ptr<const void>& part) const
        {
            return made && !source.owner_before(part) && !part.owner_before(source);
        }
    };

    // `lowered`, made again by `make(part, texts)` when not made from `part`.
    template <typename Texts, typename Part, typename Make>
    static const Texts& refreshed(Lowered<Texts>& lowered, const Source<Part>& part, Make make);

    Lowered<std::vector<std::string>> titles_;
    Lowered<ByRecording<std::vector<std::string>>> transcripts_;
    Lowered<ByRecording<std::string>> notes_;
};

} // namespace vondrel
