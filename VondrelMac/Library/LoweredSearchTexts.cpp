#include "VondrelMac/Library/LoweredSearchTexts.h"

#include "Platform/Text/TextCase.h"
#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"

namespace vondrel {

template <typename Texts, typename Part, typename Make>
const Texts& LoweredSearchTexts::refreshed(Lowered<Texts>& lowered, const Source<Part>& part, Make make)
{
    if (!lowered.isFrom(part)) {
        lowered.texts.clear();
        make(*part, lowered.texts);
        lowered.source = part;
        lowered.made = true;
    }
    return lowered.texts;
}

const std::vector<std::string>& LoweredSearchTexts::titles(const Source<std::vector<RecordingDisplay>>& recordings)
{
    return refreshed(titles_, recordings, [](const auto& list, auto& texts) {
        for (const auto& recording : list)
            texts.push_back(platform::lowercased(recording.title));
    });
}

const LoweredSearchTexts::ByRecording<std::vector<std::string>>& LoweredSearchTexts::transcripts(
    const Source<ByRecording<std::vector<TranscriptTurn>>>& turns)
{
    return refreshed(transcripts_, turns, [](const auto& byRecording, auto& texts) {
        for (const auto& [id, list] : byRecording) {
            auto& lowered = texts[id];
            lowered.reserve(list.size());
            for (const auto& turn : list)
                lowered.push_back(platform::lowercased(turn.text));
        }
    });
}

const LoweredSearchTexts::ByRecording<std::string>& LoweredSearchTexts::notes(const Source<ByRecording<NotesContent>>& notes)
{
    return refreshed(notes_, notes, [](const auto& byRecording, auto& texts) {
        for (const auto& [id, content] : byRecording)
            texts[id] = platform::lowercased(joinedNotes(content));
    });
}

std::string LoweredSearchTexts::joinedNotes(const NotesContent& notes)
{
    return notes.typed + " " + notes.enhanced.value_or("");
}

} // namespace vondrel
