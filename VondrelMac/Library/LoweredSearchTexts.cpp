/*
 * Keeps lower-cased copies of titles, transcripts and notes, each with the revision it was made
 * at. The three accessors pass their source and a filling lambda to refreshed(), which rebuilds
 * the copy or hands back the stored one. The references returned point into this object, and a
 * later rebuild changes what they show.
 */
#include "VondrelMac/Library/LoweredSearchTexts.h"

#include "Platform/Text/TextCase.h"
#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Records/SpeakerMap.h"

namespace vondrel {

template <typename Texts, typename Part, typename Make>
const Texts& LoweredSearchTexts::refreshed(Lowered<Texts>& lowered, const Part& part, uint64_t revision, Make make)
{
    // An empty optional equals no number, so the first call builds the texts even at revision 0.
    if (lowered.revision != revision) {
        lowered.texts.clear();
        make(part, lowered.texts);
        // Recorded last: if make throws, the next call with this revision builds again.
        lowered.revision = revision;
    }
    return lowered.texts;
}

const std::vector<std::string>& LoweredSearchTexts::titles(const std::vector<RecordingDisplay>& recordings, uint64_t revision)
{
    return refreshed(titles_, recordings, revision, [](const auto& list, auto& texts) {
        for (const auto& recording : list)
            texts.push_back(platform::lowercased(recording.title));
    });
}

const LoweredSearchTexts::ByRecording<LoweredSearchTexts::Turns>& LoweredSearchTexts::transcripts(
    const ByRecording<std::vector<TranscriptTurn>>& turns, const ByRecording<SpeakerMap<std::string>>& speakerNames,
    uint64_t revision)
{
    // The speaker names are captured beside the part, so a rename shows up only once the revision
    // differs.
    return refreshed(transcripts_, turns, revision, [&](const auto& byRecording, auto& texts) {
        for (const auto& [id, list] : byRecording) {
            const auto stored = speakerNames.find(id);
            const SpeakerMap<std::string>* names = stored != speakerNames.end() ? &stored->second : nullptr;
            // Makes an entry for a recording without turns too, with two empty lists.
            Turns& lowered = texts[id];
            lowered.texts.reserve(list.size());
            lowered.speakers.reserve(list.size());
            for (const auto& turn : list) {
                lowered.texts.push_back(platform::lowercased(turn.text));
                lowered.speakers.push_back(platform::lowercased(currentSpeakerName(turn, names)));
            }
        }
    });
}

const LoweredSearchTexts::ByRecording<std::string>& LoweredSearchTexts::notes(const ByRecording<NotesContent>& notes, uint64_t revision)
{
    return refreshed(notes_, notes, revision, [](const auto& byRecording, auto& texts) {
        for (const auto& [id, content] : byRecording)
            texts[id] = platform::lowercased(joinedNotes(content));
    });
}

std::string LoweredSearchTexts::joinedNotes(const NotesContent& notes)
{
    // The space is added even without generated notes: "Plan" alone becomes "Plan ".
    return notes.typed + " " + notes.enhanced.value_or("");
}

} // namespace vondrel
