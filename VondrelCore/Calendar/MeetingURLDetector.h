#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondrel {

// Finds the online-meeting join link of an event. The services are tried in
// a fixed order, and the order decides before the position in the text.
struct MeetingURLDetector {
    // One pattern per service, matched case-insensitively, in the order
    // they are tried.
    static const std::vector<std::string>& patterns();

    // The texts that are present, joined with line feeds (so no match runs
    // from one into the next), searched with firstMatch.
    std::optional<std::string> detect(const std::vector<std::optional<std::string>>& texts) const;
    // For each pattern in order, its leftmost match trimmed of surrounding
    // punctuation (. , ; ) " < >); the first that parses as a URL wins. A
    // pattern whose first match does not parse is not tried again.
    std::optional<std::string> firstMatch(std::string_view text) const;
};

} // namespace vondrel
