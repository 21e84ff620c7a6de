/*
 * Builds small byte-level tokenizers from JSON and checks the ids they give for text and the text
 * they give for ids. Text is first cut at added tokens, then into words that keep their leading
 * space, and the merges join bytes within a word. Decoding goes back through bytes, so characters
 * split over several tokens come out whole if their bytes are complete. The last tests cover files
 * and settings that must be refused with a TokenizerError.
 */
#include "Platform/Tokenizers/Testing/TokenizerFiles.h"
#include "Platform/Tokenizers/Tokenizer.h"
#include "Platform/Tokenizers/TokenizerError.h"

#include "Platform/Files/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace platform;
using testsupport::byteLevelTokenizerJson;

namespace {

using Merges = std::vector<std::pair<std::string, std::string>>;

// "the" and " cat" become one token each: th 256, the 257, " c" 258, " ca" 259, " cat" 260.
const Merges kWords{{"t", "h"}, {"th", "e"}, {" ", "c"}, {" c", "a"}, {" ca", "t"}};

// The added tokens start at 300, clear of the merged ids, which end at 260. The flag marks the
// first two as special and leaves "<custom>" an ordinary added token.
Tokenizer wordsTokenizer()
{
    return Tokenizer::fromJson(byteLevelTokenizerJson(
        kWords, {{300, "<|endoftext|>", true}, {301, "<|0.00|>", true}, {302, "<custom>", false}}));
}

} // namespace

TEST(Tokenizer, MergesApplyByRank)
{
    struct Case {
        Merges merges;
        std::string text;
        std::vector<int64_t> ids;
    };
    // A single byte has its own value as id, and the merge at index n makes id 256 + n. "cat" at
    // the start of a text stays three bytes, because the rules that build " cat" begin with the
    // space. In "abc" the two rules compete for the "b": the one listed first wins and leaves the
    // other without a partner.
    const Case cases[] = {
        {kWords, "the cat", {257, 260}},
        {kWords, "the", {257}},
        {kWords, "cat", {'c', 'a', 't'}},
        {{{"a", "b"}, {"b", "c"}}, "abc", {256, 'c'}},
        {{{"b", "c"}, {"a", "b"}}, "abc", {'a', 256}},
        {{{"a", "a"}}, "aaaaa", {256, 256, 'a'}},
        // The split keeps spaces with the word that follows; runs of spaces stay apart.
        {kWords, "the  cat", {257, ' ', 260}},
        {kWords, "", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tokenizer::fromJson(byteLevelTokenizerJson(c.merges)).encode(c.text), c.ids) << c.text;
}

TEST(Tokenizer, EncodeAndDecodeRoundTrip)
{
    const auto tokenizer = wordsTokenizer();
    for (const std::string text : {"the cat sat on the mat.", "Grüße, café!", "こんにちは 世界", "tabs\tand\nlines  ",
             "emoji 🎙️ ok", "it's 12 o'clock"})
        EXPECT_EQ(tokenizer.decode(tokenizer.encode(text)), text) << text;
}

TEST(Tokenizer, AddedTokensAreMatchedWholeAndSpecialOnesCanBeSkipped)
{
    const auto tokenizer = wordsTokenizer();
    // The space after "<|0.00|>" belongs to the text that follows, so " cat" still becomes 260.
    EXPECT_EQ(tokenizer.encode("<|endoftext|>the<|0.00|> cat<custom>"),
        (std::vector<int64_t>{300, 257, 301, 260, 302}));
    const std::vector<int64_t> ids{301, 257, 260, 300, 302};
    EXPECT_EQ(tokenizer.decode(ids), "<|0.00|>the cat<|endoftext|><custom>");
    // Skipping drops 301 and 300 but keeps 302, which was added without the special flag.
    EXPECT_EQ(tokenizer.decode(ids, true), "the cat<custom>");

    EXPECT_EQ(tokenizer.tokenToId("<|0.00|>"), 301);
    EXPECT_EQ(tokenizer.tokenToId("the"), 257);
    // The literal is in two pieces because a hex escape takes as many hex digits as follow: in one
    // piece, the "ca" of "cat" would be read as part of \xA0.
    EXPECT_EQ(tokenizer.tokenToId("\xC4\xA0"
                                  "cat"),
        260)
        << "the byte-level form of \" cat\"";
    EXPECT_FALSE(tokenizer.tokenToId("<|nospeech|>"));
    EXPECT_EQ(tokenizer.idToToken(300), "<|endoftext|>");
    EXPECT_EQ(tokenizer.idToToken(258), "\xC4\xA0"
                                        "c");
    EXPECT_FALSE(tokenizer.idToToken(9999));
}

TEST(Tokenizer, CutCharactersDecodeAsReplacementCharacters)
{
    const auto tokenizer = wordsTokenizer();
    const auto ids = tokenizer.encode("é"); // two bytes, two tokens
    ASSERT_EQ(ids, (std::vector<int64_t>{0xC3, 0xA9}));
    EXPECT_EQ(tokenizer.decode({0xC3}), "\uFFFD");
    EXPECT_EQ(tokenizer.decode({0xC3, 0xA9}), "é");
    // 0xE3 opens a three-byte character and 0x81 continues it, so the pair is one unfinished
    // character and gives one U+FFFD, not two.
    EXPECT_EQ(tokenizer.decode({0xE3, 0x81}), "\uFFFD") << "one replacement for one cut sequence";
    EXPECT_EQ(tokenizer.decode({0xE3, 0x81, 'a'}), "\uFFFDa");
    EXPECT_EQ(tokenizer.decode({0xFF, 'a'}), "\uFFFDa");
    EXPECT_EQ(tokenizer.decode({'a', 9999, 'b'}), "ab") << "unknown ids are skipped";
}

TEST(Tokenizer, FilesThatCannotBeUsedFailClearly)
{
    TemporaryFolder folder;
    const auto path = testsupport::writeByteLevelTokenizer(folder.path(), kWords);
    EXPECT_EQ(Tokenizer::fromFile(path).encode("the cat"), (std::vector<int64_t>{257, 260}));

    EXPECT_THROW(Tokenizer::fromFile(folder / "missing.json"), TokenizerError);
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the next line reads it.
    std::ofstream(folder / "broken.json") << "{ not json";
    EXPECT_THROW(Tokenizer::fromFile(folder / "broken.json"), TokenizerError);

    auto wordPiece = byteLevelTokenizerJson(kWords);
    wordPiece["model"]["type"] = "WordPiece";
    EXPECT_THROW(Tokenizer::fromJson(wordPiece), TokenizerError);
    auto noVocabulary = byteLevelTokenizerJson(kWords);
    noVocabulary["model"].erase("vocab");
    EXPECT_THROW(Tokenizer::fromJson(noVocabulary), TokenizerError);
    auto pairMerges = byteLevelTokenizerJson(kWords);
    for (auto& merge : pairMerges["model"]["merges"]) {
        const auto text = merge.get<std::string>();
        // The search starts at 1 so that the left part has at least one byte: "t h" is cut at
        // index 1 into "t" and "h".
        const auto space = text.find(' ', 1);
        merge = Json::array({text.substr(0, space), text.substr(space + 1)});
    }
    EXPECT_EQ(Tokenizer::fromJson(pairMerges).encode("the cat"), (std::vector<int64_t>{257, 260}));
}

TEST(Tokenizer, NestedPreTokenizerSequencesAreBounded)
{
    // The file's text, as a crafted file would nest it: sequences around one
    // ByteLevel part.
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += R"({"type":"Sequence","pretokenizers":[)";
        text += R"({"type":"ByteLevel","add_prefix_space":false})";
        for (int i = 0; i < depth; ++i)
            text += "]}";
        return text;
    };
    struct Case {
        int depth;
        bool accepted;
    };
    // The limit counts the sequences, not the ByteLevel part inside them: 16 around it are
    // accepted, 17 are not. At 20000 the refusal must still be an ordinary exception.
    for (const Case c : {Case{1, true}, Case{16, true}, Case{17, false}, Case{20000, false}}) {
        auto json = byteLevelTokenizerJson(kWords);
        json["pre_tokenizer"] = parseJson(nested(c.depth));
        if (c.accepted) {
            EXPECT_EQ(Tokenizer::fromJson(json).encode("the cat"), (std::vector<int64_t>{257, 260})) << c.depth;
            continue;
        }
        try {
            Tokenizer::fromJson(json);
            ADD_FAILURE() << c.depth << " levels accepted";
        } catch (const TokenizerError& error) {
            // The text is compared because a TokenizerError for some other reason would not show
            // that the depth limit was what stopped it.
            EXPECT_NE(std::string(error.what()).find("nested more than 16 deep"), std::string::npos) << error.what();
        }
    }

    auto notAList = byteLevelTokenizerJson(kWords);
    notAList["pre_tokenizer"] = parseJson(R"({"type":"Sequence","pretokenizers":{"type":"ByteLevel"}})");
    EXPECT_THROW(Tokenizer::fromJson(notAList), TokenizerError);
}
