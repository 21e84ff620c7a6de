/*
 * Runs text through a WordPiece tokenizer with a 25-entry vocabulary and compares token names
 * rather than ids. Text is normalized, split into words and punctuation, and each word is then cut
 * into vocabulary pieces or replaced by "[UNK]". Further tests cover the word length limit, the
 * wrapping in special tokens with truncation, and settings that must be refused.
 */
#include "Platform/Tokenizers/Testing/TokenizerFiles.h"
#include "Platform/Tokenizers/Tokenizer.h"
#include "Platform/Tokenizers/TokenizerError.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

const std::vector<std::string> kVocabulary{"[PAD]", "[UNK]", "[CLS]", "[SEP]", "[MASK]", ".", ",", "'", "?", "the",
    "meeting", "don", "t", "un", "##aff", "##able", "cafe", "resume", "中", "文", "we", "talk", "##ing", "a", "##a"};

Tokenizer bertTokenizer(int64_t maxCharacters = 100)
{
    return Tokenizer::fromJson(testsupport::wordPieceTokenizerJson(kVocabulary, maxCharacters));
}

// An id without a token still yields an entry, "?", so the result has as many names as there are
// ids and a mismatch stays readable.
std::vector<std::string> tokens(const Tokenizer& tokenizer, const std::vector<int64_t>& ids)
{
    std::vector<std::string> names;
    for (int64_t id : ids)
        names.push_back(tokenizer.idToToken(id).value_or("?"));
    return names;
}

} // namespace

TEST(WordPiece, EncodesTextAsBert)
{
    struct Case {
        std::string text;
        std::vector<std::string> expected;
    };
    // A piece that does not start its word is looked up with "##" in front: "talking" has no
    // entry, its longest known start is "talk", and the rest matches as "##ing". U+200B is dropped
    // rather than taken as a space, so "meet" and "ing" join into one word.
    const std::vector<Case> cases{
        {"The MEETING", {"the", "meeting"}},
        {"Café résumé", {"cafe", "resume"}},                     // accents stripped after NFD
        {"don't", {"don", "'", "t"}},                            // each punctuation character alone
        {"unaffable", {"un", "##aff", "##able"}},                // longest match first, then continuations
        {"talking", {"talk", "##ing"}},
        {"unaffablex", {"[UNK]"}},                               // an unmatched rest makes the whole word unknown
        {"zebra the", {"[UNK]", "the"}},
        {"中文", {"中", "文"}},                                  // CJK ideographs split even without spaces
        {"we\ttalk\u00a0the\r\nmeeting", {"we", "talk", "the", "meeting"}}, // white space of every kind
        {"the\x01\x7f meet\u200bing", {"the", "meeting"}},       // control and format characters dropped
        {"  ,?.  ", {",", "?", "."}},
        {"", {}},
        {"[CLS] the [SEP]", {"[CLS]", "the", "[SEP]"}},           // added tokens matched as they are
    };
    const auto tokenizer = bertTokenizer();
    for (const auto& c : cases)
        EXPECT_EQ(tokens(tokenizer, tokenizer.encode(c.text)), c.expected) << c.text;
}

TEST(WordPiece, OverLongWordsAreUnknown)
{
    // The limit counts characters and includes the limit itself: four are still cut into pieces,
    // while five give "[UNK]" even though "a" and "##a" would cover them.
    const auto tokenizer = bertTokenizer(4);
    EXPECT_EQ(tokens(tokenizer, tokenizer.encode("aaaa aaaaa")), (std::vector<std::string>{"a", "##a", "##a", "##a", "[UNK]"}));
}

TEST(WordPiece, SpecialTokensWrapAndTruncationKeepsThem)
{
    const auto tokenizer = bertTokenizer();
    struct Case {
        std::string text;
        size_t maxLength;
        std::vector<std::string> expected;
    };
    // The maximum includes "[CLS]" and "[SEP]", so a length of 4 leaves room for two pieces and 2
    // for none. Truncation works on pieces, not words: "unaffable" at length 3 keeps just "un".
    const std::vector<Case> cases{
        {"the meeting", 512, {"[CLS]", "the", "meeting", "[SEP]"}},
        {"", 512, {"[CLS]", "[SEP]"}},
        {"the meeting we talk", 4, {"[CLS]", "the", "meeting", "[SEP]"}},
        {"unaffable", 3, {"[CLS]", "un", "[SEP]"}},
        {"the", 2, {"[CLS]", "[SEP]"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tokens(tokenizer, tokenizer.encodeWithSpecialTokens(c.text, c.maxLength)), c.expected) << c.text;
    // One place cannot hold both special tokens, so the call throws instead of returning a list
    // without one of them.
    EXPECT_THROW(tokenizer.encodeWithSpecialTokens("the", 1), TokenizerError);
    EXPECT_EQ(tokenizer.largestId(), static_cast<int64_t>(kVocabulary.size()) - 1);
}

TEST(WordPiece, RefusesWhatItCannotRead)
{
    // Each copy differs from a readable tokenizer in one setting: an unknown token that is not in
    // the vocabulary, a normalizer of another type, and a template that asks for a second sequence
    // "B".
    auto withoutUnknown = testsupport::wordPieceTokenizerJson(kVocabulary);
    withoutUnknown["model"]["unk_token"] = "[NOPE]";
    auto otherNormalizer = testsupport::wordPieceTokenizerJson(kVocabulary);
    otherNormalizer["normalizer"] = {{"type", "Precompiled"}};
    auto pairTemplate = testsupport::wordPieceTokenizerJson(kVocabulary);
    pairTemplate["post_processor"]["single"].push_back({{"Sequence", {{"id", "B"}, {"type_id", 1}}}});
    for (const auto& json : {withoutUnknown, otherNormalizer, pairTemplate})
        EXPECT_THROW(Tokenizer::fromJson(json), TokenizerError);
}
