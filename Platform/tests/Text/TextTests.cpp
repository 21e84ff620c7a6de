/*
 * Exercises the regex wrapper, case mapping, canonical comparison and collation, mostly through
 * tables of input and expected output. A pattern is compiled first and the optional result checked
 * before use; searching, replacing, splitting and matching at a place then all work on that one
 * object. Non-ASCII text is mostly written as UTF-8 bytes, so the byte offsets expected from the
 * matcher can be counted from the literals.
 */
#include "Platform/Text/CanonicalText.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/TextCase.h"
#include "Platform/Text/TextCollator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

TEST(Regex, MatchesWithTheUnicodeRulesOfThePatterns)
{
    struct Case {
        const char* pattern;
        RegexOptions options;
        const char* text;
        bool found;
    };
    const Case cases[] = {
        {"^Speaker \\d+$", {}, "Speaker 12", true},
        {"^Speaker \\d+$", {}, "Speaker \xD9\xA3", true}, // an Arabic-Indic digit is a digit
        {"^Speaker \\d+$", {}, "Speaker 1a", false},
        {"\\bcat\\b", {}, "a cat sat", true},
        {"\\bcat\\b", {}, "concatenate", false},
        {"\xC3\xA4rger", {.caseInsensitive = true}, "\xC3\x84RGER", true},
        {"\xC3\xA4rger", {}, "\xC3\x84RGER", false},
        {"a.c", {.literal = true}, "abc", false},
        {"a.c", {.literal = true}, "xa.cx", true},
    };
    for (const auto& c : cases) {
        // ASSERT_TRUE leaves the test here if a pattern fails to compile, because the next line
        // dereferences the optional.
        const auto regex = Regex::compile(c.pattern, c.options);
        ASSERT_TRUE(regex.has_value()) << c.pattern;
        // search looks anywhere in the text: the literal "a.c" is found inside "xa.cx". Only
        // anchors such as ^ and $ tie a pattern to the ends.
        EXPECT_EQ(regex->search(c.text), c.found) << c.pattern << " in " << c.text;
    }
    // A malformed pattern gives an empty optional, not an exception.
    EXPECT_FALSE(Regex::compile("(unclosed").has_value());
}

TEST(Regex, EscapedTextMatchesAndReplacesOnlyItself)
{
    // Holds the regex metacharacters, plus "$1", which would name a group in a replacement
    // template.
    const std::string special = "a\\^$.|?*+()[]{}-#&~b $1";
    const auto regex = Regex::compile(Regex::escapedPattern(special));
    ASSERT_TRUE(regex.has_value());
    EXPECT_TRUE(regex->search("<" + special + ">"));
    // The same text without its backslash: the escaped pattern must demand that character
    // literally.
    EXPECT_FALSE(regex->search("a^$.|?*+()[]{}-#&~b $1"));
    // Escaping the template makes "$1" and the backslash plain text, so no group is looked up.
    EXPECT_EQ(regex->replaceAll("<" + special + ">", Regex::escapedTemplate("$1\\")), "<$1\\>");

    const auto groups = Regex::compile("(\\w+)@(x)?");
    ASSERT_TRUE(groups.has_value());
    // Group 2 is optional, so both "ann@" and "bob@x" match. Each match is replaced whole, and the
    // space between them stays.
    EXPECT_EQ(groups->replaceAll("ann@ bob@x", "[$1]"), "[ann] [bob]");
    EXPECT_EQ(groups->firstMatchGroup("ann@ bob@x", 1), "ann");
    EXPECT_EQ(groups->firstMatchGroup("ann@ bob@x", 2), std::nullopt) << "a group that took part in nothing";
    EXPECT_EQ(groups->firstMatchGroup("ann@", 3), std::nullopt) << "a group that does not exist";
    EXPECT_EQ(groups->firstMatchGroup("no match", 1), std::nullopt);
}

TEST(Regex, SplitKeepsEveryPieceBetweenMatches)
{
    const auto newlines = Regex::compile("[\\n\\r\\x{2028}]");
    ASSERT_TRUE(newlines.has_value());
    // Nothing is dropped: empty text gives one empty piece, CR and LF are two matches with an
    // empty piece between them, and a newline at the end leaves an empty last piece.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {""}},
        {"one line", {"one line"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\n", {"a", "", "b", ""}},
        {"caf\xC3\xA9\xE2\x80\xA8"
         "d\xC3\xA9j\xC3\xA0",
            {"caf\xC3\xA9", "d\xC3\xA9j\xC3\xA0"}},
    };
    for (const auto& [text, pieces] : cases)
        EXPECT_EQ(newlines->split(text), pieces) << text;
}

TEST(TextCase, FoldsMapsAndTrimsByUnicodeRules)
{
    // Literals are cut after some escapes because a hex escape takes in every hex digit that
    // follows, and here would swallow the "e". The folding turns the sharp s into "ss", so texts
    // of different length can be equal.
    EXPECT_TRUE(equalIgnoringCase("Stra\xC3\x9F"
                                  "e",
        "STRASSE"));
    EXPECT_TRUE(equalIgnoringCase("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"));
    // Case is ignored, accents are not.
    EXPECT_FALSE(equalIgnoringCase("cafe", "caf\xC3\xA9"));
    EXPECT_EQ(lowercased("\xC3\x80"
                         "BC"),
        "\xC3\xA0"
        "bc");
    // Plain ASCII and text with other letters lower-case alike.
    const std::pair<std::string, std::string> lower[] = {
        {"AZ az @[`{ 09 -_\t\n", "az az @[`{ 09 -_\t\n"},
        {"Q3 BUDGET", "q3 budget"},
        {"BUDGET \xC3\x89T\xC3\x89", "budget \xC3\xA9t\xC3\xA9"},
        {"\xC4\xB0STANBUL", "i\xCC\x87stanbul"}, // the dotted capital I becomes two code points
        {"", ""},
    };
    // In the first row the signs @ [ ` { sit directly beside the ASCII letter ranges, so a range
    // that is off by one would change them.
    for (const auto& [text, expected] : lower)
        EXPECT_EQ(lowercased(text), expected) << text;

    // Upper-casing can lengthen a text: one sharp s becomes two letters.
    const std::pair<std::string, std::string> upper[] = {
        {"Up next", "UP NEXT"},
        {"stra\xC3\x9F"
         "e",
            "STRASSE"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"},
        {"\xEF\xAC\x81le", "FILE"}, // the "fi" ligature is two letters upper-cased
        {"", ""},
    };
    for (const auto& [text, expected] : upper)
        EXPECT_EQ(uppercased(text), expected) << text;

    // The rest of the text keeps its case, as the capital in "already Upper" shows, and a leading
    // digit leaves the text unchanged.
    const std::pair<std::string, std::string> firstLetters[] = {
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89t\xC3\xA9"},
        {"already Upper", "Already Upper"},
        {"1st", "1st"},
        {"", ""},
    };
    for (const auto& [text, expected] : firstLetters)
        EXPECT_EQ(uppercasingFirstLetter(text), expected) << text;

    // Line feeds are not horizontal white space. In the second row they stand at both ends, so
    // trimming stops at once and even the inner space stays.
    const std::pair<std::string, std::string> trims[] = {
        {" \tword\t ", "word"},
        {"\nword \n", "\nword \n"},
        {"\xC2\xA0"
         "word",
            "word"}, // a no-break space is horizontal white space
        {"  ", ""},
    };
    for (const auto& [text, expected] : trims)
        EXPECT_EQ(trimmingHorizontalWhitespace(text), expected) << text;
}

TEST(CanonicalText, ComparesByCanonicalEquivalence)
{
    const std::string precomposed = "caf\xC3\xA9";
    const std::string decomposed = "cafe\xCC\x81";
    EXPECT_TRUE(canonicallyEqual(precomposed, decomposed));
    EXPECT_FALSE(canonicallyEqual(precomposed, "cafe"));
    EXPECT_FALSE(canonicallyEqual("\xEF\xAC\x81", "fi")) << "a ligature is only compatibly equal";
    EXPECT_TRUE(canonicallyEqual(std::vector<std::string>{precomposed, "x"}, {decomposed, "x"}));
    // Lists of different length are unequal even where their common elements match.
    EXPECT_FALSE(canonicallyEqual(std::vector<std::string>{precomposed}, {decomposed, "x"}));
}

TEST(CanonicalText, ComposesCanonicallyOrByCompatibility)
{
    EXPECT_EQ(composed("cafe\xCC\x81"), "caf\xC3\xA9");
    EXPECT_EQ(composed("\xEF\xAC\x81"), "\xEF\xAC\x81") << "a ligature stays under NFC";
    EXPECT_EQ(compatibilityComposed("\xEF\xAC\x81"), "fi");
    EXPECT_EQ(compatibilityComposed("\xEF\xBC\xA1" "cafe\xCC\x81"), "Acaf\xC3\xA9") << "full width, then composed";
}

TEST(CanonicalText, FoldsDiacriticsAwayButKeepsOtherLetters)
{
    // Only marks that can be split off are removed, so both spellings of é end as a plain e.
    const struct {
        const char* text;
        const char* folded;
    } cases[] = {
        {"Caf\xC3\xA9", "Cafe"}, // precomposed é
        {"cafe\xCC\x81", "cafe"}, // e and a combining acute accent
        {"\xC3\x85ngstr\xC3\xB6m", "Angstrom"},
        {"\xE1\xBB\x87", "e"}, // e with circumflex and dot below: two marks
        {"\xC3\xB8\xC3\x9F", "\xC3\xB8\xC3\x9F"}, // ø and ß have no decomposition
        {"\xED\x95\x9C", "\xED\x95\x9C"}, // a Hangul syllable decomposes into letters and comes back whole
        {"\xE0\xA4\x95\xE0\xA4\xBE", "\xE0\xA4\x95\xE0\xA4\xBE"}, // a spacing vowel sign (Mc) stays
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(foldingDiacritics(c.text), c.folded) << c.text;
}

TEST(TextCollator, OrdersByLetterAndAccentButNotCase)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // One collator serves every row, so a comparison must not depend on the one before it.
    const TextCollator collator("en_US");
    for (const Case& c : std::vector<Case>{{"work", "Work", 0},
                                           {"alpha", "Beta", -1},
                                           {"Zeta", "alpha", 1},
                                           {"cafe", "caf\xC3\xA9", -1},
                                           {"", "a", -1}}) {
        const int result = collator.compare(c.a, c.b);
        // Only the sign of the result has meaning, so it is reduced to -1, 0 or 1 before the
        // check.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " / " << c.b;
    }
    EXPECT_LT(TextCollator("en_US_POSIX").compare("alpha", "Beta"), 0) << "the C locale orders as the root";
    // Swedish sorts "\xC3\xB6" after "z"; English beside "o".
    EXPECT_GT(TextCollator("sv_SE").compare("\xC3\xB6", "z"), 0);
    EXPECT_LT(TextCollator("en_US").compare("\xC3\xB6", "z"), 0);
}

TEST(TextCase, TheFirstCharacterIsAWholeClusterUnderFullMapping)
{
    // The result is the first character alone, not the whole text. It can be longer than its
    // source ("SS"), and an accent written as its own code point stays with its letter.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"ana", "A"},
        {"ß", "SS"},
        {"1x", "1"},
        {"😀a", "😀"},
        {"e\u0301va", "E\u0301"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(uppercasedFirstCharacter(text), expected) << text;
}

TEST(Regex, ByteMatchesGiveTheBytesOfTheMatchAndItsGroups)
{
    const auto regex = Regex::compile("<(\\w+)(!)?>", {.caseInsensitive = true});
    ASSERT_TRUE(regex.has_value());
    using Range = Regex::ByteRange;
    // "é" takes two bytes and "😀" four: offsets count bytes, not UTF-16 units.
    const auto found = regex->byteMatches("\xC3\xA9<ab> \xF0\x9F\x98\x80<C\xC3\xA9!>");
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->size(), 2u);
    // Ranges are start and length. The é fills bytes 0 and 1, so "<ab>" starts at 2 with length 4
    // and its group at 3 with length 2. The optional second group took no part and is nullopt.
    EXPECT_EQ((*found)[0], (Regex::ByteMatch{Range{2, 4}, Range{3, 2}, std::nullopt}));
    // The space is byte 6 and the emoji bytes 7 to 10, so this match starts at 11. Its group "Cé"
    // is two characters but three bytes.
    EXPECT_EQ((*found)[1], (Regex::ByteMatch{Range{11, 6}, Range{12, 3}, Range{15, 1}}));

    // An ill-formed byte reads as U+FFFD, a non-word character, and keeps its place.
    const auto broken = regex->byteMatches("<a\xFF><b>");
    ASSERT_TRUE(broken.has_value());
    ASSERT_EQ(broken->size(), 1u);
    // The bad byte stops \w+ in the first tag. It still counts as one byte, so "<b>" starts at 4.
    EXPECT_EQ((*broken)[0][0], (Range{4, 3}));
    // No match is an empty list; nullopt is kept for an engine that failed.
    EXPECT_EQ(regex->byteMatches("none"), std::vector<Regex::ByteMatch>{});
}

TEST(Regex, MatchAtLooksOnlyAtItsBytes)
{
    const auto regex = Regex::compile("<b>([^<]*)</b>");
    ASSERT_TRUE(regex.has_value());
    const std::string text = "x<b>one</b> <b>two</b>";
    // The arguments are the text, the start and an exclusive end, all in bytes. The opening tag is
    // at 1, so the group "one" starts at 4.
    const auto first = regex->matchAt(text, 1, text.size());
    ASSERT_TRUE(first.match.has_value());
    EXPECT_FALSE(first.engineFailed);
    EXPECT_EQ((*first.match)[1], (Regex::ByteRange{4, 3}));
    EXPECT_FALSE(regex->matchAt(text, 0, text.size()).match.has_value()) << "a match must begin at the start";
    // The closing tag fills bytes 7 to 10, so an end of 10 cuts off its last character.
    EXPECT_FALSE(regex->matchAt(text, 1, 10).match.has_value()) << "the closing tag lies past the end";
    EXPECT_TRUE(regex->matchAt(text, 12, text.size()).match.has_value());
    // The text has 22 bytes; a start beyond them is simply no match.
    EXPECT_FALSE(regex->matchAt(text, 30, 40).match.has_value());
}

TEST(Regex, AnEngineThatGivesUpIsToldApartFromNoMatch)
{
    // Nested repetition over a long run backtracks past ICU's stack limit.
    const auto regex = Regex::compile("(a|aa)+$");
    ASSERT_TRUE(regex.has_value());
    // The final "b" added below keeps $ from matching, which drives the engine back through the
    // many ways to split the run into "a" and "aa".
    const std::string text(200000, 'a');
    const auto attempt = regex->matchAt(text + "b", 0, text.size() + 1);
    // An empty match alone would look like an ordinary miss, so a caller has to read engineFailed
    // as well.
    EXPECT_TRUE(attempt.engineFailed);
    EXPECT_FALSE(attempt.match.has_value());
    // byteMatches has no failure flag and reports the same state as an empty optional.
    EXPECT_FALSE(regex->byteMatches(text + "b").has_value());
}
