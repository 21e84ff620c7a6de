#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondrel {

// A text read as inline Markdown only, unit by unit: which UTF-16 units are
// shown and how they look, and which are marks of the syntax. Block syntax
// (headings, list markers, quotes, fences, indentation) is never recognised
// and stays literal text, and white space stays as written: every space, tab
// and line break is shown, a line break inside a span included.
struct InlineMarkup {
    struct Look {
        bool strong = false;
        bool emphasis = false;
        bool strikethrough = false;
        bool code = false;
        int link = -1; // index into linkTargets; -1 outside a link

        bool operator==(const Look&) const = default;
    };

    // One per UTF-16 unit of the text; none for a mark, which is not shown.
    std::vector<std::optional<Look>> units;
    // The destinations of the links, as written.
    std::vector<std::string> linkTargets;

    // Emphasis (* and _), strong emphasis, strikethrough (~), code spans,
    // inline links and autolinks, by the common Markdown rules (so "2 * 3 * 4"
    // and "snake_case_name" have no emphasis). HTML and entities are shown as
    // written; an image shows its description as plain text. Nothing when the
    // text is not well-formed UTF-16 (an unpaired surrogate, as a stream cut
    // in the middle of a character leaves) or the parser fails.
    static std::optional<InlineMarkup> parse(std::u16string_view text);
};

} // namespace vondrel
