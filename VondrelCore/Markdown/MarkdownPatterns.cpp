#include "VondrelCore/Markdown/MarkdownPatterns.h"

#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <optional>
#include <string>

namespace vondrel::MarkdownPatterns {

namespace {

// The patterns are written for ICU's syntax: look-behind, lazy quantifiers,
// and a dot that matches no line terminator unless asked to. The TAB and LF
// characters inside them are real control characters.
constexpr std::u16string_view kBold = u"(\\*\\*(.+?)\\*\\*|__(.+?)__)";
constexpr std::u16string_view kItalic = u"(?<!\\*)\\*(?!\\*)(.+?)(?<!\\*)\\*(?!\\*)|(?<!_)_(?!_)(.+?)(?<!_)_(?!_)";
constexpr std::u16string_view kStrikethrough = u"~~(.+?)~~";
constexpr std::u16string_view kInlineCode = u"`([^`\n]+?)`";
constexpr std::u16string_view kCodeBlock = u"```[^\n]*\n((?:.|\n)*?)```";
constexpr std::u16string_view kHeader = u"^(#{1,3})[ \t]+(.+)$";
constexpr std::u16string_view kLink = u"\\[([^\\]]+)\\]\\(([^)]+)\\)";
constexpr std::u16string_view kBulletLine = u"^[ \t]*[-*][ \t]+.+$";
constexpr std::u16string_view kNumberedLine = u"^[ \t]*\\d+\\.[ \t]+.+$";

// One match: the whole match at [0], then each capture group; a group that
// took no part in the match has no range.
using Match = std::vector<std::optional<TextRange>>;

icu::UnicodeString alias(std::u16string_view text)
{
    return icu::UnicodeString(false, text.data(), static_cast<int32_t>(text.size()));
}

std::vector<Match> allMatches(std::u16string_view text, std::u16string_view pattern, uint32_t flags)
{
    const icu::UnicodeString input = alias(text);
    UErrorCode status = U_ZERO_ERROR;
    icu::RegexMatcher matcher(alias(pattern), input, flags, status);
    if (U_FAILURE(status))
        return {};
    std::vector<Match> matches;
    const int32_t groups = matcher.groupCount();
    while (matcher.find(status) && U_SUCCESS(status)) {
        Match match;
        match.reserve(static_cast<size_t>(groups) + 1);
        for (int32_t group = 0; group <= groups; ++group) {
            const int32_t start = matcher.start(group, status);
            const int32_t end = matcher.end(group, status);
            if (U_FAILURE(status) || start < 0)
                match.emplace_back(std::nullopt);
            else
                match.emplace_back(TextRange{start, end - start});
        }
        matches.push_back(std::move(match));
    }
    return matches;
}

std::string utf8(std::u16string_view text, const TextRange& range)
{
    std::string out;
    alias(text.substr(static_cast<size_t>(range.location), static_cast<size_t>(range.length))).toUTF8String(out);
    return out;
}

std::u16string utf16(std::string_view utf8Text)
{
    const icu::UnicodeString converted = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8Text.data(), static_cast<int32_t>(utf8Text.size())));
    return std::u16string(converted.getBuffer(), static_cast<size_t>(converted.length()));
}

// The first of `groups` that took part in the match, if any.
std::optional<TextRange> firstParticipating(const Match& match, std::initializer_list<size_t> groups)
{
    for (size_t group : groups)
        if (group < match.size() && match[group])
            return match[group];
    return std::nullopt;
}

std::vector<DelimitedRange> delimitedByGroups(std::u16string_view text, std::u16string_view pattern,
    uint32_t flags, std::initializer_list<size_t> contentGroups)
{
    std::vector<DelimitedRange> ranges;
    for (const Match& match : allMatches(text, pattern, flags))
        if (auto content = firstParticipating(match, contentGroups))
            ranges.push_back({*match[0], *content});
    return ranges;
}

} // namespace

std::vector<DelimitedRange> delimitedRanges(std::u16string_view text, std::u16string_view pattern)
{
    return delimitedByGroups(text, pattern, 0, {1});
}

std::vector<TextRange> lineRanges(std::u16string_view text, std::u16string_view pattern)
{
    std::vector<TextRange> ranges;
    for (const Match& match : allMatches(text, pattern, UREGEX_MULTILINE))
        ranges.push_back(*match[0]);
    return ranges;
}

std::vector<DelimitedRange> boldRanges(std::u16string_view text)
{
    return delimitedByGroups(text, kBold, 0, {2, 3});
}

std::vector<DelimitedRange> italicRanges(std::u16string_view text)
{
    // Single marks inside or around a bold span belong to the bold span.
    const std::vector<DelimitedRange> bold = boldRanges(text);
    std::vector<DelimitedRange> ranges;
    for (const DelimitedRange& candidate : delimitedByGroups(text, kItalic, 0, {1, 2})) {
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
    return delimitedByGroups(text, kCodeBlock, UREGEX_DOTALL, {1});
}

std::vector<HeaderRange> headerRanges(std::u16string_view text)
{
    std::vector<HeaderRange> ranges;
    for (const Match& match : allMatches(text, kHeader, UREGEX_MULTILINE))
        if (match.size() >= 3 && match[1] && match[2])
            ranges.push_back({static_cast<int>(match[1]->length), *match[0], *match[2]});
    return ranges;
}

std::vector<LinkRange> linkRanges(std::u16string_view text)
{
    std::vector<LinkRange> ranges;
    for (const Match& match : allMatches(text, kLink, 0))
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

std::set<int64_t> editedLineIndices(std::u16string_view baseline, std::u16string_view current)
{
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
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const auto equivalent = [&](std::u16string_view a, std::u16string_view b) {
        if (a == b)
            return true;
        if (U_FAILURE(status))
            return false;
        UErrorCode local = U_ZERO_ERROR;
        const icu::UnicodeString left = nfd->normalize(alias(a), local);
        const icu::UnicodeString right = nfd->normalize(alias(b), local);
        return U_SUCCESS(local) && left == right;
    };

    const std::vector<std::u16string_view> before = split(baseline);
    const std::vector<std::u16string_view> after = split(current);
    std::set<int64_t> edited;
    for (size_t index = 0; index < after.size(); ++index)
        if (index >= before.size() || !equivalent(before[index], after[index]))
            edited.insert(static_cast<int64_t>(index));
    return edited;
}

std::set<int64_t> editedLineIndices(std::string_view baseline, std::string_view current)
{
    return editedLineIndices(utf16(baseline), utf16(current));
}

} // namespace vondrel::MarkdownPatterns
