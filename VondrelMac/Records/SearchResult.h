#pragma once

#include "Platform/Values/Uuid.h"
#include "VondrelCore/Support/RawValues.h"

#include <string>

namespace vondrel {

// One hit of the search across recordings. Identified by `id`; no equality.
struct SearchResult {
    enum class MatchType {
        title,
        transcript,
        notes
    };

    platform::Uuid id;
    platform::Uuid recordingID;
    std::string recordingTitle;
    MatchType matchType;
    std::string snippet;
};

constexpr platform::RawValueTable<SearchResult::MatchType, 3> rawValueTable(SearchResult::MatchType)
{
    return {"MatchType", {{
        {SearchResult::MatchType::title, "Title"},
        {SearchResult::MatchType::transcript, "Transcript"},
        {SearchResult::MatchType::notes, "Notes"},
    }}};
}

} // namespace vondrel
