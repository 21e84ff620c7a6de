/*
 * Checks the tokenizer wrapper against a small vocabulary built in memory, and the language
 * detector against real sentences. The wrapper looks up its special tokens in the vocabulary, with
 * usual ids to fall back on, and splits ids into words. For the split it asks a language
 * recognizer about the text: some languages are cut into characters, the others at spaces. Most
 * tests therefore inject a recognizer with a fixed answer, so that the split does not depend on
 * detection.
 */
#include "Quarlek/Tokenizer/LanguageRecognizer.h"
#include "Quarlek/Tokenizer/WhisperTokenizerWrapper.h"

#include "Platform/Tokenizers/Testing/TokenizerFiles.h"

#include <gtest/gtest.h>

using namespace quarlek;

namespace {

// Special tokens away from their usual ids; "<|nospeech|>" is missing, and
// "<|de|>" lies below the end-of-text token, so it is no language token.
const std::vector<platform::testsupport::TestAddedToken> kSpecial{
    {500, "<|de|>"},
    {1000, "<|endoftext|>"},
    {1001, "<|startoftranscript|>"},
    {1002, "<|en|>"},
    {1003, "<|ja|>"},
    {1004, "<|haw|>"},
    {1005, "<|zh|>"},
    {1010, "<|transcribe|>"},
    {1011, "<|translate|>"},
    {1012, "<|startofprev|>"},
    {1013, "<|notimestamps|>"},
    {1014, "<|0.00|>"},
    {1015, "<|0.02|>"},
};

// " Hello" and " world" as one token each.
const std::vector<std::pair<std::string, std::string>> kMerges{
    {" ", "H"},
    {" H", "e"},
    {" He", "l"},
    {" Hel", "l"},
    {" Hell", "o"},
    {" ", "w"},
    {" w", "o"},
    {" wo", "r"},
    {" wor", "l"},
    {" worl", "d"},
};

// Builds a new tokenizer on each call, so no test shares an instance with another. Besides the
// listed merges and special tokens, the tests rely on single bytes having their own value as id,
// such as '.' or 0xC3.
std::shared_ptr<const platform::Tokenizer> tokenizer()
{
    return std::make_shared<platform::Tokenizer>(
        platform::Tokenizer::fromJson(platform::testsupport::byteLevelTokenizerJson(kMerges, kSpecial)));
}

// The code is captured by value because the parameter is gone by the time the recognizer is
// called. The text it is given is ignored; an empty code stands for a language that could not be
// recognised.
LanguageRecognizer fixedLanguage(std::optional<std::string> code)
{
    return [code](std::string_view) { return code; };
}

} // namespace

TEST(WhisperTokenizer, SpecialTokensComeFromTheVocabularyOrTheirUsualIds)
{
    const WhisperTokenizerWrapper wrapper(tokenizer(), std::filesystem::path("/models/tokenizer"));
    const auto& special = wrapper.specialTokens();
    // The end-of-text token doubles as the start of the special range, so both fields are 1000.
    EXPECT_EQ(special.endToken, 1000);
    EXPECT_EQ(special.specialTokenBegin, 1000);
    EXPECT_EQ(special.startOfTranscriptToken, 1001);
    EXPECT_EQ(special.englishToken, 1002);
    EXPECT_EQ(special.transcribeToken, 1010);
    EXPECT_EQ(special.translateToken, 1011);
    EXPECT_EQ(special.startOfPreviousToken, 1012);
    EXPECT_EQ(special.noTimestampsToken, 1013);
    EXPECT_EQ(special.timeTokenBegin, 1014);
    // The vocabulary has no such token under either name, so the usual id is used.
    EXPECT_EQ(special.noSpeechToken, 50362);
    EXPECT_EQ(special.whitespaceToken, 220) << "the vocabulary holds the space only in its byte-level form";
    // "<|haw|>" shows that three-letter codes count as languages too, while tokens such as
    // "<|transcribe|>" in the same range do not.
    EXPECT_EQ(wrapper.allLanguageTokens(), (std::set<int64_t>{1002, 1003, 1004, 1005}));
    EXPECT_EQ(wrapper.tokenizerFolder(), std::filesystem::path("/models/tokenizer"));

    // With neither merges nor added tokens, each lookup falls back, so the result equals a default
    // SpecialTokens.
    const WhisperTokenizerWrapper bare(std::make_shared<platform::Tokenizer>(
        platform::Tokenizer::fromJson(platform::testsupport::byteLevelTokenizerJson({}))));
    EXPECT_EQ(bare.specialTokens(), SpecialTokens{});
    EXPECT_TRUE(bare.allLanguageTokens().empty());

    // The public tokenizers name the no-speech token "<|nocaptions|>"; the
    // English-only vocabulary has it one id below the usual one.
    auto captions = kSpecial;
    // Added to a copy, so the shared list keeps its missing no-speech token for the other tests.
    captions.push_back({50361, "<|nocaptions|>"});
    const WhisperTokenizerWrapper english(std::make_shared<platform::Tokenizer>(
        platform::Tokenizer::fromJson(platform::testsupport::byteLevelTokenizerJson(kMerges, captions))));
    EXPECT_EQ(english.specialTokens().noSpeechToken, 50361);
}

TEST(WhisperTokenizer, EncodesAndDecodesThroughTheTokenizer)
{
    const WhisperTokenizerWrapper wrapper(tokenizer());
    // Two special tokens, " Hello", " world" and the full stop make five ids; the merges turn each
    // word into a single token.
    const auto ids = wrapper.encode("<|startoftranscript|><|en|> Hello world.");
    ASSERT_EQ(ids.size(), 5u);
    EXPECT_EQ(ids[0], 1001);
    EXPECT_EQ(ids[1], 1002);
    EXPECT_EQ(ids[4], '.');
    EXPECT_EQ(wrapper.decode(ids), "<|startoftranscript|><|en|> Hello world.");
    EXPECT_EQ(wrapper.convertIdToToken(1004), "<|haw|>");
    EXPECT_EQ(wrapper.convertTokenToId("<|0.02|>"), 1015);
    // An unknown token gives an empty result here, not the fallback id that specialTokens()
    // reports.
    EXPECT_FALSE(wrapper.convertTokenToId("<|nospeech|>"));
}

TEST(WhisperTokenizer, SpacedTextSplitsIntoWords)
{
    const WhisperTokenizerWrapper wrapper(tokenizer(), std::nullopt, fixedLanguage("en"));
    // One id is enough to stand for the word, because the merges cover it with its leading space.
    const auto hello = wrapper.encode(" Hello")[0];
    const auto world = wrapper.encode(" world")[0];
    struct Case {
        const char* name;
        std::vector<int64_t> ids;
        WordTokens expected;
    };
    // A new word starts at the first piece, at a piece with a leading space, at a special token or
    // at lone punctuation; other pieces join the word before. In the third row 1014 opens a word,
    // and 'x' and 'y' have no space, so they give "<|0.00|>xy". In the fifth, 0xC3 and 0xA9 are
    // the two UTF-8 bytes of "é" and must be decoded together.
    const Case cases[] = {
        {"two words and a lone full stop", {hello, world, '.'},
            {{" Hello", " world", "."}, {{hello}, {world}, {'.'}}}},
        {"pieces without a space join the word before", {hello, 'i', 's', world},
            {{" Hellois", " world"}, {{hello, 'i', 's'}, {world}}}},
        {"a time token starts a word and takes what follows", {hello, 1014, 'x', 'y'},
            {{" Hello", "<|0.00|>xy"}, {{hello}, {1014, 'x', 'y'}}}},
        {"the first piece starts a word", {'o', 'k', world}, {{"ok", " world"}, {{'o', 'k'}, {world}}}},
        {"a split character stays whole", {hello, 0xC3, 0xA9}, {{" Helloé"}, {{hello, 0xC3, 0xA9}}}},
        {"no ids", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrapper.splitToWordTokens(c.ids), c.expected) << c.name;
}

TEST(WhisperTokenizer, UnspacedLanguagesSplitIntoWholeCharacters)
{
    const WhisperTokenizerWrapper japanese(tokenizer(), std::nullopt, fixedLanguage("ja"));
    const auto ids = japanese.encode("こんにちは"); // three byte tokens per character
    ASSERT_EQ(ids.size(), 15u);
    const auto split = japanese.splitToWordTokens(ids);
    EXPECT_EQ(split.words, (std::vector<std::string>{"こ", "ん", "に", "ち", "は"}));
    // The second character owns ids 3 to 5, so the id groups must follow the same cuts as the
    // text.
    EXPECT_EQ(split.wordTokens[1], (std::vector<int64_t>(ids.begin() + 3, ids.begin() + 6)));

    // Ids that never complete a character give no word.
    const std::vector<int64_t> cut(ids.begin(), ids.begin() + 7);
    // Seven ids are two whole characters and one byte of the third; that byte is dropped.
    EXPECT_EQ(japanese.splitToWordTokens(cut).words, (std::vector<std::string>{"こ", "ん"}));

    // The text stays Japanese: the recognizer's answer alone selects the split by characters.
    for (const char* code : {"zh", "th", "lo", "my", "yue"}) {
        const WhisperTokenizerWrapper other(tokenizer(), std::nullopt, fixedLanguage(code));
        EXPECT_EQ(other.splitToWordTokens(ids).words.size(), 5u) << code;
    }
    // Any other language, or none, joins the same pieces on spaces.
    for (std::optional<std::string> code : {std::optional<std::string>("ko"), std::optional<std::string>()}) {
        const WhisperTokenizerWrapper spaced(tokenizer(), std::nullopt, fixedLanguage(code));
        // None of the pieces begins with a space, so all 15 ids run together into one word.
        EXPECT_EQ(spaced.splitToWordTokens(ids).words, std::vector<std::string>{"こんにちは"});
    }
}

TEST(WhisperTokenizer, RecognisesTheLanguageOfTheTextTokensOnly)
{
    std::string heard;
    const WhisperTokenizerWrapper wrapper(tokenizer(), std::nullopt, [&](std::string_view text) {
        // Copies the text, since the view need not stay valid after the call.
        heard = text;
        return std::optional<std::string>("en");
    });
    auto ids = wrapper.encode(" Hello world");
    // Puts start, language and time tokens in front. All three ids are at or above the special
    // range's start at 1000, so the recognizer must not see them.
    ids.insert(ids.begin(), {1001, 1003, 1014});
    // The words are not needed; the call is made because it runs the recognizer.
    wrapper.splitToWordTokens(ids);
    EXPECT_EQ(heard, " Hello world");
}

TEST(LanguageRecognizer, NamesTheDominantLanguage)
{
    struct Case {
        const char* text;
        std::optional<std::string> code;
    };
    // The texts are long enough for a clear result. Simplified Chinese must come back as plain
    // "zh" without a script suffix, and empty text has no language at all.
    const Case cases[] = {
        {"This is a sentence written in plain English, long enough for the detector to be certain of it.", "en"},
        {"Dies ist ein deutscher Satz, der lang genug ist, damit die Erkennung sicher sein kann.", "de"},
        {"今日はとても良い天気ですね。一緒に公園へ散歩に行きましょう。", "ja"},
        {"这是一个用简体中文写的句子，足够长，可以让检测器确定它的语言。", "zh"},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dominantLanguage(c.text), c.code) << c.text;
}
