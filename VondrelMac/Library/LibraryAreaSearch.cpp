#include "VondrelMac/Library/LibraryArea.h"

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
    const auto matches = [&](std::string_view text) { return platform::lowercased(text).find(q) != std::string::npos; };

    std::vector<SearchResult> results;
    for (const auto& recording : allRecordings()) {
        const auto result = [&](SearchResult::MatchType type, std::string snippet) {
            results.push_back({Uuid::random(), recording.id, recording.title, type, std::move(snippet)});
        };
        if (matches(recording.title))
            result(SearchResult::MatchType::title, recording.title);
        if (const auto turns = transcriptByRecording().find(recording.id); turns != transcriptByRecording().end()) {
            const auto& list = turns->second;
            const auto hit = std::find_if(list.begin(), list.end(), [&](const TranscriptTurn& t) { return matches(t.text); });
            if (hit != list.end())
                result(SearchResult::MatchType::transcript, searchSnippet(hit->text, q, hit->speakerLabel));
        }
        if (const auto notes = notesByRecording().find(recording.id); notes != notesByRecording().end()) {
            const std::string joined = notes->second.typed + " " + notes->second.enhanced.value_or("");
            if (matches(joined))
                result(SearchResult::MatchType::notes, searchSnippet(joined, q, std::nullopt));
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
