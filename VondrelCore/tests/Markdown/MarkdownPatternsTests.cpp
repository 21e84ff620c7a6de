/*
 * Checks the Markdown scans by position: each table row feeds one UTF-16 text to one scan and
 * compares the ranges found with hand-counted ones. The scans return different range types, so
 * small adapters turn their results into rows of numbers that a single loop can compare. Two
 * further tests cover what the numbers leave out: the text and target carried by a link, and the
 * line indices reported when an edited text is compared with its baseline. No state passes from
 * one row to the next.
 */
#include "VondrelCore/Markdown/MarkdownPatterns.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vondrel;

namespace {

// Every scan's results flattened to numbers so one table covers all nine:
// delimited spans as {full.loc, full.len, content.loc, content.len}, headings
// as {level, full..., content...}, links as {full..., text..., url...}, lines
// as {loc, len}.
using Flat = std::vector<std::vector<int64_t>>;
using Scan = std::function<Flat(std::u16string_view)>;

// Overload resolution on the element type picks the flatten that fits, so a scan returning a new
// range type needs an overload of its own here, declared before the scan template.
Flat flatten(const std::vector<DelimitedRange>& ranges)
{
    Flat out;
    for (const auto& r : ranges)
        out.push_back({r.fullRange.location, r.fullRange.length, r.contentRange.location, r.contentRange.length});
    return out;
}

// The level goes first, so a row has five numbers: "## Two" at offset 6 becomes {2, 6, 6, 9, 3},
// level 2, six units from 6, with three units of content from 9.
Flat flatten(const std::vector<HeaderRange>& ranges)
{
    Flat out;
    for (const auto& r : ranges)
        out.push_back({r.level, r.fullRange.location, r.fullRange.length, r.contentRange.location,
            r.contentRange.length});
    return out;
}

// Six numbers a row, and the text and url strings are left out. They have their own test below.
Flat flatten(const std::vector<LinkRange>& ranges)
{
    Flat out;
    for (const auto& r : ranges)
        out.push_back({r.fullRange.location, r.fullRange.length, r.textRange.location, r.textRange.length,
            r.urlRange.location, r.urlRange.length});
    return out;
}

Flat flatten(const std::vector<TextRange>& ranges)
{
    Flat out;
    for (const auto& r : ranges)
        out.push_back({r.location, r.length});
    return out;
}

// Result is deduced from the function pointer, which lets scans with unlike return types end up as
// the same Scan. The lambda copies the pointer, so the returned Scan depends on nothing local.
template <typename Result>
Scan scan(Result (*function)(std::u16string_view))
{
    return [function](std::u16string_view text) { return flatten(function(text)); };
}

// One table row. The name is printed on a mismatch, since the numbers alone don't tell which text
// went wrong.
struct ScanCase {
    const char* name;
    Scan run;
    std::u16string text;
    // Ranges in the order the scan returns them, as the vectors are compared element by element.
    // An empty list means that nothing may match.
    Flat expected;
};

// These adapters are built once at namespace scope and copied into the rows that use them.
const Scan bold = scan(&MarkdownPatterns::boldRanges);
const Scan italic = scan(&MarkdownPatterns::italicRanges);
const Scan strike = scan(&MarkdownPatterns::strikethroughRanges);
const Scan code = scan(&MarkdownPatterns::inlineCodeRanges);
const Scan block = scan(&MarkdownPatterns::codeBlockRanges);
const Scan header = scan(&MarkdownPatterns::headerRanges);
const Scan inlineLink = scan(&MarkdownPatterns::linkRanges);
const Scan bullet = scan(&MarkdownPatterns::bulletLineRanges);
const Scan numbered = scan(&MarkdownPatterns::numberedLineRanges);
const Scan bulletMarker = scan(&MarkdownPatterns::bulletMarkerRanges);
const Scan numberedMarker = scan(&MarkdownPatterns::numberedMarkerRanges);

} // namespace

// Offsets count UTF-16 units, not characters: the emoji in "bold after an emoji" takes units 0 and
// 1 and the blank unit 2, so the bold span starts at 3 and its content at 5.
TEST(MarkdownPatterns, ScansFindTheirSyntaxInUtf16Units)
{
    // Content ranges leave out the marks, but a fenced block's content keeps its last line ending:
    // in the info string case it starts at 9, after "```swift" and the line feed, and its 6 units
    // are "let x" plus a line feed. Line ranges stop before the carriage return, so "- a" on a
    // CRLF line has length 3 and the next line starts at 5. A lone "- " is a bullet marker but no
    // bullet line, because the line scan also wants text.
    const std::vector<ScanCase> cases = {
        {"bold with asterisks", bold, u"a **word** b", {{2, 8, 4, 4}}},
        {"bold with underscores", bold, u"__word__", {{0, 8, 2, 4}}},
        {"bold never spans a line", bold, u"**a\nb**", {}},
        {"bold on CRLF lines", bold, u"**a**\r\n**b**", {{0, 5, 2, 1}, {7, 5, 9, 1}}},
        {"bold after an emoji", bold, u"\U0001F600 **x**", {{3, 5, 5, 1}}},
        {"italic with asterisks", italic, u"an *idea* here", {{3, 6, 4, 4}}},
        {"italic with underscores", italic, u"_word_", {{0, 6, 1, 4}}},
        {"doubled marks are never italic", italic, u"**word** and __word__", {}},
        {"italic inside bold is dropped", italic, u"**bold *it* x**", {}},
        {"italic around bold is dropped", italic, u"*a **b** c*", {}},
        {"italic beside bold is kept", italic, u"**b** *i*", {{6, 3, 7, 1}}},
        {"italic never spans a line", italic, u"*a\nb*", {}},
        {"strikethrough", strike, u"x ~~gone~~", {{2, 8, 4, 4}}},
        {"strikethrough never spans a line", strike, u"~~a\nb~~", {}},
        {"inline code", code, u"use `x` now", {{4, 3, 5, 1}}},
        {"empty backticks are no code", code, u"``", {}},
        {"inline code never spans a line", code, u"`a\nb`", {}},
        {"fenced block with an info string", block, u"```swift\nlet x\n```", {{0, 18, 9, 6}}},
        {"fence on one line is no block", block, u"```code```", {}},
        {"unclosed fence is no block", block, u"```\nopen", {}},
        {"fenced block with CRLF", block, u"```\r\nx\r\n```", {{0, 11, 5, 3}}},
        {"bold marks inside a block still scan", bold, u"```\n**x**\n```", {{4, 5, 6, 1}}},
        {"heading levels and blanks", header, u"intro\n## Two\n#### four\n#none\n  # indented\n### \t Three",
            {{2, 6, 6, 9, 3}, {3, 42, 11, 48, 5}}},
        {"headings on CRLF lines", header, u"# A\r\n## B\r\n", {{1, 0, 3, 2, 1}, {2, 5, 4, 8, 1}}},
        {"heading needs text after the blank", header, u"# ", {}},
        {"link", inlineLink, u"see [docs](https://x.y/a b) now", {{4, 23, 5, 4, 11, 15}}},
        {"link parts may span lines", inlineLink, u"[a\nb](c\nd)", {{0, 10, 1, 3, 6, 3}}},
        {"link target stops at the first parenthesis", inlineLink, u"[x](a)b)", {{0, 6, 1, 1, 4, 1}}},
        {"link text cannot hold a bracket", inlineLink, u"[a]b](c)", {}},
        {"bullet lines", bullet, u"- one\n  * two\n\t- three\n-four\n- ", {{0, 5}, {6, 7}, {14, 8}}},
        {"bullet lines with CRLF", bullet, u"- a\r\n- b", {{0, 3}, {5, 3}}},
        {"numbered lines", numbered, u"1. one\n 12.\ttwo\n3.three\n4. ", {{0, 6}, {7, 8}}},
        {"bullet markers take one blank", bulletMarker, u"- one\n  *  two\n\t- \n-four\n x - y", {{0, 2}, {6, 4}, {15, 3}}},
        {"bullet marker needs no text after it", bulletMarker, u"- ", {{0, 2}}},
        {"numbered markers", numberedMarker, u"12. one\n 3.\ttwo\n4.five\n5 . x\n6. ", {{0, 4}, {8, 4}, {29, 3}}},
        {"a numbered marker is no bullet", bulletMarker, u"1. - x", {}},
        {"empty text", bold, u"", {}},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
    for (const auto& c : cases)
        EXPECT_EQ(c.run(c.text), c.expected) << c.name;
}

// The strings come back as UTF-8 while the ranges stay in UTF-16 units, so a string's size can't
// stand in for its range's length.
TEST(MarkdownPatterns, LinksCarryTheirTextAndTargetAsWritten)
{
    const auto links = MarkdownPatterns::linkRanges(u"\U0001F600 [caf\u00E9]( spaced url )");
    // Must stop the test on failure, because the lines below index the first link.
    ASSERT_EQ(links.size(), 1u);
    // Four UTF-16 units but five bytes, as the accented letter takes two bytes in UTF-8.
    EXPECT_EQ(links[0].text, "caf\xC3\xA9");
    // The blanks next to the parentheses belong to the target and aren't trimmed.
    EXPECT_EQ(links[0].url, " spaced url ");
    // The emoji fills units 0 and 1, the blank 2 and the bracket 3, so the text starts at 4. The
    // outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(links[0].textRange, (TextRange{4, 4}));
    EXPECT_EQ(links[0].fullRange, (TextRange{3, 20}));
}

// Line i of the current text is held against line i of the baseline, with no search for moved
// lines. The indices refer to the current text, so lines that exist just in the baseline are not
// reported. The closing check repeats this for UTF-8 input: the two spellings of the accented word
// match and the changed second line gives {1}.
TEST(MarkdownPatterns, EditedLinesAreComparedByPosition)
{
    struct Case {
        const char* name;
        std::u16string baseline;
        std::u16string current;
        std::set<int64_t> expected;
    };
    // Inserting "x" above "a" and "b" reports 0, 1 and 2: "x" meets "a", "a" meets "b", and "b"
    // meets nothing. An empty text counts as one empty line, which is why "\nx" against it reports
    // 1 but not 0.
    const std::vector<Case> cases = {
        {"identical", u"a\nb", u"a\nb", {}},
        {"one line appended", u"a\nb", u"a\nb\nc", {2}},
        {"line inserted at the top", u"a\nb", u"x\na\nb", {0, 1, 2}},
        {"changed middle line", u"a\nb\nc", u"a\nB\nc", {1}},
        {"baseline longer", u"a\nb\nc", u"a", {}},
        {"two empty texts", u"", u"", {}},
        {"against an empty baseline", u"", u"\nx", {1}},
        {"non-empty first line against empty", u"", u"x", {0}},
        {"trailing line feed adds an empty line", u"a", u"a\n", {1}},
        {"carriage return stays in its line", u"a\r\nb", u"a\nb", {0}},
        {"canonically equivalent lines are equal", u"caf\u00E9", u"cafe\u0301", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkdownPatterns::editedLineIndices(c.baseline, c.current), c.expected) << c.name;

    // Notes are stored as UTF-8; the same comparison applies.
    EXPECT_EQ(MarkdownPatterns::editedLineIndices(std::string_view("caf\xC3\xA9\nx"), std::string_view("cafe\xCC\x81\ny")),
        (std::set<int64_t>{1}));
}
