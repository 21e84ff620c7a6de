/*
 * Finds a query in the titles, transcripts and notes of the library's recordings, as a lower-cased
 * substring match. Each recording yields at most one result per kind, in the order title,
 * transcript, notes. Results keep the library's order; nothing ranks them.
 */
#include "VondrelMac/State/AppState.h"
#include "VondrelMac/Library/LibraryArea.h"

#include "Platform/Text/TextCase.h"
#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Records/SearchResult.h"
#include "VondrelMac/Records/DisplayUtilities.h"

#include <algorithm>

namespace vondrel {

using platform::Uuid;

// ---- Search across the library -------------------------------------------------------------

std::vector<SearchResult> AppState::search(std::string_view query) const
{
    // Lower-cased before trimming; inner blanks and line feeds must match.
    const std::string q = platform::trimmingHorizontalWhitespace(platform::lowercased(query));
    // An empty needle is found at position 0 of every text, so without this return a blank query
    // would list the whole library.
    if (q.empty())
        return {};
    const auto matches = [&](std::string_view text) { return platform::lowercased(text).find(q) != std::string::npos; };

    std::vector<SearchResult> results;
    for (const auto& recording : library_->allRecordings()) {
        const auto result = [&](SearchResult::MatchType type, std::string snippet) {
            // The id is random, so the same hit has another id after each search.
            results.push_back({Uuid::random(), recording.id, recording.title, type, std::move(snippet)});
        };
        if (matches(recording.title))
            result(SearchResult::MatchType::title, recording.title);
        if (const auto turns = library_->transcriptByRecording().find(recording.id); turns != library_->transcriptByRecording().end()) {
            const auto& list = turns->second;
            // Only the first matching turn is reported: a word spoken in ten turns still gives one
            // result.
            const auto hit = std::find_if(list.begin(), list.end(), [&](const TranscriptTurn& t) { return matches(t.text); });
            if (hit != list.end())
                result(SearchResult::MatchType::transcript, searchSnippet(hit->text, q, hit->speakerLabel));
        }
        if (const auto notes = library_->notesByRecording().find(recording.id); notes != library_->notesByRecording().end()) {
            // The blank keeps the two texts from fusing into a false word. A query may still span
            // the seam: typed "plan" and enhanced "Budget" match "plan budget".
            const std::string joined = notes->second.typed + " " + notes->second.enhanced.value_or("");
            if (matches(joined))
                result(SearchResult::MatchType::notes, searchSnippet(joined, q, std::nullopt));
        }
    }
    return results;
}

} // namespace vondrel
