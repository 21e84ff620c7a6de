/*
 * Pins down how a text of words and readings becomes a MandarinCustomLexicon, and the exact
 * message given for each kind of bad input. Text goes through parse, word-to-token maps through
 * fromRawEntries, and files through load, with refusals arriving as KokoroAneError. The later
 * tests use the parsed result: longestMatch looks words up in a list of characters, and merging
 * joins two lexicons. Messages are compared whole, so a change of wording in the parser has to be
 * made here too.
 */
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinCustomLexicon.h"

#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneError.h"

#include "ZerrantAudio/tests/TTS/Kokoro/Mandarin/DamagedBytes.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <string>

using namespace zerrant;
using platform::testsupport::thrownError;
using Token = MandarinCustomLexicon::Token;
using Syllable = MandarinPinyinNormalizer::Syllable;

namespace {

// Turns the outcome of a parse into one string, so that accepted and refused texts can share a
// table. The kind is checked here for each refusal, which leaves the callers to compare the
// message alone.
std::string lexiconRefusal(const std::string& text)
{
    const auto error = thrownError<KokoroAneError>([&] { MandarinCustomLexicon::parse(text); });
    if (!error)
        return "(accepted)";
    EXPECT_EQ(error->kind(), KokoroAneErrorKind::inputProcessingFailed);
    return error->message();
}

} // namespace

TEST(MandarinCustomLexicon, ParsesWordsWithPinyinAndBopomofo)
{
    // The input mixes tabs, runs of spaces, indented comments and a final CR LF, none of which may
    // leak into a word or token. An @ marks bopomofo that is kept as written, while pinyin is
    // normalised: Zi4 becomes zi with tone 4, and lü4 becomes lv with tone 4.
    const auto lexicon = MandarinCustomLexicon::parse(
        "# readings\n  \t# indented\n\n\t重庆  chong2   qing4 \n行 @ㄒ应2\n银行 yin2 @ㄏㄤ2 Zi4 lü4\r\n");
    EXPECT_EQ(lexicon.entries.size(), 3u);
    EXPECT_EQ(lexicon.entries.at("重庆"), (MandarinCustomLexicon::Tokens{Token::ofSyllable({"chong", 2}), Token::ofSyllable({"qing", 4})}));
    EXPECT_EQ(lexicon.entries.at("行"), (MandarinCustomLexicon::Tokens{Token::ofBopomofo("ㄒ应2")}));
    EXPECT_EQ(lexicon.entries.at("银行"), (MandarinCustomLexicon::Tokens{Token::ofSyllable({"yin", 2}), Token::ofBopomofo("ㄏㄤ2"),
                                             Token::ofSyllable({"zi", 4}), Token::ofSyllable({"lv", 4})}));
    // Counted in characters, not bytes: 重庆 takes six bytes in UTF-8 but counts as 2.
    EXPECT_EQ(lexicon.maxKeyCharCount, 2);
    // Saved with Windows line ends, blank and comment lines too.
    EXPECT_EQ(MandarinCustomLexicon::parse("# readings\r\n\r\n重庆 chong2 qing4\r\n  \t\r\n行 @ㄒ应2\r\n\r\n"),
        MandarinCustomLexicon::parse("# readings\n\n重庆 chong2 qing4\n\n行 @ㄒ应2\n\n"));
    // With no words the longest key is 0, the same as for empty().
    const auto comments = MandarinCustomLexicon::parse("# only\n\n   #\n");
    EXPECT_TRUE(comments.isEmpty());
    EXPECT_EQ(comments.maxKeyCharCount, 0);
    EXPECT_EQ(MandarinCustomLexicon::empty().maxKeyCharCount, 0);
}

TEST(MandarinCustomLexicon, RefusesWithTheLineOrTheWord)
{
    const std::string eightGood = "a1 a1\na2 a1\na3 a1\na4 a1\na5 a1\na6 a1\na7 a1\n";
    for (const auto& [text, message] : std::initializer_list<std::pair<std::string, const char*>>{
             {"中 zhong1\n\n# c\n  国\t\n", "MandarinCustomLexicon: line 4 has no tokens: '国'"},
             {"中 zhong1\r\n\r\n国\r\n", "MandarinCustomLexicon: line 3 has no tokens: '国'"},
             {"中 zhong1\r\n\r\r\n", "MandarinCustomLexicon: line 2 has no tokens: '\r'"}, // one CR only is a line end
             {"中 zhong1\n中 zhong4", "MandarinCustomLexicon: duplicate word '中' on line 2"},
             {"甲 jia3\n乙 bad\n" + eightGood.substr(0, 36) + "甲 jia3", "MandarinCustomLexicon: duplicate word '甲' on line 9"},
             {"中 @", "MandarinCustomLexicon: '中' has a bare '@' token"},
             {"你 @ㄋㄧˇ", "MandarinCustomLexicon: '你' bopomofo token contains char 'ˇ' that is not in the v1.1-zh vocab"},
             {"你 @ㄋㄧ 3", "MandarinCustomLexicon: '你' has invalid pinyin token '3' (expected base+tone-digit, e.g. 'zi4')"},
             {"字 zi", "MandarinCustomLexicon: '字' has invalid pinyin token 'zi' (expected base+tone-digit, e.g. 'zi4')"},
             {"字 zi6", "MandarinCustomLexicon: '字' has invalid pinyin token 'zi6' (expected base+tone-digit, e.g. 'zi4')"},
             {"字 zi0", "MandarinCustomLexicon: '字' has invalid pinyin token 'zi0' (expected base+tone-digit, e.g. 'zi4')"},
             {"嗯 ng2", "MandarinCustomLexicon: '嗯' token 'ng2' parsed but MandarinBopomofoMap can't encode it"},
             {"你 @ㄋㄧ3", "(accepted)"},
             {"字 Zi4", "(accepted)"},
         }) {
        EXPECT_EQ(lexiconRefusal(text), message) << text;
    }
    // message() holds the bare text, while what() puts the description of the error kind in front
    // of it.
    const auto error = thrownError<KokoroAneError>([] { MandarinCustomLexicon::parse("中 @"); });
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "KokoroAne input processing failed: MandarinCustomLexicon: '中' has a bare '@' token");
}

TEST(MandarinCustomLexicon, RawEntriesAndFiles)
{
    // Same idea as lexiconRefusal, for entries that are already split into words and tokens. There
    // are no lines here, so messages name the word alone.
    const auto message = [](const std::map<std::string, std::vector<std::string>>& raw) {
        const auto error = thrownError<KokoroAneError>([&] { MandarinCustomLexicon::fromRawEntries(raw); });
        return error ? error->message() : std::string("(accepted)");
    };
    EXPECT_EQ(message({{"", {"a1"}}}), "MandarinCustomLexicon: empty word");
    EXPECT_EQ(message({{"中", {}}}), "MandarinCustomLexicon: '中' has no tokens");
    EXPECT_EQ(message({{"中", {"zhong1", ""}}}), "MandarinCustomLexicon: '中' has an empty token");
    // Raw tokens go through the same pinyin reading as text: zhong1 is stored as base zhong and
    // tone 1.
    EXPECT_EQ(MandarinCustomLexicon::fromRawEntries({{"中", {"zhong1"}}}).entries.at("中").front().syllable, (Syllable{"zhong", 1}));

    platform::testsupport::TemporaryFolder folder;
    platform::writeFileAtomically(folder.path() / "lexicon.txt", std::string("中 zhong4\n"));
    EXPECT_EQ(MandarinCustomLexicon::load(folder.path() / "lexicon.txt").entries.size(), 1u);
    // The byte 0xFF cannot occur in UTF-8. The escape ends at the o because that is no hex digit;
    // a letter from a to f right after it would be taken into the escape.
    platform::writeFileAtomically(folder.path() / "bad.txt", std::string("中 zh\xFFong4\n"));
    const auto error = thrownError<KokoroAneError>([&] { MandarinCustomLexicon::load(folder.path() / "bad.txt"); });
    ASSERT_TRUE(error);
    // The message carries the path, so the expected text is built from the temporary folder, whose
    // name is known only at run time.
    EXPECT_EQ(error->message(), "MandarinCustomLexicon: file is not valid UTF-8 at " + (folder.path() / "bad.txt").string());
}

TEST(MandarinCustomLexicon, LongestMatchAndMerging)
{
    // 中国 is a prefix of 中国人, so a lookup that stopped at the first hit would return length 2
    // instead of 3.
    const auto lexicon = MandarinCustomLexicon::parse("中国 zhong1 guo2\n中国人 zhong1 guo2 ren2\n人 ren2\n");
    const std::vector<std::string> text{"中", "国", "人", "民"};
    // The text is passed as a list of characters, and both the start index and the returned length
    // count its elements.
    const auto match = lexicon.longestMatch(text, 0);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->length, 3);
    EXPECT_EQ(match->tokens->size(), 3u);
    EXPECT_EQ(lexicon.longestMatch(text, 2)->length, 1);
    EXPECT_FALSE(lexicon.longestMatch(text, 3));
    // Index 4 equals the size of the text, so a start at the very end has to give no match rather
    // than read past it.
    EXPECT_FALSE(lexicon.longestMatch(text, 4));
    EXPECT_FALSE(MandarinCustomLexicon::empty().longestMatch(text, 0));
    EXPECT_EQ(lexicon.longestMatch({"中", "国"}, 0)->length, 2) << "bounded by the text's end";

    // Both lexicons hold 人 with different tokens, so each direction of merging shows which side
    // wins. The longest key must be taken over both sides: 1 here and 3 in the argument gives 3,
    // and a stale 1 would hide 中国人 from a search bounded by it.
    const auto other = MandarinCustomLexicon::parse("人 @ㄖㄣ2\n");
    const auto merged = other.merging(lexicon);
    EXPECT_EQ(merged.maxKeyCharCount, 3);
    EXPECT_EQ(merged.entries.at("人"), lexicon.entries.at("人")) << "the argument wins";
    EXPECT_EQ(lexicon.merging(other).entries.at("人"), other.entries.at("人"));
    EXPECT_EQ(MandarinCustomLexicon::parse("人 ren2"), MandarinCustomLexicon::parse("人   ren2  "));
}

TEST(MandarinCustomLexicon, DamagedFiles)
{
    const std::string text = "# readings\n重庆 chong2 qing4\n行 @ㄒ应2\n银行 yin2 @ㄏㄤ2\n";
    // The sample has a comment, pinyin and bopomofo, so that damage can land in each kind of line.
    // For damaged bytes a KokoroAneError is an accepted outcome; if parse returns instead, no word
    // may be left without tokens.
    testsupport::expectDamageEndsInErrorOrValue<KokoroAneError>({text.begin(), text.end()}, [](const std::vector<uint8_t>& b) {
        const auto lexicon = MandarinCustomLexicon::parse(std::string(b.begin(), b.end()));
        for (const auto& [word, tokens] : lexicon.entries)
            ASSERT_FALSE(tokens.empty()) << word;
    });
}
