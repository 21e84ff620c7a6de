/*
 * Finds Markdown marks in a text with regular expressions and reports where they sit. The scans
 * share allMatches, which compiles a pattern, runs it over the text and turns each match into
 * ranges; thin wrappers then pick the content group or keep just the whole match. No state is kept
 * between calls, so the scans can run in any order, though the italic scan runs the bold one first
 * to drop what overlaps it. The edited-line comparison uses no pattern: it splits two texts and
 * compares them index by index.
 */
#include "VondrelCore/Markdown/MarkdownPatterns.h"

#include "Platform/Text/CanonicalText.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/UnicodeText.h"

#include <optional>
#include <string>

namespace vondrel::MarkdownPatterns {

namespace {

// The patterns are written for ICU's syntax: look-behind, lazy quantifiers,
// and a dot that matches no line terminator unless asked to. The TAB and LF
// characters inside them are real control characters.
constexpr std::string_view kBold = "(\\*\\*(.+?)\\*\\*|__(.+?)__)";
// The look-arounds refuse a mark that has a twin beside it, so "*a*" matches with content "a"
// while "**a**" gives nothing. Group 1 is the content of the star form, group 2 of the underscore
// form.
constexpr std::string_view kItalic = "(?<!\\*)\\*(?!\\*)(.+?)(?<!\\*)\\*(?!\\*)|(?<!_)_(?!_)(.+?)(?<!_)_(?!_)";
constexpr std::string_view kStrikethrough = "~~(.+?)~~";
constexpr std::string_view kInlineCode = "`([^`\n]+?)`";
// Text after the opening fence, such as a language name, stays outside group 1. The lazy body
// stops at the first closing fence: "```c\nx\n```" gives the whole match (0, 10) and the content
// (5, 2).
constexpr std::string_view kCodeBlock = "```[^\n]*\n((?:.|\n)*?)```";
// A blank must follow the hashes, so a line starting with four of them is no match rather than a
// level 3 heading.
constexpr std::string_view kHeader = "^(#{1,3})[ \t]+(.+)$";
constexpr std::string_view kLink = "\\[([^\\]]+)\\]\\(([^)]+)\\)";
constexpr std::string_view kBulletLine = "^[ \t]*[-*][ \t]+.+$";
constexpr std::string_view kNumberedLine = "^[ \t]*\\d+\\.[ \t]+.+$";
// Takes exactly one blank after the bullet: "  - item" gives the range (0, 4).
constexpr std::string_view kBulletMarker = "^[ \t]*[-*][ \t]";
constexpr std::string_view kNumberedMarker = "^[ \t]*\\d+\\.[ \t]";

// One match: the whole match at [0], then each capture group; a group that
// took no part in the match has no range.
using Match = std::vector<std::optional<TextRange>>;

// A pattern that fails to compile gives the same empty list as a text without matches.
std::vector<Match> allMatches(std::u16string_view text, std::string_view pattern, platform::RegexOptions options = {})
{
    const auto regex = platform::Regex::compile(pattern, options);
    if (!regex)
        return {};
    std::vector<Match> matches;
    for (const platform::Regex::Match& found : regex->matches(text)) {
        Match match;
        // Groups that took no part still get an empty entry, which keeps each index equal to its
        // group number in the pattern.
        for (const auto& group : found)
            match.push_back(group ? std::optional(TextRange{group->location, group->length}) : std::nullopt);
        matches.push_back(std::move(match));
    }
    return matches;
}

// The range must come from a match on this same text, since substr throws when the start lies past
// the end.
std::string utf8(std::u16string_view text, const TextRange& range)
{
    return platform::toUtf8(text.substr(static_cast<size_t>(range.location), static_cast<size_t>(range.length)));
}

// The first of `groups` that took part in the match, if any.
std::optional<TextRange> firstParticipating(const Match& match, std::initializer_list<size_t> groups)
{
    for (size_t group : groups)
        if (group < match.size() && match[group])
            return match[group];
    return std::nullopt;
}

// Drops a match in which none of the content groups took part. The whole match at [0] is always
// present, so it is read without a check.
std::vector<DelimitedRange> delimitedByGroups(std::u16string_view text, std::string_view pattern,
    platform::RegexOptions options, std::initializer_list<size_t> contentGroups)
{
    std::vector<DelimitedRange> ranges;
    for (const Match& match : allMatches(text, pattern, options))
        if (auto content = firstParticipating(match, contentGroups))
            ranges.push_back({*match[0], *content});
    return ranges;
}

} // namespace

std::vector<DelimitedRange> delimitedRanges(std::u16string_view text, std::string_view pattern)
{
    return delimitedByGroups(text, pattern, {}, {1});
}

std::vector<TextRange> lineRanges(std::u16string_view text, std::string_view pattern)
{
    std::vector<TextRange> ranges;
    // Without the multiline option "^" and "$" would match at the ends of the whole text instead
    // of at each line.
    for (const Match& match : allMatches(text, pattern, {.multiline = true}))
        ranges.push_back(*match[0]);
    return ranges;
}

std::vector<DelimitedRange> boldRanges(std::u16string_view text)
{
    // Group 1 is the span with its marks, so the content is group 2 for stars or 3 for
    // underscores: "**a**" gives (0, 5) and (2, 1).
    return delimitedByGroups(text, kBold, {}, {2, 3});
}

std::vector<DelimitedRange> italicRanges(std::u16string_view text)
{
    // Single marks inside or around a bold span belong to the bold span.
    const std::vector<DelimitedRange> bold = boldRanges(text);
    std::vector<DelimitedRange> ranges;
    // In "**a *b* c**" the candidate at (4, 3) lies inside the bold span (0, 11) and is dropped;
    // one that merely touches a bold span overlaps by 0 and stays.
    for (const DelimitedRange& candidate : delimitedByGroups(text, kItalic, {}, {1, 2})) {
        bool overlapsBold = false;
        for (const DelimitedRange& span : bold)
            overlapsBold = overlapsBold || candidate.fullRange.intersectionLength(span.fullRange) > 0;
        if (!overlapsBold)
            ranges.push_back(candidate);
    }
    return ranges;
}

std::vector<DelimitedRange> strikethroughRanges(std::u16string_view text)
{
    return delimitedRanges(text, kStrikethrough);
}

std::vector<DelimitedRange> inlineCodeRanges(std::u16string_view text)
{
    return delimitedRanges(text, kInlineCode);
}

std::vector<DelimitedRange> codeBlockRanges(std::u16string_view text)
{
    // The pattern names the line feed itself; the option lets the dot cross other line terminators
    // too, such as a carriage return.
    return delimitedByGroups(text, kCodeBlock, {.dotMatchesLineEnds = true}, {1});
}

std::vector<HeaderRange> headerRanges(std::u16string_view text)
{
    std::vector<HeaderRange> ranges;
    // The number of hashes is the level: "## Plan" gives level 2, the whole line (0, 7) and the
    // content (3, 4).
    for (const Match& match : allMatches(text, kHeader, {.multiline = true}))
        if (match.size() >= 3 && match[1] && match[2])
            ranges.push_back({static_cast<int>(match[1]->length), *match[0], *match[2]});
    return ranges;
}

std::vector<LinkRange> linkRanges(std::u16string_view text)
{
    std::vector<LinkRange> ranges;
    // The copied strings are UTF-8 while the ranges count UTF-16 units of the note, so the ranges
    // can't index into the strings.
    for (const Match& match : allMatches(text, kLink))
        if (match.size() >= 3 && match[1] && match[2])
            ranges.push_back({utf8(text, *match[1]), utf8(text, *match[2]), *match[0], *match[1], *match[2]});
    return ranges;
}

std::vector<TextRange> bulletLineRanges(std::u16string_view text)
{
    return lineRanges(text, kBulletLine);
}

std::vector<TextRange> numberedLineRanges(std::u16string_view text)
{
    return lineRanges(text, kNumberedLine);
}

std::vector<TextRange> bulletMarkerRanges(std::u16string_view text)
{
    return lineRanges(text, kBulletMarker);
}

std::vector<TextRange> numberedMarkerRanges(std::u16string_view text)
{
    return lineRanges(text, kNumberedMarker);
}

std::set<int64_t> editedLineIndices(std::u16string_view baseline, std::u16string_view current)
{
    // An empty text is one empty line, and a final line feed adds an empty last line. The views
    // point into the argument, which must outlive them.
    const auto split = [](std::u16string_view text) {
        std::vector<std::u16string_view> lines;
        size_t start = 0;
        for (size_t feed = text.find(u'\n'); feed != std::u16string_view::npos; feed = text.find(u'\n', start)) {
            lines.push_back(text.substr(start, feed - start));
            start = feed + 1;
        }
        lines.push_back(text.substr(start));
        return lines;
    };
    const std::vector<std::u16string_view> before = split(baseline);
    const std::vector<std::u16string_view> after = split(current);
    std::set<int64_t> edited;
    // Walks the current lines alone, so lines missing from its end are not reported. Inserting
    // shifts what follows: "a\nb" against "a\nx\nb" gives 1 and 2.
    for (size_t index = 0; index < after.size(); ++index)
        if (index >= before.size() || !platform::canonicallyEqual(before[index], after[index]))
            edited.insert(static_cast<int64_t>(index));
    return edited;
}

std::set<int64_t> editedLineIndices(std::string_view baseline, std::string_view current)
{
    return editedLineIndices(platform::toUtf16(baseline), platform::toUtf16(current));
}

} // namespace vondrel::MarkdownPatterns
