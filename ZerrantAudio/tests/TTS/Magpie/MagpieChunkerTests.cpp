/*
 * Checks how text is cut into chunks for synthesis and how phoneme overrides between bars are
 * read. Whole texts go through sentence splitting, merging of short neighbours and cuts at clause
 * marks, conjunctions and words, and the resulting texts, estimates and pauses are compared. The
 * splitting steps are also called on their own, because a finished chunk doesn't show which step
 * made the cut. The English estimates follow from 2.3 codes per character, rounded up, against a
 * ceiling of 220 codes per chunk.
 */
#include "ZerrantAudio/TTS/Magpie/MagpieChunker.h"
#include "ZerrantAudio/TTS/Magpie/MagpieIpaOverride.h"

#include "Platform/Text/UnicodeText.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zerrant;
using MagpieIpaOverride::Segment;

namespace {

// Words of five letters and spaces, `characters` long in all, then `end`.
std::string magpieWords(size_t characters, const std::string& end = ".")
{
    std::string text;
    // The length counts bytes: 60 with " —" as the end gives 56 bytes of words and 58 characters.
    // `characters` must be greater than end.size(), since back() below needs a text that isn't
    // empty.
    const size_t body = characters - end.size();
    // The position modulo 6 picks the character, which gives "Abcde Abcde ...".
    while (text.size() < body)
        text += (text.size() % 6 == 5) ? ' ' : static_cast<char>((text.size() % 6 == 0 ? 'A' : 'a') + text.size() % 6);
    // A body of 12 would be "Abcde Abcde "; it becomes "Abcde Abcdex", so the length stays exact
    // and no space stands before the end mark.
    if (text.back() == ' ')
        text.back() = 'x';
    return text + end;
}

std::vector<std::string> magpieTexts(const std::vector<MagpieTextChunk>& chunks)
{
    std::vector<std::string> out;
    for (const auto& chunk : chunks)
        out.push_back(chunk.text);
    return out;
}

} // namespace

TEST(MagpieChunker, SentenceLimitAndEstimates)
{
    EXPECT_TRUE(MagpieChunker::chunk("", MagpieLanguage::english).empty());
    EXPECT_TRUE(MagpieChunker::chunk(" \n\t ", MagpieLanguage::english).empty());
    const auto fits = MagpieChunker::chunk(magpieWords(95), MagpieLanguage::english);
    ASSERT_EQ(fits.size(), 1u);
    // 95 × 2.3 = 218.5, rounded up to 219: the longest English text that still fits.
    EXPECT_EQ(fits[0].estimatedCodes, 219);
    EXPECT_EQ(fits[0].pauseAfterMs, 250);
    // One character more than above gives 220.8, so 221, and the sentence is cut at its single
    // space. That space is dropped: 47 characters count 109 codes, and 48 with the full stop count
    // 111.
    const auto split = MagpieChunker::chunk(std::string(47, 'x') + " " + std::string(47, 'y') + ".", MagpieLanguage::english);
    ASSERT_EQ(split.size(), 2u) << "96 characters need 221 codes";
    EXPECT_EQ(split[0].estimatedCodes, 109);
    EXPECT_EQ(split[1].estimatedCodes, 111);
    EXPECT_EQ(MagpieChunker::estimate("你好", MagpieLanguage::mandarin), 14);
    EXPECT_EQ(MagpieChunker::estimate("e\u0301", MagpieLanguage::english), 3) << "a combined accent is one character";
}

TEST(MagpieChunker, ShortSentencesMerge)
{
    const struct {
        size_t first;
        size_t second;
        size_t chunks;
    } rows[] = {
        {4, 4, 1},   // both under 30 codes
        {43, 43, 2}, // 99 + 99 > 165, neither under 30
        {43, 26, 1}, // 99 + 60 ≤ 165
        {80, 12, 1}, // 184 + 28: the second is under 30 and the sum fits
        {95, 60, 2}, // over 220 together
    };
    for (const auto& row : rows) {
        const auto text = magpieWords(row.first) + " " + magpieWords(row.second, "!");
        const auto chunks = MagpieChunker::chunk(text, MagpieLanguage::english);
        EXPECT_EQ(chunks.size(), row.chunks) << text;
        if (row.chunks == 1) {
            EXPECT_EQ(chunks[0].text, text);
            // The estimate is made anew from the joined text, not added up: 80 and 12 characters
            // count 184 + 28 = 212 apart, but the 93 with the space between them count 214.
            EXPECT_EQ(chunks[0].estimatedCodes, MagpieChunker::estimate(text, MagpieLanguage::english));
        }
    }
}

TEST(MagpieChunker, LongSentencesSplitAtClausesThenConjunctions)
{
    // The first three clauses count 134 to 138 codes and the last one 92, so no two neighbours fit
    // into 220 and each stays a chunk of its own.
    const auto clauses = magpieWords(60, ",") + " " + magpieWords(60, ";") + " " + magpieWords(60, " —") + " " + magpieWords(40);
    const auto chunks = MagpieChunker::chunk(clauses, MagpieLanguage::english);
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].pauseAfterMs, 80);
    EXPECT_TRUE(chunks[0].text.ends_with(","));
    EXPECT_EQ(chunks[1].pauseAfterMs, 80);
    EXPECT_EQ(chunks[2].pauseAfterMs, 100) << "a dash ends no clause pause";
    EXPECT_EQ(chunks[3].pauseAfterMs, 250);

    // " and " sits near the start, " but " near the middle: the middle one wins and stays spoken.
    const auto clause = magpieWords(10, "") + " and " + magpieWords(50, "") + " but " + magpieWords(60);
    // The clause has 130 characters: " and " starts at 10 and " but " at 65, exactly the middle.
    // The cut removes the space before the conjunction.
    const auto pieces = MagpieChunker::splitAtConjunction(clause);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], magpieWords(10, "") + " and " + magpieWords(50, ""));
    EXPECT_EQ(pieces[1], "but " + magpieWords(60));
    // Equal distances: the earlier conjunction of the list wins.
    EXPECT_EQ(MagpieChunker::splitAtConjunction("xx but yy and zz"), (std::vector<std::string>{"xx but yy", "and zz"}));
    // The search ignores case, while the pieces keep the capitals of the input.
    EXPECT_EQ(MagpieChunker::splitAtConjunction("AAAA And BBBB"), (std::vector<std::string>{"AAAA", "And BBBB"}));
    EXPECT_EQ(MagpieChunker::splitAtConjunction("nothing to cut"), std::vector<std::string>{"nothing to cut"});
}

TEST(MagpieChunker, WordPackingMergesTheTailAndKeepsOverrides)
{
    // A word counts together with its space: 2 × 2.3 = 4.6, rounded up to 5, so 44 words reach
    // 220. The whole text of 89 characters estimates at only 205, which is why the tail can join
    // without passing the limit.
    std::string letters;
    for (int i = 0; i < 45; ++i)
        letters += i == 0 ? "a" : " a";
    // 44 words fill the running count (220); the 45th starts a tail of 3 codes, which joins.
    EXPECT_EQ(MagpieChunker::splitAtWords(letters, 2.3), std::vector<std::string>{letters});
    const auto longer = MagpieChunker::splitAtWords(magpieWords(230, ""), 2.3);
    ASSERT_GE(longer.size(), 2u);
    for (const auto& piece : longer)
        EXPECT_LE(MagpieChunker::estimate(piece, MagpieLanguage::english), 220) << piece;

    // An override that straddles the packing limit moves whole into the next piece.
    const std::string override = "|h ə l oʊ w ɜ l d|";
    // The 92 characters take 212 codes and the 18 of the override 42, so the limit falls inside
    // the bars, where the spaces would otherwise be places to cut.
    const auto text = magpieWords(92, "") + " " + override + " " + magpieWords(60, "");
    for (const auto& piece : MagpieChunker::splitAtWords(text, 2.3)) {
        const auto bars = std::count(piece.begin(), piece.end(), '|');
        EXPECT_TRUE(bars == 0 || bars == 2) << piece;
    }
    // A word is not cut, even when it alone counts 20 × 50 = 1000 codes.
    EXPECT_EQ(MagpieChunker::splitAtWords("supercalifragilistic", 50.0), std::vector<std::string>{"supercalifragilistic"});
}

TEST(MagpieChunker, AnUnmatchedBarIsPartOfItsWord)
{
    // One lone bar early in a long sentence without clause marks or conjunctions.
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> kept; // what must stay within one piece
    } rows[] = {
        {"a lone bar", magpieWords(40, "") + " pi|pe " + magpieWords(300), {"pi|pe"}},
        {"a bar alone", magpieWords(40, "") + " | " + magpieWords(300), {"|"}},
        {"a span, then a lone bar", magpieWords(30, "") + " |h ə l| " + magpieWords(30, "") + " x| " + magpieWords(300),
            {"|h ə l|", "x|"}},
        {"three bars in one word", magpieWords(40, "") + " |a|b| " + magpieWords(300), {"|a|b|"}},
        {"a lone bar closed by a one-word override", magpieWords(40) + " | " + magpieWords(20) + " |hi| " + magpieWords(300),
            {"| " + magpieWords(20) + " |"}},
        {"the same in one sentence", magpieWords(40, "") + " | " + magpieWords(20, "") + " |hi| " + magpieWords(300),
            {"| " + magpieWords(20, "") + " |"}},
    };
    // In the last two rows the lone bar pairs with the opening bar of |hi|. The words between them
    // then form the span that must hold together, in the first of the two even across the end of a
    // sentence.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto chunks = MagpieChunker::chunk(row.text, MagpieLanguage::english);
        // The 300 characters alone need 690 codes, more than three chunks of 220 can hold.
        ASSERT_GE(chunks.size(), 4u);
        std::string spoken;
        for (const auto& chunk : chunks) {
            EXPECT_LE(chunk.estimatedCodes, MagpieChunker::maxCodesPerChunk) << chunk.text;
            // Joining the chunks with single spaces must restore the input exactly, so a lost,
            // doubled or moved bar shows up here.
            spoken += (spoken.empty() ? "" : " ") + chunk.text;
        }
        EXPECT_EQ(spoken, row.text);
        for (const auto& kept : row.kept)
            EXPECT_TRUE(std::any_of(chunks.begin(), chunks.end(), [&](const MagpieTextChunk& chunk) {
                return chunk.text.find(kept) != std::string::npos;
            })) << kept;
    }
}

TEST(MagpieChunker, SentencesOfEachScript)
{
    EXPECT_EQ(MagpieChunker::splitSentences("One. Two? Three!", MagpieLanguage::english),
        (std::vector<std::string>{"One.", "Two?", "Three!"}));
    // The full-width marks end a sentence with no space after them.
    EXPECT_EQ(MagpieChunker::splitSentences("你好。今天很好！", MagpieLanguage::mandarin),
        (std::vector<std::string>{"你好。", "今天很好！"}));
    const auto chunk = MagpieChunker::makeChunk("你好。", 21);
    EXPECT_EQ(chunk.pauseAfterMs, 250);
    EXPECT_EQ(MagpieChunker::makeChunk("好，", 14).pauseAfterMs, 80);
    // The last character decides the pause. Here that is the closing quote, so the full stop
    // before it doesn't earn 250 ms.
    EXPECT_EQ(MagpieChunker::makeChunk("\"quoted.\"", 14).pauseAfterMs, 100);
}

TEST(MagpieIpaOverride, ParsesSegments)
{
    // An override without phonemes disappears, but the plain text on its two sides stays in
    // separate segments. A bar without a partner remains in the text and begins a segment of its
    // own.
    const struct {
        const char* text;
        std::vector<Segment> segments;
    } rows[] = {
        {"", {}},
        {"plain text", {Segment::plain("plain text")}},
        {"say |h ə l| now", {Segment::plain("say "), Segment::ipa({"h", "ə", "l"}), Segment::plain(" now")}},
        {"a || b |  | c", {Segment::plain("a "), Segment::plain(" b "), Segment::plain(" c")}},
        {"open |x y", {Segment::plain("open "), Segment::plain("|x y")}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(MagpieIpaOverride::parse(row.text), row.segments) << row.text;
}
