#pragma once

#include "Platform/Text/Regex.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zerrant {

// One phoneme tag's pronunciation, tied to the word of the processed text
// that the tag's content became.
struct TtsPhoneticOverride {
    // The words before the content in the processed text.
    int64_t wordIndex = 0;
    // The trimmed ph value split at blanks, or that whole value when it has none.
    std::vector<std::string> tokens;
    // The ph value one Unicode scalar a piece, blanks included.
    std::vector<std::string> scalarTokens;
    // The ph value as written.
    std::string raw;
    // The content, trimmed of blanks and tabs.
    std::string word;

    bool operator==(const TtsPhoneticOverride&) const = default;
};

struct SSMLProcessingResult {
    std::string text;
    // In ascending wordIndex.
    std::vector<TtsPhoneticOverride> phoneticOverrides;

    bool operator==(const SSMLProcessingResult&) const = default;
};

struct SSMLParsedTag {
    struct Phoneme {
        std::string alphabet;
        std::string ph;
        std::string content;
        bool operator==(const Phoneme&) const = default;
    };
    struct Sub {
        std::string alias;
        std::string content;
        bool operator==(const Sub&) const = default;
    };
    struct SayAs {
        std::string interpretAs;
        std::optional<std::string> format;
        std::string content;
        bool operator==(const SayAs&) const = default;
    };
    using TagType = std::variant<Phoneme, Sub, SayAs>;

    TagType type;
    // The bytes of the whole tag, opening bracket to the end of the closing tag.
    platform::Regex::ByteRange range;

    bool operator==(const SSMLParsedTag&) const = default;
};

// The SSML front end: three flat tags (phoneme, sub, say-as), found by
// pattern in free text, never parsed as XML: every other markup, entities and
// malformed tags stay as written. Input is outside text and nothing here
// fails: replacement texts are inserted as plain text and never scanned
// again, cost grows linearly with the text, and a tag kind whose pattern
// the regular-expression engine gives up on stays as written. Ill-formed
// UTF-8 reads as U+FFFD.
namespace SSMLProcessor {

// U+0027, U+02BC, U+201B, U+2035, U+2032: they join a word, never split it.
extern const std::vector<std::string_view> apostropheCharacters;

SSMLProcessingResult process(std::string_view text);
// Sorted by start, the tag that starts last first; byte ranges of `text`.
std::vector<SSMLParsedTag> parseTags(std::string_view text);
// The words of `text` before byte `before`: how often a word character
// (letter, number, apostrophe, emoji) is followed by one that is not,
// reading user-perceived characters.
int64_t countWords(std::string_view text, size_t before);
// Whether a scalar of the character has Emoji or Emoji_Presentation.
bool containsEmoji(std::string_view character);

} // namespace SSMLProcessor

} // namespace zerrant
