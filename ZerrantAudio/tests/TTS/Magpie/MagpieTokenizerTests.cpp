/*
 * Tests the path from text to token ids: the phoneme, character and Mandarin tokenizers on their
 * own, and MagpieTokenizer, which picks one by language, handles text between bars and finishes
 * the ids with EOS and padding. Every test that loads vocabulary works on small JSON files in a
 * temporary folder, so the expected ids follow from the tables written just before. Files have to
 * be in place before a tokenizer is constructed, because that is when missing ones are reported.
 * Several inputs are chosen so that a wrong lookup path would give different ids, not just a wrong
 * count.
 */
#include "MagpieTestSupport.h"

#include "ZerrantAudio/TTS/Magpie/MagpieCharTokenizer.h"
#include "ZerrantAudio/TTS/Magpie/MagpieError.h"
#include "ZerrantAudio/TTS/Magpie/MagpieMandarinTokenizer.h"
#include "ZerrantAudio/TTS/Magpie/MagpiePhonemeTokenizer.h"
#include "ZerrantAudio/TTS/Magpie/MagpieTokenizer.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"
#include "Platform/Values/Json.h"

#include <gtest/gtest.h>

using namespace zerrant;
namespace fs = std::filesystem;
using platform::testsupport::thrownError;

namespace {

// The temporary folder lives as long as one test, so files written by one test are not seen by
// another.
class MagpieTokenizers : public ::testing::Test {
protected:
    // This subfolder does not exist at first; write() and the MagpieTiny writers create it, while
    // the caching test relies on its absence.
    fs::path dir() const { return temp.path() / "tokenizer"; }
    void write(const std::string& name, const platform::Json& json)
    {
        fs::create_directories(dir());
        platform::writeFileAtomically(dir() / name, platform::writeJson(json));
    }
    // Reads the table from disk on each call, so expectations follow the ids actually written,
    // such as 42 for "L". Call it only after the English files exist.
    int32_t id(const std::string& token) const
    {
        const auto table = platform::parseJson(platform::readFile(dir() / "english_phoneme_token2id.json"));
        return table.at(token).get<int32_t>();
    }
    platform::testsupport::TemporaryFolder temp;
};

} // namespace

TEST_F(MagpieTokenizers, FinishingAppendsEosAndPads)
{
    // Rows around the limit of 256. 255 ids plus EOS just fit, while 256 ids without EOS would
    // need 257. A list that already ends in EOS gets no second one, so 256 and 3 keep their
    // length. An empty list becomes EOS alone.
    const struct {
        size_t ids;
        bool endsWithEos;
        int64_t realLength; // 0: textTooLong
    } rows[] = {{0, false, 1}, {255, false, 256}, {256, false, 0}, {256, true, 256}, {3, true, 3}};
    for (const auto& row : rows) {
        std::vector<int32_t> ids(row.ids, 7);
        if (row.endsWithEos)
            ids.back() = 3;
        if (row.realLength == 0) {
            const auto error = thrownError<MagpieError>([&] { MagpieTokenizer::finish(ids, 3); });
            ASSERT_TRUE(error);
            // The reported count includes the EOS that had to be appended, 256 + 1.
            EXPECT_EQ(error->count(), 257);
            EXPECT_EQ(error->limit(), 256);
            continue;
        }
        const auto text = MagpieTokenizer::finish(ids, 3);
        EXPECT_EQ(text.realLength, row.realLength);
        ASSERT_EQ(text.paddedIds.size(), 256u);
        EXPECT_EQ(text.paddedIds[static_cast<size_t>(row.realLength - 1)], 3);
        EXPECT_EQ(text.mask[static_cast<size_t>(row.realLength - 1)], 1.0f);
        // At full length there is no padding, and index 256 would lie outside the arrays.
        if (row.realLength < 256) {
            EXPECT_EQ(text.paddedIds[static_cast<size_t>(row.realLength)], 0);
            EXPECT_EQ(text.mask[static_cast<size_t>(row.realLength)], 0.0f);
        }
    }
}

TEST_F(MagpieTokenizers, EnglishLooksUpUpperCaseWordsAndSpellsTheRest)
{
    zerrant::testsupport::MagpieTiny::writeEnglishTokenizer(dir());
    const MagpiePhonemeTokenizer english(MagpieLanguage::english, dir());
    // The lower-case word is found under "HELLO". "AB" has no entry and is spelled letter by
    // letter.
    EXPECT_EQ(english.encode("hello ab"),
        (std::vector<int32_t>{id("HH"), id("AH0"), id("L"), id("OW1"), id(" "), id("A"), id("B")}));
    EXPECT_EQ(english.encode("it's 7"), (std::vector<int32_t>{id("I"), id("T"), id("'"), id("S"), id(" ")}))
        << "the apostrophe separates, the digit has no id";
    EXPECT_EQ(english.encode("a  b\tc").size(), 6u) << "two spaces and a tab give three space ids";
    // The sharp s becomes two letters in upper case, so both inputs spell the same seven letters.
    EXPECT_EQ(english.encode("straße"), english.encode("STRASSE")) << "full upper-case mapping";
    // The phoneme tokenizer puts a space id before the override tokens; the character tokenizer
    // below does not.
    EXPECT_EQ(english.encodeIpaTokens({"HH", "L"}), (std::vector<int32_t>{id(" "), id("HH"), id("L")}));
    const auto error = thrownError<MagpieError>([&] { english.encodeIpaTokens({"HH", "zz"}); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->first(), "IPA override token 'zz' is not in en token2id map");
    using Piece = MagpiePhonemeTokenizer::Piece;
    // The flag marks a word. Each separator is a piece of its own, so the comma and the space are
    // not merged.
    EXPECT_EQ(MagpiePhonemeTokenizer::splitPieces("ab, c"),
        (std::vector<Piece>{{true, "ab"}, {false, ","}, {false, " "}, {true, "c"}}));
}

TEST_F(MagpieTokenizers, GermanKeepsCaseAndSpellsHeteronyms)
{
    write("german_phoneme_token2id.json", {{"m", 1}, {"o", 2}, {"d", 3}, {"e", 4}, {"M", 5}, {"ˈm", 6}, {"oː", 7}, {"é", 8}});
    // The entries differ only in case or accent and lead to different ids, so each result shows
    // which key was matched.
    write("german_phoneme_phoneme_dict.json", {{"mode", {"ˈm", "oː"}}, {"Mode", {"ˈm"}}, {"mod\u00E9", {"oː"}}});
    write("german_phoneme_heteronyms.json", {"Mode"});
    const MagpiePhonemeTokenizer german(MagpieLanguage::german, dir());
    EXPECT_EQ(german.encode("mode"), (std::vector<int32_t>{6, 7}));
    EXPECT_EQ(german.encode("Mode"), (std::vector<int32_t>{5, 2, 3, 4})) << "a heteronym is spelled";
    EXPECT_EQ(german.encode("MODE"), (std::vector<int32_t>{5})) << "no entry in this case: spelled, unknown letters dropped";
    // Spelling the composed word would give 1, 2, 3, 8, so the single 7 can only come from the
    // dictionary.
    EXPECT_EQ(german.encode("mode\u0301"), (std::vector<int32_t>{7})) << "a decomposed word finds its composed key";
    write("german_phoneme_heteronyms.json", platform::Json::object());
    // A new tokenizer is built to take up the changed list. With nothing marked, "Mode" now uses
    // its dictionary entry, id 6, instead of being spelled.
    EXPECT_EQ(MagpiePhonemeTokenizer(MagpieLanguage::german, dir()).encode("Mode"), (std::vector<int32_t>{6}))
        << "a broken heteronym list marks nothing";
    fs::remove(dir() / "german_phoneme_phoneme_dict.json");
    const auto error = thrownError<MagpieError>([&] { MagpiePhonemeTokenizer(MagpieLanguage::german, dir()); });
    ASSERT_TRUE(error);
    // The error carries the file's stem first and its full name second.
    EXPECT_EQ(error->first(), "german_phoneme_phoneme_dict");
    EXPECT_EQ(error->second(), "german_phoneme_phoneme_dict.json");
}

TEST_F(MagpieTokenizers, CharacterTokenizersDropUnknownCharacters)
{
    write("french_chartokenizer_token2id.json", {{"c", 1}, {"a", 2}, {" ", 3}, {"|", 4}, {"é", 5}});
    write("hindi_chartokenizer_token2id.json", {{"\u0915\u093E", 9}});
    const MagpieCharTokenizer french(MagpieLanguage::french, dir());
    // The first letter has no id and is dropped, both spaces are kept, and e with a combining
    // accent is composed to find id 5.
    EXPECT_EQ(french.encode("ça  e\u0301"), (std::vector<int32_t>{2, 3, 3, 5}));
    const MagpieCharTokenizer hindi(MagpieLanguage::hindi, dir());
    EXPECT_EQ(hindi.encode("\u0915\u093E"), std::vector<int32_t>{9}) << "a consonant with its vowel sign is one character";
    const auto error = thrownError<MagpieError>([&] { hindi.encodeIpaTokens({"x"}); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->first(), "IPA override token 'x' is not in hi token2id map");

    // Here 99 is the EOS id, which makes the end of the text easy to tell from the small
    // vocabulary ids.
    MagpieTokenizer tokenizer(dir(), 99);
    MagpieSynthesisOptions options;
    options.allowIpaOverride = false;
    // Two letters, two bars with id 4 and the appended EOS make 5.
    EXPECT_EQ(tokenizer.tokenize("a|c|", MagpieLanguage::french, options).realLength, 5) << "bars are characters";
    options.allowIpaOverride = true;
    const auto overridden = tokenizer.tokenize("a|c a|", MagpieLanguage::french, options);
    // The text between the bars is split at spaces into tokens: a = 2 from plain text, then c = 1
    // and a = 2 from the override, then EOS.
    EXPECT_EQ(std::vector<int32_t>(overridden.paddedIds.begin(), overridden.paddedIds.begin() + 4), (std::vector<int32_t>{2, 1, 2, 99}));
    EXPECT_THROW(tokenizer.tokenize("|zz|", MagpieLanguage::french, options), MagpieError);
}

TEST_F(MagpieTokenizers, TokenizerCachesAndRetriesMissingFiles)
{
    MagpieTokenizer tokenizer(dir(), 1);
    const auto missing = thrownError<MagpieError>([&] { tokenizer.tokenizer(MagpieLanguage::french); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->first(), "french_chartokenizer_token2id");
    // The same object is asked again after its failure, so a failed load must not be remembered.
    write("french_chartokenizer_token2id.json", {{"a", 2}});
    const auto first = tokenizer.tokenizer(MagpieLanguage::french);
    fs::remove(dir() / "french_chartokenizer_token2id.json");
    EXPECT_EQ(tokenizer.tokenizer(MagpieLanguage::french), first) << "cached: no file is read again";
    write("english_phoneme_token2id.json", {{"A", 2}, {"B", 300000000000}});
    EXPECT_THROW(tokenizer.tokenizer(MagpieLanguage::english), MagpieError) << "an id beyond 32 bits";
}

TEST_F(MagpieTokenizers, MandarinLongestPhrasesAndTones)
{
    zerrant::testsupport::MagpieTiny::writeMandarinTokenizer(dir());
    // Replaces the phrase table before the tokenizer is built. The three-character phrase overlaps
    // the two-character one, which makes the match order visible.
    write("mandarin_pypinyin_phrase_dict.json", {{"你好", {"ni2", "hao3"}}, {"你好你", {"ni1"}}});
    const MagpieMandarinTokenizer mandarin(dir());
    // Length counts characters, not UTF-8 bytes, of which this phrase has nine.
    EXPECT_EQ(mandarin.maxPhraseLength(), 3u);
    // n=1 i=2 h=3 ao=4 #1=5 #3=6 A=7 。=8; tone 2 has no token.
    EXPECT_EQ(mandarin.encode("你好你好"), (std::vector<int32_t>{1, 2, 5, 3, 4, 6})) << "three characters first, then one";
    // The letter "a" is mapped to "A", id 7, through the letter table; "x" has no entry there and
    // is dropped.
    EXPECT_EQ(mandarin.encode("好a。x"), (std::vector<int32_t>{3, 4, 6, 7, 8}));
    EXPECT_EQ(mandarin.encode("你"), (std::vector<int32_t>{1, 2, 6})) << "one character left: the character table";
    std::vector<int32_t> ids;
    // "ao" is not in the pinyin table but is a token itself, id 4. "i" carries no tone digit and
    // is looked up whole.
    mandarin.encodePinyin({"ao5", "i"}, ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{4, 2})) << "a base in the vocabulary; an unknown tone adds nothing";
    const auto error = thrownError<MagpieError>([&] { mandarin.encodeIpaTokens({"q"}); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->first(), "IPA override token 'q' is not in mandarin token2id map");
    fs::remove(dir() / "mandarin_pypinyin_phrase_dict.json");
    fs::remove(dir() / "mandarin_pypinyin_char_dict.json");
    // Both pinyin tables may be missing: their characters are then dropped and only the full stop,
    // a token itself, remains. The tone table removed next is required.
    EXPECT_EQ(MagpieMandarinTokenizer(dir()).encode("你好。"), std::vector<int32_t>{8});
    fs::remove(dir() / "mandarin_phoneme_tone_dict.json");
    const auto missing = thrownError<MagpieError>([&] { MagpieMandarinTokenizer{dir()}; });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->first(), "mandarin");
    EXPECT_EQ(missing->second(), "mandarin_phoneme_tone_dict.json");
}
