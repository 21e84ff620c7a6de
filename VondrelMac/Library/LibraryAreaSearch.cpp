#include "VondrelMac/Library/LibraryArea.h"

#include "VondrelMac/Library/Library.h"
#include "Platform/Text/TextCase.h"
#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Records/SearchResult.h"
#include "VondrelMac/Records/DisplayUtilities.h"

#include "VondrelMac/Environment/QmlForms.h"

#include <QVariantMap>

#include <algorithm>

namespace vondrel {

using platform::Uuid;

// ---- Search across the library -------------------------------------------------------------

std::vector<SearchResult> LibraryArea::search(std::string_view query) const
{
    // Lower-cased before trimming; inner blanks and line feeds must match.
    const std::string q = platform::trimmingHorizontalWhitespace(platform::lowercased(query));
    if (q.empty())
        return {};
    const auto& parts = store_->parts();
    const auto& titles = loweredTexts_.titles(parts.recordings);
    const auto& transcripts = loweredTexts_.transcripts(parts.transcripts);
    const auto& notes = loweredTexts_.notes(parts.notes);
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
            const auto& lowered = turns->second;
            const auto hit = std::find_if(lowered.begin(), lowered.end(), holds);
            if (hit != lowered.end()) {
                const TranscriptTurn& turn = transcriptByRecording().at(recording.id)[size_t(hit - lowered.begin())];
                result(SearchResult::MatchType::transcript, searchSnippet(turn.text, q, turn.speakerLabel));
            }
        }
        if (const auto lowered = notes.find(recording.id); lowered != notes.end() && holds(lowered->second))
            result(SearchResult::MatchType::notes,
                searchSnippet(LoweredSearchTexts::joinedNotes(notesByRecording().at(recording.id)), q, std::nullopt));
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
