#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondrel {

// Finds the online-meeting join link of an event. The services are tried in
// a fixed order, and the order decides before the position in the text. A
// link counts for a service only when its host is the service's: a service
// domain in the path, the query or the user name of another host is no join
// link.
struct MeetingURLDetector {
    // The texts that are present, joined with line feeds (so no link runs
    // from one into the next), searched with firstMatch.
    std::optional<std::string> detect(const std::vector<std::optional<std::string>>& texts) const;
    // For each service in order, the first link in the text (from an http or
    // https scheme to the next white space, trimmed of surrounding . , ; ) "
    // < >) whose host is the service's and that has something after the
    // host's "/"; it wins when it parses as a URL. A service whose first such
    // link does not parse is not tried again.
    std::optional<std::string> firstMatch(std::string_view text) const;
};

} // namespace vondrel
