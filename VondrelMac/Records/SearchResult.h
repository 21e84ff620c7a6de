#pragma once

#include "Platform/Values/RawValueTable.h"
#include "Platform/Values/Uuid.h"

#include <optional>
#include <string>
#include <string_view>

namespace vondrel {

// One hit of the search across recordings. Identified by `id`; no equality.
struct SearchResult {
    enum class MatchType {
        title,
        transcript,
        notes
    };
    static constexpr platform::RawValueTable<MatchType, 3> matchTypeRawValues{"MatchType", {{
                                                                                               {MatchType::title, "Title"},
                                                                                               {MatchType::transcript, "Transcript"},
                                                                                               {MatchType::notes, "Notes"},
                                                                                           }}};
    static constexpr auto matchTypes = matchTypeRawValues.allCases();

    platform::Uuid id;
    platform::Uuid recordingID;
    std::string recordingTitle;
    MatchType matchType;
    std::string snippet;
};

inline std::string_view rawValue(SearchResult::MatchType type) { return SearchResult::matchTypeRawValues.rawValue(type); }
inline std::optional<SearchResult::MatchType> matchTypeFromRawValue(std::string_view raw)
{
    return SearchResult::matchTypeRawValues.fromRawValue(raw);
}

} // namespace vondrel
