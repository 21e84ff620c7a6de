/*
 * Checks the Unicode layer from the bottom up: conversion between encodings, code point classes,
 * splitting and counting, then UTF-16 matching, language identification and Markdown events. Class
 * tests run one table through several predicates, so a row fixes the whole set of answers for its
 * code point. The Markdown tests pass callbacks that append strings to a list, which makes the
 * order of events part of what is compared.
 */
#include "Platform/Text/CanonicalText.h"
#include "Platform/Text/LanguageIdentification.h"
#include "Platform/Text/MarkdownParser.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/UnicodeText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

TEST(UnicodeText, ReadsCodePointsWithOneReplacementPerIllFormedSequence)
{
    // One code point each from one, two and four bytes.
    EXPECT_EQ(codePoints("a\xC3\xA9\xF0\x9F\x98\x80"), std::u32string(U"a\u00E9\U0001F600"));
    EXPECT_EQ(codePoints("a\xFF" "b"), std::u32string(U"a\uFFFDb"));
    // The two bytes are a valid beginning of a three-byte sequence, so together they become one
    // replacement.
    EXPECT_EQ(codePoints("\xE2\x82"), std::u32string(U"\uFFFD")) << "a sequence cut short";
    // Here the second byte may not follow the first, so no sequence begins and each of the three
    // bytes is replaced on its own.
    EXPECT_EQ(codePoints("\xED\xA0\x80"), std::u32string(U"\uFFFD\uFFFD\uFFFD")) << "an encoded surrogate";
    EXPECT_EQ(fromCodePoints(U"a\u00E9\U0001F600"), "a\xC3\xA9\xF0\x9F\x98\x80");
    // The emoji lies above U+FFFF and becomes a surrogate pair: three code units in all. The next
    // line takes the same path back.
    EXPECT_EQ(toUtf16("a\xF0\x9F\x98\x80"), std::u16string(u"a\U0001F600"));
    EXPECT_EQ(toUtf8(u"a\U0001F600"), "a\xF0\x9F\x98\x80");
}

TEST(UnicodeText, ClassifiesCodePointsByTheirProperties)
{
    const struct {
        char32_t c;
        // The classes are not exclusive and do not cover everything: a space is in two of them,
        // while "$" and the emoji are in none.
        bool whiteSpace, spaceSeparator, punctuation, alphanumeric, lineEnd;
    } cases[] = {
        {U' ', true, true, false, false, false},
        {U'\t', true, false, false, false, false},
        {U'\n', true, false, false, false, true},
        {U'\u00A0', true, true, false, false, false}, // no-break space
        {U'\u2028', true, false, false, false, true}, // line separator
        {U'\u3000', true, true, false, false, false}, // ideographic space
        {U'.', false, false, true, false, false},
        {U'\u00BF', false, false, true, false, false}, // inverted question mark
        {U'\u3002', false, false, true, false, false}, // ideographic full stop
        {U'$', false, false, false, false, false}, // a symbol, not punctuation
        {U'a', false, false, false, true, false},
        {U'\u0301', false, false, false, true, false}, // a combining mark
        {U'\u0663', false, false, false, true, false}, // an Arabic-Indic digit
        {U'\u00BD', false, false, false, true, false}, // a number that is no digit
        {U'\U0001F600', false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<uint32_t>(c.c));
        EXPECT_EQ(isWhiteSpace(c.c), c.whiteSpace);
        EXPECT_EQ(isSpaceSeparator(c.c), c.spaceSeparator);
        EXPECT_EQ(isPunctuation(c.c), c.punctuation);
        // Alphanumeric is wider than letters and digits: it also takes in combining marks and
        // numbers such as one half.
        EXPECT_EQ(isAlphanumeric(c.c), c.alphanumeric);
        EXPECT_EQ(isLineEnd(c.c), c.lineEnd);
    }
}

TEST(UnicodeText, ClassifiesCodePointsByGeneralCategory)
{
    const struct {
        char32_t c;
        // At most one flag is set per row, since a code point has a single general category. Rows
        // with none belong to a category that these five predicates leave out.
        bool control, format, letter, mark, decimalDigit;
    } cases[] = {
        {U'\t', true, false, false, false, false},
        {U'\u007F', true, false, false, false, false}, // delete
        {U'\u0085', true, false, false, false, false}, // next line, a C1 control
        {U'\u00AD', false, true, false, false, false}, // soft hyphen
        {U'\u200D', false, true, false, false, false}, // zero-width joiner
        {U'\uFEFF', false, true, false, false, false}, // byte order mark
        {U'\u2028', false, false, false, false, false}, // line separator is Zl, no control
        {U' ', false, false, false, false, false},
        {U'a', false, false, true, false, false},
        {U'\u00E9', false, false, true, false, false},
        {U'\u4E2D', false, false, true, false, false}, // a CJK ideograph
        {U'\u0301', false, false, false, true, false}, // combining acute accent (Mn)
        {U'\u093E', false, false, false, true, false}, // a spacing vowel sign (Mc)
        {U'7', false, false, false, false, true},
        {U'\u0663', false, false, false, false, true}, // an Arabic-Indic digit
        {U'\u00B2', false, false, false, false, false}, // superscript two is No
        {U'\u2167', false, false, false, false, false}, // a Roman numeral is Nl
        {U'-', false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<uint32_t>(c.c));
        // Line feed and tab style controls are decided by category here, so U+2028 is no control
        // even though isLineEnd accepts it.
        EXPECT_EQ(isControl(c.c), c.control);
        EXPECT_EQ(isFormat(c.c), c.format);
        EXPECT_EQ(isLetter(c.c), c.letter);
        EXPECT_EQ(isMark(c.c), c.mark);
        EXPECT_EQ(isDecimalDigit(c.c), c.decimalDigit);
    }
}

TEST(UnicodeText, NumericAndEmojiProperties)
{
    const struct {
        char32_t c;
        // Emoji and emojiPresentation differ: the first says the code point has the Emoji
        // property, the second that it is drawn as an emoji by default.
        bool numeric, emoji, emojiPresentation;
    } cases[] = {
        {U'7', true, true, false}, // digits carry the Emoji property, shown as text
        {U'#', false, true, false},
        {U'*', false, true, false},
        {U'\u0663', true, false, false}, // an Arabic-Indic digit
        {U'\u00B2', true, false, false}, // superscript two (No)
        {U'\u2167', true, false, false}, // a Roman numeral (Nl)
        {U'\u00BD', true, false, false}, // one half
        {U'\u4E09', true, false, false}, // the ideograph three has a numeric value
        {U'\U0001F600', false, true, true},
        {U'\u263A', false, true, false}, // smiling face: emoji, text presentation by default
        {U'a', false, false, false},
        {U'-', false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<uint32_t>(c.c));
        // Numeric is wider than isDecimalDigit: superscripts, Roman numerals and fractions count
        // here but are no decimal digits.
        EXPECT_EQ(isNumeric(c.c), c.numeric);
        EXPECT_EQ(isEmoji(c.c), c.emoji);
        EXPECT_EQ(isEmojiPresentation(c.c), c.emojiPresentation);
    }
}

TEST(UnicodeText, TrimsSplitsAndCounts)
{
    // Trimming takes off mixed kinds at both ends, here a no-break space and a line separator
    // among them, and leaves the inner space alone.
    EXPECT_EQ(trimmingWhitespace("\n\t \xC2\xA0 two words \xE2\x80\xA8"), "two words");
    EXPECT_EQ(trimmingWhitespace(" \n "), "");
    // Runs of white space and white space at the ends give no empty pieces.
    EXPECT_EQ(splitAtWhitespace("  one\ttwo\xE3\x80\x80three \n"), (std::vector<std::string>{"one", "two", "three"}));
    // The apostrophe and the hyphen are cuts like any other sign, so "it's" falls into "it" and
    // "s".
    EXPECT_EQ(splitAtNonAlphanumerics("it's x-ray, caf\xC3\xA9!"), (std::vector<std::string>{"it", "s", "x", "ray", "caf\xC3\xA9"}));
    // Empty lines vanish here, and CR LF leaves no gap; Regex::split keeps such empty pieces.
    EXPECT_EQ(splitAtLineEnds("a\r\nb\xC2\x85" "c\n\n"), (std::vector<std::string>{"a", "b", "c"}));
    // The five are a, 1, the Arabic-Indic digit, e and the accent after it.
    EXPECT_EQ(alphanumericCount("a1 \xD9\xA3-e\xCC\x81!"), 5u) << "a combining mark counts apart";
}

TEST(UnicodeText, CharactersAreGraphemeClusters)
{
    // Three emoji of four bytes and two joiners of three make 18 bytes, yet one character.
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"; // joined by ZWJ
    // Two regional indicators, which form one flag only as a pair.
    const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
    const std::string accented = "e\xCC\x81";
    // The pieces take 1, 3, 18, 8 and 2 bytes; the byte limits below are counted from these.
    const std::string text = "a" + accented + family + flag + "\r\n";
    EXPECT_EQ(characters(text), (std::vector<std::string>{"a", accented, family, flag, "\r\n"}));
    EXPECT_EQ(characterCount(text), 5u);
    EXPECT_EQ(characterCount(""), 0u);
    // Plain ASCII: one character each, but CR LF, which no other order joins.
    EXPECT_EQ(characters("a\r\nb\n\r \r"), (std::vector<std::string>{"a", "\r\n", "b", "\n", "\r", " ", "\r"}));
    EXPECT_TRUE(characters("").empty());
    EXPECT_EQ(characterPrefix(text, 2), "a" + accented);
    // Asking for more characters than there are returns the whole text.
    EXPECT_EQ(characterPrefix(text, 9), text);
    // By bytes: a character that does not fit whole is left out.
    EXPECT_EQ(characterPrefixWithinBytes(text, 3), "a");
    // "a" takes one byte and the accented e three, so a limit of 4 just fits both; a limit of 3
    // would cut the e from its accent.
    EXPECT_EQ(characterPrefixWithinBytes(text, 4), "a" + accented);
    EXPECT_EQ(characterPrefixWithinBytes(text, 1000), text);
    EXPECT_EQ(characterPrefixWithinBytes(text, 0), "");
}

TEST(CanonicalText, ComposesAndComparesUtf16)
{
    EXPECT_EQ(composed("cafe\xCC\x81"), "caf\xC3\xA9");
    EXPECT_EQ(composed("\xEF\xAC\x81"), "\xEF\xAC\x81") << "compatibility forms stay";
    EXPECT_TRUE(canonicallyEqual(std::u16string_view(u"caf\u00E9"), std::u16string_view(u"cafe\u0301")));
    EXPECT_FALSE(canonicallyEqual(std::u16string_view(u"cafe"), std::u16string_view(u"caf\u00E9")));
    // A lone surrogate is ill-formed UTF-16. It must still compare equal to itself and not make
    // the comparison fail.
    const std::u16string lone(1, char16_t(0xD800));
    EXPECT_TRUE(canonicallyEqual(std::u16string_view(lone), std::u16string_view(lone)));
}

TEST(Regex, MatchesInUtf16GiveGroupRangesInCodeUnits)
{
    using Range = Regex::Range;
    const auto groups = Regex::compile("(\\w)(x)?=");
    ASSERT_TRUE(groups.has_value());
    // The emoji takes two code units, so the match after it starts at 3.
    const auto found = groups->matches(u"\U0001F600b=cx=");
    ASSERT_EQ(found.size(), 2u);
    // Offsets count from 0: the emoji holds units 0 and 1, "b" is at 2 and "=" at 3. The match is
    // therefore start 2, length 2.
    EXPECT_EQ(found[0], (Regex::Match{Range{2, 2}, Range{2, 1}, std::nullopt}));
    // "cx=" fills units 4 to 6, and this time the optional group takes part, at 5.
    EXPECT_EQ(found[1], (Regex::Match{Range{4, 3}, Range{4, 1}, Range{5, 1}}));

    // Without multiline, ^ and $ hold only at the ends of the whole text, so "^x$" finds nothing;
    // with it the first and last lines match. The dot crosses the line feed in "a\nb" only when
    // asked to.
    const struct {
        const char* pattern;
        RegexOptions options;
        size_t matches;
    } cases[] = {
        {"^x$", {}, 0},
        {"^x$", {.multiline = true}, 2},
        {"a.b", {}, 0},
        {"a.b", {.dotMatchesLineEnds = true}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Regex::compile(c.pattern, c.options)->matches(u"x\na\nb\nx").size(), c.matches) << c.pattern;
}

TEST(LanguageIdentification, NamesTheDominantLanguageOrNone)
{
    // Hebrew and Chinese are spelled as bytes. Callers have to compare with the codes as they
    // stand here, such as "iw", and be ready for nullopt on empty text.
    const struct {
        const char* text;
        std::optional<std::string> language;
    } cases[] = {
        {"The quick brown fox jumps over the lazy dog and keeps running through the field.", "en"},
        {"Der schnelle braune Fuchs springt über den faulen Hund und rennt weiter über das Feld.", "de"},
        {"\xD7\x94\xD7\xA9\xD7\x95\xD7\xA2\xD7\x9C \xD7\x94\xD7\x9E\xD7\x94\xD7\x99\xD7\xA8 \xD7\xA7\xD7\xA4\xD7\xA5 "
         "\xD7\x9E\xD7\xA2\xD7\x9C \xD7\x94\xD7\x9B\xD7\x9C\xD7\x91 \xD7\x94\xD7\xA2\xD7\xA6\xD7\x9C",
            "iw"}, // the identifier's code for Hebrew
        {"\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2\xE5\xAD\x97\xE7\x9A\x84\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87\xE5\xAD\x97"
         "\xE6\x9B\xB8\xE5\xAF\xAB",
            "zh-Hant"}, // the script stays part of the code
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(identifyLanguage(c.text), c.language) << c.text;
}

TEST(MarkdownParser, ReportsSpansAndTheTextWhereItLies)
{
    using Span = MarkdownParser::Span;
    // With no default case, a compiler that checks enum switches can point out a Span value that
    // was added but not named here.
    const auto name = [](Span span) {
        switch (span) {
        case Span::emphasis: return std::string("em");
        case Span::strong: return std::string("strong");
        case Span::strikethrough: return std::string("del");
        case Span::code: return std::string("code");
        case Span::link: return std::string("a");
        case Span::other: return std::string("other");
        }
        // Reached only by a value that is none of the enumerators.
        return std::string();
    };
    // The callbacks hold a reference to this list, so it has to outlive every parse that uses
    // them.
    std::vector<std::string> events;
    const MarkdownParser::Events record{
        .enterSpan = [&](Span span, std::string_view target) { events.push_back("<" + name(span) + " " + std::string(target) + ">"); },
        .leaveSpan = [&](Span span) { events.push_back("</" + name(span) + ">"); },
        .text = [&](std::string_view text, std::optional<size_t> offset) {
            // A piece of text without a place in the source is recorded as "none" so that it
            // cannot be mistaken for offset 0.
            events.push_back(std::string(text) + "@" + (offset ? std::to_string(*offset) : "none"));
        },
    };

    // Offsets are bytes of the source and skip the markup: "b" is at 3, after "a *", and the "d"
    // of the second line at 22.
    ASSERT_TRUE(MarkdownParser::parse("a *b* [c](http://x)\n~~d~~ **`e`** ![f](g)", record, {.strikethrough = true}));
    // With no lineBreak callback set, the soft break arrives as a "\n" text without an offset. The
    // image comes as an "other" span with an empty target, and its description is still reported
    // as text.
    EXPECT_EQ(events, (std::vector<std::string>{"a @0", "<em >", "b@3", "</em>", " @5", "<a http://x>", "c@7", "</a>",
                          "\n@none", "<del >", "d@22", "</del>", " @25", "<strong >", "<code >", "e@29", "</code>", "</strong>",
                          " @33", "<other >", "f@36", "</other>"}));

    // The same callbacks are used again, so events of the first parse must go.
    events.clear();
    ASSERT_TRUE(MarkdownParser::parse("~~d~~ <b>", record));
    EXPECT_EQ(events, (std::vector<std::string>{"~~d~~ <b>@0"})) << "no strikethrough and no HTML unless asked";

    EXPECT_TRUE(MarkdownParser::parse("**x** `y`", {})) << "events left empty are not reported";
}

TEST(MarkdownParser, ReportsBlocksAndLineBreaks)
{
    using Block = MarkdownParser::Block;
    // Names every block kind for the log; the heading level and list number are added on entry
    // only.
    const auto name = [](Block block) {
        switch (block) {
        case Block::document: return std::string("doc");
        case Block::paragraph: return std::string("p");
        case Block::heading: return std::string("h");
        case Block::bulletList: return std::string("ul");
        case Block::orderedList: return std::string("ol");
        case Block::listItem: return std::string("li");
        case Block::rule: return std::string("hr");
        case Block::quote: return std::string("quote");
        case Block::code: return std::string("code");
        case Block::other: return std::string("other");
        }
        // As in the span test, only a value outside the enumerators gets here.
        return std::string();
    };
    std::vector<std::string> events;
    const MarkdownParser::Events record{
        .enterBlock = [&](Block block, const MarkdownParser::BlockDetail& detail) {
            // headingLevel and firstNumber are read only for the block kind they belong to.
            std::string told = "<" + name(block);
            if (block == Block::heading)
                told += std::to_string(detail.headingLevel);
            if (block == Block::orderedList)
                told += " " + std::to_string(detail.firstNumber);
            events.push_back(told + ">");
        },
        .leaveBlock = [&](Block block) { events.push_back("</" + name(block) + ">"); },
        .lineBreak = [&](bool hard) { events.push_back(hard ? "<br>" : "<soft>"); },
        .text = [&](std::string_view text, std::optional<size_t>) { events.push_back(std::string(text)); },
    };
    // The numbered list starts at 3, and that start value is passed on. The lines "b" and "c" have
    // no ">" but continue the paragraph in the quote; the two spaces after "b" turn its line end
    // into a hard break.
    ASSERT_TRUE(MarkdownParser::parse("## Plan\n\n- one\n- two\n\n3. three\n\n---\n\n> a\nb  \nc", record));
    // Items of these tight lists hold their text directly, while the quote wraps its text in a
    // paragraph. Entries and exits nest, and leaving a heading gives no level, hence "</h>" after
    // "<h2>".
    EXPECT_EQ(events, (std::vector<std::string>{"<doc>", "<h2>", "Plan", "</h>", "<ul>", "<li>", "one", "</li>", "<li>",
                          "two", "</li>", "</ul>", "<ol 3>", "<li>", "three", "</li>", "</ol>", "<hr>", "</hr>", "<quote>", "<p>",
                          "a", "<soft>", "b", "<br>", "c", "</p>", "</quote>", "</doc>"}));
}
