#include "VondrelMac/Library/LibraryArea.h"

#include "VondrelMac/Library/Library.h"
#include "Platform/Text/TextCase.h"
#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Records/SearchResult.h"
#include "VondrelMac/Records/DisplayUtilities.h"
#include "VondrelMac/Records/SpeakerMap.h"

#include "VondrelMac/Areas/QmlForms.h"

#include <QVariantMap>


namespace vondrel {

using platform::Uuid;

namespace {

// The start of `text` that surely holds a match found at byte `loweredEnd`
// of its lower-cased form, and the snippet's context after it: lower-casing
// shrinks a character to no less than a third of its bytes, and 30
// characters of context fit the margin unless they are clusters of over 34
// bytes each (then the context is cut short). A long note's tail
// is then neither converted nor lower-cased again for its snippet.
std::string_view searchSnippetSource(std::string_view text, size_t loweredEnd)
{
    constexpr size_t contextMargin = 1024;
    size_t end = 3 * loweredEnd + contextMargin;
    if (end >= text.size())
        return text;
    // Cut before a character, never inside one.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace

// ---- Search across the library -------------------------------------------------------------

std::vector<SearchResult> LibraryArea::search(std::string_view query) const
{
    // Lower-cased before trimming; inner blanks and line feeds must match.
    const std::string q = platform::trimmingHorizontalWhitespace(platform::lowercased(query));
    if (q.empty())
        return {};
    const uint64_t revision = store_->revision();
    const auto& titles = loweredTexts_.titles(allRecordings(), revision);
    const auto& transcripts = loweredTexts_.transcripts(transcriptByRecording(), speakerNamesByRecording(), revision);
    const auto& notes = loweredTexts_.notes(notesByRecording(), revision);
    const auto holds = [&](const std::string& lowered) { return lowered.find(q) != std::string::npos; };

    std::vector<SearchResult> results;
    for (size_t position = 0; position < allRecordings().size(); ++position) {
        const RecordingDisplay& recording = allRecordings()[position];
        const auto result = [&](SearchResult::MatchType type, std::string snippet) {
            results.push_back({Uuid::random(), recording.id, recording.title, type, std::move(snippet)});
        };
        if (holds(titles[position]))
            result(SearchResult::MatchType::title, recording.title);
        if (const auto turns = transcripts.find(recording.id); turns != transcripts.end()) {
            // The first turn that says the query or whose speaker is called
            // so: people are found by the names they go by now.
            const auto& lowered = turns->second;
            for (size_t index = 0; index < lowered.texts.size(); ++index) {
                const size_t at = lowered.texts[index].find(q);
                if (at == std::string::npos && !holds(lowered.speakers[index]))
                    continue;
                const TranscriptTurn& turn = transcriptByRecording().at(recording.id)[index];
                const auto names = speakerNamesByRecording().find(recording.id);
                const std::string& speaker =
                    currentSpeakerName(turn, names != speakerNamesByRecording().end() ? &names->second : nullptr);
                // Only the name matched: the name, then the opening of the turn.
                result(SearchResult::MatchType::transcript,
                    at == std::string::npos ? speaker + ": " + searchSnippet(searchSnippetSource(turn.text, 0), q, std::nullopt)
                                            : searchSnippet(searchSnippetSource(turn.text, at + q.size()), q, speaker));
                break;
            }
        }
        if (const auto lowered = notes.find(recording.id); lowered != notes.end()) {
            // A long note is searched once: the match's place also bounds its snippet.
            if (const size_t at = lowered->second.find(q); at != std::string::npos) {
                const std::string joined = LoweredSearchTexts::joinedNotes(notesByRecording().at(recording.id));
                result(SearchResult::MatchType::notes,
                    searchSnippet(searchSnippetSource(joined, at + q.size()), q, std::nullopt));
            }
        }
    }
    return results;
}

QVariantList LibraryArea::searchResults(const QString& query) const
{
    QVariantList list;
    for (const auto& result : search(query.toStdString()))
        list << QVariantMap{{"id", QString::fromStdString(result.id.toString())},
            {"recordingID", QString::fromStdString(result.recordingID.toString())},
            {"recordingTitle", QString::fromStdString(result.recordingTitle)},
            {"matchType", qml::toQString(rawValue(result.matchType))}, {"snippet", QString::fromStdString(result.snippet)}};
    return list;
}

} // namespace vondrel
