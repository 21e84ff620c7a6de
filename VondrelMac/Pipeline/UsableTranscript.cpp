/*
 * Decides whether any turn has text left once its blank-audio markers and outer whitespace are
 * gone; a transcript without turns has none.
 */
#include "VondrelMac/Pipeline/UsableTranscript.h"

#include "VondrelCore/AI/AIText.h"

#include <algorithm>

namespace vondrel {

bool hasUsableText(const std::vector<TranscriptTurn>& turns)
{
    static constexpr std::string_view blank = "[BLANK_AUDIO]";
    return std::any_of(turns.begin(), turns.end(), [](const TranscriptTurn& turn) {
        std::string text = aitext::trimmingWhitespace(turn.text);
        // The search resumes where the marker was erased, so markers that stand back to back both
        // go.
        for (auto at = text.find(blank); at != std::string::npos; at = text.find(blank, at))
            text.erase(at, blank.size());
        return !aitext::trimmingWhitespace(text).empty();
    });
}

} // namespace vondrel
