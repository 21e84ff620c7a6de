#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The parts of an absolute URL that routing, limits and logs need.
struct Url {
    std::string scheme;        // lower case
    std::string host;          // lower case, IPv6 addresses without brackets
    int port = 0;              // the explicit port, else the scheme's default
    std::string path;          // "/" when the URL has none
    std::string query;         // without the "?"
    std::string hostAsWritten; // the host as the text spells it (letter case kept)
    std::string decodedPath;   // the path with percent-escapes decoded; "/" when none

    // Nullopt for text that is not an absolute URL with a host.
    static std::optional<Url> parse(std::string_view text);

    bool operator==(const Url&) const = default;
};

// Percent-encodes every byte except the unreserved characters of RFC 3986
// (letters, digits, "-", ".", "_", "~") and those listed in `keep`.
std::string percentEncode(std::string_view text, std::string_view keep = {});

// Encodes a relative path for use in a URL, each segment on its own, the
// "/" separators kept.
inline std::string percentEncodePath(std::string_view path) { return percentEncode(path, "/"); }

} // namespace platform
