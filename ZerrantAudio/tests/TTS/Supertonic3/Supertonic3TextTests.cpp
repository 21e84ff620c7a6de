/*
 * Follows text on its way to the models: cutting it into chunks, normalising it, wrapping it in
 * language tags and turning code points into ids with a mask. Chunking and normalising are static
 * and need no table, while encoding looks ids up in the indexer given to the processor. The tables
 * of cases fix the exact output, including odd results that callers may have come to rely on.
 */
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Constants.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Error.h"
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3UnicodeProcessor.h"

#include "Platform/Text/UnicodeText.h"

#include "Supertonic3Failure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zerrant;
using zerrant::testsupport::supertonicFailure;
using Chunks = std::vector<std::string>;

namespace {

std::string supertonicRepeated(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Code point v has the id v + 1 below U+3200, as the tests' indexer.
Supertonic3UnicodeProcessor supertonicTextProcessor()
{
    // Has 12800 entries, enough for Latin, jamo and kana. Ideographs such as U+4E00 lie beyond it,
    // which the encoding test uses.
    std::vector<int64_t> indexer(0x3200);
    for (size_t v = 0; v < indexer.size(); ++v)
        indexer[v] = static_cast<int64_t>(v) + 1;
    return Supertonic3UnicodeProcessor(std::move(indexer));
}

} // namespace

TEST(Supertonic3UnicodeProcessor, ChunksText)
{
    struct Case {
        const char* name;
        std::string text;
        int64_t maxLength;
        Chunks expected;
    };
    const std::string japanese = supertonicRepeated("これは文です。", 20);
    // The limit is a target, not a guarantee: text with no place to split is returned longer than
    // asked. Splitting goes from paragraphs to sentences, then commas, then words, and
    // neighbouring pieces are joined again while they fit. "one two three, four five six" is 28 of
    // 30 characters, and adding the next clause would make 46. "now." and "Go." would fit together
    // in 12 yet stay apart, as they come from different sentences.
    const Case cases[] = {
        {"blank input", " \n\t \n ", 110, {}},
        {"short paragraphs stay apart", "First paragraph.\n\n  \nSecond one.", 110, {"First paragraph.", "Second one."}},
        {"no split after an abbreviation", "Dr. Smith came in. He sat down.", 20, {"Dr. Smith came in.", "He sat down."}},
        {"the suffix rule also matches AMr.", "See AMr. Lee, now. Go.", 12, {"See AMr. Lee", "now.", "Go."}},
        {"unspaced Japanese stays whole", japanese, 90, {japanese}},
        {"commas split and rejoin", "one two three, four five six, seven eight nine, ten", 30,
            {"one two three, four five six", "seven eight nine, ten"}},
        {"words when a clause is too long", "alpha beta gamma delta", 11, {"alpha beta", "gamma delta"}},
        {"a long word is never cut", "supercalifragilistic ok", 5, {"supercalifragilistic", "ok"}},
        {"counts characters, not code points", "e\u0301e\u0301e\u0301 x", 5, {"e\u0301e\u0301e\u0301 x"}},
        {"a full stop without a space does not split", "a.b.c.d.e.f", 5, {"a.b.c.d.e.f"}},
        {"ill-formed bytes read as U+FFFD", "ok \xff", 110, {"ok \uFFFD"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Supertonic3UnicodeProcessor::chunkText(c.text, c.maxLength), c.expected) << c.name;
}

TEST(Supertonic3UnicodeProcessor, NormalisesText)
{
    // A full stop is added unless the text already ends in punctuation, which includes closing
    // quotes and the ideographic stop. Symbols turn into spaces or vanish, and runs of white space
    // shrink to one space, so "[a] | b / c # d" becomes "a b c d." A space before a comma is kept.
    const std::pair<std::string, std::string> cases[] = {
        {"Why?", "Why?"},
        {"Quote\u00BB", "Quote\u00BB"},
        {"\u7D42\u308F\u308A\u3002", "\u7D42\u308F\u308A\u3002"},
        {"Use e.g., this", "Use for example, this."},
        {"a@b", "a at b."},
        {"a  , b", "a , b."},
        {"x \u2013 y \u2014 z", "x - y - z."},
        {"[a] | b / c # d", "a b c d."},
        {"\u201CHi\u201D", "\"Hi\""},
        {"''yes''", "'yes'"},
        {"\u2665 love \u00A9 \\", "love."},
        {"\uFB01ne", "fine."},
        {"Hello \U0001F600 world", "Hello world."},
        {"tab\tand\nnew\u2028line", "tab and new line."},
        // Decomposition runs first: U+2011 is U+2010 by then, U+00B4 a space and U+0301.
        {"a\u2011b", "a\u2010b."},
        {"a\u00B4b", "a \u0301b."},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Supertonic3UnicodeProcessor::normalizedText(text, "en"), expected) << text;
}

TEST(Supertonic3UnicodeProcessor, EncodesIdsAndMask)
{
    const auto processor = supertonicTextProcessor();
    const auto encoded = processor.encode({"Hello"}, {"en"});
    ASSERT_EQ(encoded.textIds.size(), 1u);
    ASSERT_EQ(encoded.textMask.size(), 1u);
    ASSERT_EQ(encoded.textMask[0].size(), 1u);
    const auto& ids = encoded.textIds[0];
    const auto& mask = encoded.textMask[0][0];
    ASSERT_EQ(ids.size(), 128u);
    ASSERT_EQ(mask.size(), 128u);
    // Tags and the added full stop count too: 4 + 6 + 5 = 15 code points. The other 113 places
    // hold id 0 and mask 0.
    const std::u32string tagged = U"<en>Hello.</en>";
    for (size_t p = 0; p < 128; ++p) {
        EXPECT_EQ(ids[p], p < tagged.size() ? static_cast<int64_t>(tagged[p]) + 1 : 0) << p;
        EXPECT_EQ(mask[p], p < tagged.size() ? 1.0f : 0.0f) << p;
    }

    // A code point beyond the indexer gets -1; two texts give two rows.
    const auto two = processor.encode({"\u4E00", "ok"}, {"ja", "ko"});
    ASSERT_EQ(two.textIds.size(), 2u);
    // The tag <ja> fills places 0 to 3, so the text starts at 4 and its added full stop follows at
    // 5.
    EXPECT_EQ(two.textIds[0][4], -1);
    EXPECT_EQ(two.textIds[0][5], static_cast<int64_t>(U'.') + 1);
    EXPECT_EQ(two.textIds[1][1], static_cast<int64_t>(U'k') + 1);
}

TEST(Supertonic3UnicodeProcessor, CutsDecomposedKoreanAt128)
{
    // Each syllable decomposes into two jamo: 180 code points, the full stop and the tags.
    const auto text = supertonicRepeated("\uAC00", 90);
    // The tags <ko> and </ko> add 9, for 190 in all. The length is reported uncut, so a caller can
    // see that the text will not fit in 128.
    EXPECT_EQ(Supertonic3UnicodeProcessor::encodedLength(text, "ko"), 180 + 1 + 9);
    const auto encoded = supertonicTextProcessor().encode({text}, {"ko"});
    const auto& ids = encoded.textIds[0];
    for (const float value : encoded.textMask[0][0])
        EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(ids[4], 0x1100 + 1);
    EXPECT_EQ(ids[5], 0x1161 + 1);
    // After the 4 tag characters, 124 places hold 62 whole syllables, the last ending at place
    // 127. Encoding cuts here without an error, and each place counts as real text in the mask.
    EXPECT_EQ(ids[127], 0x1161 + 1) << "the closing tag is lost";
}

TEST(Supertonic3UnicodeProcessor, RefusesWhatItCannotEncode)
{
    const auto processor = supertonicTextProcessor();
    // Language codes are matched with case, so "EN" is refused although "en" is known.
    const auto language = supertonicFailure([&] { processor.encode({"Hello"}, {"EN"}); });
    EXPECT_EQ(language.kind(), Supertonic3ErrorKind::unsupportedLanguage);
    EXPECT_EQ(language.subject(), "EN");
    EXPECT_TRUE(std::string(language.what()).ends_with("Available: en, ko, ja, ar, bg, cs, da, de, el, es, et, fi, fr, hi, hr, hu, id, it, lt, lv, nl, pl, pt, ro, "
                                                       "ru, sk, sl, sv, tr, uk, vi, na"))
        << language.what();

    // These strings are not empty, but nothing is left once emoji, symbols and white space are
    // removed. The check must therefore come after normalising.
    for (const char* empty : {"\U0001F600\U0001F389", " \n ", "\u2665 \\ #"})
        EXPECT_EQ(supertonicFailure([&] { processor.encode({empty}, {"en"}); }).kind(), Supertonic3ErrorKind::emptyText)
            << empty;
    // The length query reports the same case as no value instead of throwing.
    EXPECT_EQ(Supertonic3UnicodeProcessor::encodedLength("\U0001F600", "en"), std::nullopt);

    // Each text needs its own language, so lists of different sizes are refused.
    const auto lists = supertonicFailure([&] { processor.encode({"a", "b"}, {"en"}); });
    EXPECT_EQ(lists.kind(), Supertonic3ErrorKind::inferenceFailed);
    EXPECT_EQ(lists.subject(), "encode");
}
