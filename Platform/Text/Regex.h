#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A compiled ICU regular expression over UTF-8 text. ICU is the engine the
// program's patterns are written for (\b, \s, look-behind, case folding).
// A compiled pattern is immutable and may be shared between threads.
struct RegexOptions {
    bool caseInsensitive = false;
    // The pattern is plain text, no syntax.
    bool literal = false;
    // ^ and $ match at line ends too, not only at the ends of the text.
    bool multiline = false;
    // . matches line ends too.
    bool dotMatchesLineEnds = false;
};

class Regex {
public:
    using Options = RegexOptions;
    // A place in UTF-16 text, in code units.
    struct Range {
        int64_t location = 0;
        int64_t length = 0;
        bool operator==(const Range&) const = default;
    };
    // The whole match at [0], then each group; none for a group that took
    // no part in the match.
    using Match = std::vector<std::optional<Range>>;
    // A place in UTF-8 text, in bytes.
    struct ByteRange {
        size_t offset = 0;
        size_t length = 0;
        bool operator==(const ByteRange&) const = default;
    };
    // As Match, over the bytes of UTF-8 text.
    using ByteMatch = std::vector<std::optional<ByteRange>>;
    // One attempt at a place: the match or none, and whether the engine gave
    // up (its backtracking stack or time limit) rather than found nothing.
    struct Attempt {
        std::optional<ByteMatch> match;
        bool engineFailed = false;
    };

    // None when the pattern does not compile.
    static std::optional<Regex> compile(std::string_view pattern, Options options = {});
    // `text` with every pattern metacharacter escaped, to match itself.
    static std::string escapedPattern(std::string_view text);
    // `text` escaped for use as a replacement ("$" and "\" are literal).
    static std::string escapedTemplate(std::string_view text);

    // Every match replaced by `replacement` ("$1" refers to a group).
    std::string replaceAll(std::string_view text, std::string_view replacement) const;
    bool search(std::string_view text) const;
    // The text of `group` in the first match; none without a match or when
    // the group does not exist or took part in nothing.
    std::optional<std::string> firstMatchGroup(std::string_view text, int group) const;
    // The pieces of `text` between the matches, empty ones included: a text
    // without a match is one piece, and "" is one empty piece.
    std::vector<std::string> split(std::string_view text) const;
    // Every match in UTF-16 text, in order (for callers that count as a
    // QString does).
    std::vector<Match> matches(std::u16string_view text) const;
    // Every match in UTF-8 text, in order, with the byte ranges of the match
    // and its groups; none when the engine gives up part way. Ill-formed
    // sequences match as U+FFFD and keep their bytes.
    std::optional<std::vector<ByteMatch>> byteMatches(std::string_view text) const;
    // A match that begins exactly at byte `start` and lies within the bytes
    // [start, end): the engine sees nothing outside them, so a caller that
    // knows where a match must end bounds the work. Both must be code point
    // boundaries.
    Attempt matchAt(std::string_view text, size_t start, size_t end) const;

    Regex(const Regex&);
    Regex& operator=(const Regex&);
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;
    ~Regex();

private:
    struct Compiled;
    explicit Regex(std::shared_ptr<const Compiled> compiled);
    std::shared_ptr<const Compiled> compiled_;
};

} // namespace platform
