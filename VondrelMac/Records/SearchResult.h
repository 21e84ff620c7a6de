#pragma once

#include "Platform/Values/Uuid.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vondrel {

// One hit of the search across recordings. Identified by `id`; no equality.
struct SearchResult {
    enum class MatchType { title, transcript, notes };
    static constexpr std::array matchTypes = {MatchType::title, MatchType::transcript, MatchType::notes};

    platform::Uuid id;
    platform::Uuid recordingID;
    std::string recordingTitle;
    MatchType matchType;
    std::string snippet;
};

std::string_view rawValue(SearchResult::MatchType type);
std::optional<SearchResult::MatchType> matchTypeFromRawValue(std::string_view raw);

} // namespace vondrel
