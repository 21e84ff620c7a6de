/*
 * Covers the steps that turn raw text into model input: splitting into sentences, clauses and
 * words, packing these into chunks within a token budget, preparing a chunk's text, and looking up
 * token embeddings. A tiny tokenizer makes token counts easy to work out by hand, so budgets are
 * chosen to be met exactly or missed narrowly. English and French rules are compared where they
 * differ.
 */
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsTextChunking.h"
#include "ZerrantAudio/TTS/PocketTTS/SentencePieceTokenizer.h"

#include "PocketTinyPack.h"

#include "Platform/Testing/RecordedLog.h"

#include <gtest/gtest.h>

using namespace zerrant;
using namespace zerrant::PocketTtsSynthesizer;
namespace pocketTiny = zerrant::testsupport::PocketTinyPack;
using Strings = std::vector<std::string>;

namespace {

// One token per letter and punctuation mark, one per word boundary.
const SentencePieceTokenizer& letters()
{
    // Built on first use and kept for the whole run, so the returned reference stays valid and the
    // tests share one tokenizer.
    static const auto model = pocketTiny::tokenizerModel(pocketTiny::defaultPieces());
    static const SentencePieceTokenizer tokenizer(std::vector<uint8_t>(model.begin(), model.end()));
    return tokenizer;
}

constexpr auto englishRules = PocketTtsLanguage::english;
constexpr auto frenchRules = PocketTtsLanguage::french24L;

} // namespace

TEST(PocketTtsTextChunking, Chunks)
{
    // The flag marks a chunk that starts inside a sentence. With budget 8, "ab. cd." is exactly 8
    // tokens and "ef." opens a new chunk. With budget 10, "ccc." and "dd." would fit together at 9
    // tokens, but the rest of a split sentence is not joined to the next one. Blank text gives one
    // empty chunk, not none.
    const struct {
        const char* text;
        int64_t budget;
        std::vector<TextChunk> chunks;
    } rows[] = {
        {"  \u201CHi\u201D \u2018there\u2019  \n", 50, {{"\"Hi\" 'there'", false}}},
        {"", 50, {{"", false}}},
        {"   ", 50, {{"", false}}},
        {"ab. cd. ef.", 8, {{"ab. cd.", false}, {"ef.", false}}},
        {"aaaa bbbb cccc dddd. ee ff.", 12, {{"aaaa bbbb", false}, {"cccc dddd.", true}, {"ee ff.", false}}},
        {"aaa, bbb, ccc. dd.", 10, {{"aaa, bbb,", false}, {"ccc.", true}, {"dd.", false}}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(chunkText(row.text, letters(), row.budget, englishRules), row.chunks) << row.text;
    // French rules turn guillemets into straight quotes; English rules leave them as they are.
    EXPECT_EQ(chunkText("\u00ABOui\u00BB\u00A0!", letters(), 50, frenchRules), (std::vector<TextChunk> {{"\"Oui\" !", false}}));
    EXPECT_EQ(chunkText("\u00ABOui\u00BB", letters(), 50, englishRules), (std::vector<TextChunk> {{"\u00ABOui\u00BB", false}}));
}

TEST(PocketTtsTextChunking, Sentences)
{
    // A full stop does not end a sentence after a known abbreviation in either case, after a
    // single capital or inside a number. The abbreviations depend on the language: "mme." holds in
    // French and splits in English. Whitespace left at the end becomes a piece of its own.
    const struct {
        const char* text;
        PocketTtsLanguage language;
        Strings sentences;
    } rows[] = {
        {"Dr. Smith arrived. Then left.", englishRules, {"Dr. Smith arrived.", "Then left."}},
        {"DR. who. x", englishRules, {"DR. who.", "x"}},
        {"J. Smith came. x. y", englishRules, {"J. Smith came.", "x.", "y"}},
        {"e.g. this", englishRules, {"e.", "g.", "this"}},
        {"Pi is 3.14 today.", englishRules, {"Pi is 3.14 today."}},
        {"Wow! Really?  Yes.\n", englishRules, {"Wow!", "Really?", "Yes.", "\n"}},
        {"mme. Curie arrive. Ok.", frenchRules, {"mme. Curie arrive.", "Ok."}},
        {"mme. Curie arrive. Ok.", englishRules, {"mme.", "Curie arrive.", "Ok."}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(splitSentences(row.text, row.language), row.sentences) << row.text;
    EXPECT_EQ(splitClauses("one, two; three: four"), (Strings {"one,", "two;", "three:", "four"}));
    // A comma inside a number is no clause border.
    EXPECT_EQ(splitClauses("1,000 people, yes,"), (Strings {"1,000 people,", "yes,"}));
}

TEST(PocketTtsTextChunking, WordsAndLongSentences)
{
    EXPECT_EQ(splitByWords("aa bb cc dd ee", letters(), 6), (Strings {"aa bb", "cc", "dd ee"}));
    // A word above the budget is kept whole, since words are the smallest unit: "abcdef" is 7
    // tokens against 2.
    EXPECT_EQ(splitByWords("abcdef gh", letters(), 2), (Strings {"abcdef", "gh"}));
    EXPECT_EQ(splitByWords(" single ", letters(), 1), (Strings {" single "}));
    // Clauses are tried first: "aaa, bbb," is exactly 10 tokens. The last clause has 13, so it
    // alone is split by words.
    EXPECT_EQ(splitLongSentence("aaa, bbb, ccccccccc dd", letters(), 10), (Strings {"aaa, bbb,", "ccccccccc", "dd"}));
    EXPECT_EQ(splitLongSentence("  ", letters(), 9), (Strings {"  "}));
}

TEST(PocketTtsTextChunking, PreparesText)
{
    const struct {
        const char* text;
        bool midSentence;
        PocketTtsLanguage language;
        const char* prepared;
        int framesAfterEos;
    } rows[] = {
        {"hello world, ", false, englishRules, "        Hello world.", 3},
        {"  one   two\nthree\u2003four five;:", false, englishRules, "One two three four five.", 1},
        {"\u201Cquoted\u201D text,", true, englishRules, "\"quoted\" text,", 1},
        {"\u00DFtra\u00DFe is here", false, englishRules, "        SStra\u00DFe is here.", 3},
        {"", false, englishRules, "        ", 3},
        {"already done!", false, englishRules, "        Already done!", 3},
        {"3 apples", false, englishRules, "        3 apples.", 3},
        {"\u00ABBonjour\u00A0\u00BB", false, frenchRules, "        \"Bonjour \".", 3},
    };
    for (const auto& row : rows)
        EXPECT_EQ(prepareText(row.text, row.midSentence, row.language), std::make_pair(std::string(row.prepared), row.framesAfterEos))
            << row.text;
}

TEST(PocketTtsTextChunking, FrameBudgetsAndEmbeddings)
{
    EXPECT_EQ(estimateMaxFrames(""), 25);
    // Five words give 25 + 5 * 12.5 = 87.5, cut to 87. Extra spaces do not count as words.
    EXPECT_EQ(estimateMaxFrames("  a b  c d e "), 87);
    std::string forty;
    for (int i = 0; i < 40; ++i)
        forty += "word ";
    EXPECT_EQ(estimateMaxFrames(forty), 525);

    // Each value is its row plus a thousandth of its column, so the first and last values of a
    // result tell which row it came from and that the row is complete.
    std::vector<float> table(3 * 1024);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = float(i / 1024) + float(i % 1024) * 0.001f;
    platform::testsupport::RecordedLog log;
    const std::vector<int64_t> ids {0, 2, 5, -1};
    const auto rows = embedTokens(ids, table);
    ASSERT_EQ(rows.size(), 4u);
    // The table has 3 rows, so id 5 is clamped to row 2 and id -1 to row 0, each with a log
    // message.
    const float firsts[] = {0, 2, 2, 0};
    for (size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 1024u);
        EXPECT_EQ(rows[i][0], firsts[i]);
        EXPECT_FLOAT_EQ(rows[i][1023], firsts[i] + 1.023f);
    }
    EXPECT_EQ(log.messagesOf("PocketTtsSynthesizer", "Token ID "),
        (Strings {"Token ID 5 out of range [0, 3), clamping", "Token ID -1 out of range [0, 3), clamping"}));
    EXPECT_TRUE(embedTokens({}, table).empty());
}
