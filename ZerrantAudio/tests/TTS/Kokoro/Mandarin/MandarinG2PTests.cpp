/*
 * Runs whole sentences through MandarinG2P and compares the phoneme string that comes out. A small
 * dictionary built here stands in for the real one, and a custom lexicon or a tiny g2pW model is
 * added where a test needs it. The expected strings show the order of the stages: numbers are
 * spelled out, lexicon words are taken before dictionary phrases, and erhua and tone sandhi are
 * applied before syllables are written as bopomofo. Input that yields nothing is refused with
 * KokoroAneError, while a failing model leads to a warning and the dictionary's reading.
 */
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinG2P.h"

#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneError.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinG2pwModel.h"
#include "ZerrantAudio/Testing/MandarinG2pwTinyModel.h"

#include "Platform/ML/CompiledModel.h"
#include "Platform/Testing/RecordedLog.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"
#include "Platform/Text/UnicodeText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace zerrant;
using platform::testsupport::thrownError;

namespace {

// Readings carry tone marks, and the first one listed is what the dictionary gives when nothing
// else decides. The expected strings in these tests depend on that order: 行 reads xíng because it
// stands before háng.
MandarinPinyinDict testDictionary()
{
    std::unordered_map<uint32_t, MandarinPinyinDict::Readings> singles;
    const auto add = [&](const char* character, MandarinPinyinDict::Readings readings) {
        // Single characters are keyed by code point, so add uses just the first code point of its
        // string.
        singles[static_cast<uint32_t>(platform::codePoints(character)[0])] = std::move(readings);
    };
    add("你", {"nǐ"});
    add("好", {"hǎo", "hào"});
    add("中", {"zhōng", "zhòng"});
    add("国", {"guó"});
    add("花", {"huā"});
    add("儿", {"ér"});
    add("嗯", {"ńg"});
    add("行", {"xíng", "háng"});
    for (const auto& [c, r] : std::initializer_list<std::pair<const char*, const char*>>{{"二", "èr"}, {"零", "líng"},
             {"四", "sì"}, {"年", "nián"}, {"三", "sān"}, {"月", "yuè"}, {"五", "wǔ"}, {"日", "rì"}})
        add(c, {r});
    // The one phrase, needed to show a phrase competing with a lexicon word and with the model.
    std::unordered_map<std::string, MandarinPinyinDict::Readings> phrases{{"中国", {"zhōng", "guó"}}};
    return MandarinPinyinDict(std::move(phrases), std::move(singles));
}

std::string g2pPhonemes(const MandarinG2P& g2p, const std::string& text) { return g2p.phonemize(text); }

// Returns the message of the refusal, or "(accepted)" if phonemize returned normally.
std::string g2pRefusal(const MandarinG2P& g2p, const std::string& text)
{
    const auto error = thrownError<KokoroAneError>([&] { g2p.phonemize(text); });
    return error ? error->message() : "(accepted)";
}

class MandarinG2PWithModel : public testing::Test {
protected:
    // 好 is id 4 in the vocabulary; with two labels its logits pick label
    // 0, ㄏㄠˇ, although hǎo is also the dictionary's first reading; with
    // three, label 1, ㄏㄠˋ.
    std::shared_ptr<MandarinG2pwModel> g2pw(testsupport::MandarinG2pwTinyModel tiny)
    {
        // The counter gives each model its own path, so a test can write a second one without
        // touching the first.
        const auto path = tiny.write(folder_.path() / (std::to_string(++written_) + ".mlmodelc"));
        return std::make_shared<MandarinG2pwModel>(platform::CompiledModel::load(path),
            MandarinBertTokenizer::parse("[PAD]\n[UNK]\n[CLS]\n[SEP]\n好\n", "vocab.txt"),
            MandarinPolyphoneCatalog("好 ㄏㄠˇ\n好 ㄏㄠˋ\n"), 16);
    }

    platform::testsupport::TemporaryFolder folder_;
    int written_ = 0;
};

} // namespace

TEST(MandarinG2P, DictionaryReadings)
{
    // No lexicon and no model, so the readings come from the dictionary alone. A run of third
    // tones shifts within a group: 你好 is ni3 hao3 and comes out with tones 2 and 3. A space or a
    // character without a reading ends the group, so 你 keeps its 3 in 你龘好, and 龘 itself is passed
    // through. 嗯 is ng2, which has no bopomofo here and is dropped.
    const MandarinG2P g2p(testDictionary(), std::nullopt, nullptr);
    for (const auto& [text, expected] : std::initializer_list<std::pair<const char*, const char*>>{
             {"你好", "ㄋㄧ2ㄏㄠ3"},
             {"中国", "ㄓ中1ㄍ我2"},
             {"，", ","},
             {"hello", "hello"},
             {"  你 \n\n 好\t", "ㄋㄧ3 ㄏㄠ3"}, // one space, which ends the group
             {"「中国」", "\u201Cㄓ中1ㄍ我2\u201D"},
             {"你龘好", "ㄋㄧ3龘ㄏㄠ3"},
             {"花儿", "ㄏ穵ㄦ1"},
             {"你好，中国。", "ㄋㄧ2ㄏㄠ3,ㄓ中1ㄍ我2."},
             {"ok你好", "okㄋㄧ2ㄏㄠ3"},
             {"嗯你", "ㄋㄧ3"},
         }) {
        EXPECT_EQ(g2pPhonemes(g2p, text), expected) << text;
    }
    // Numbers are read before the dictionary sees them; 二 after 零 is
    // taken as erhua, since the rule looks at bases only.
    EXPECT_EQ(g2pPhonemes(g2p, "2024-03-05"), g2pPhonemes(g2p, "二零二四年三月五日"));
    // The year gives er4 ling2 er4 si4. The first er has nothing before it and stays ㄦ4; the
    // second joins ling as ㄌ应ㄦ2, taking ling's tone and losing its own 4.
    EXPECT_EQ(g2pPhonemes(g2p, "2024-03-05"), "ㄦ4ㄌ应ㄦ2ㄙㄭ4ㄋ言2ㄙㄢ1月4ㄨ3ㄖ十4");
}

TEST(MandarinG2P, RefusesEmptyOutput)
{
    const MandarinG2P g2p(testDictionary(), std::nullopt, nullptr);
    platform::testsupport::RecordedLog log;
    EXPECT_EQ(g2pRefusal(g2p, ""), "(empty input)");
    // Whitespace alone counts as empty input and gets the same message as an empty string.
    EXPECT_EQ(g2pRefusal(g2p, " \n\t"), "(empty input)");
    // 嗯 is real input, but its only syllable is dropped, so the message quotes the text instead.
    // The log then has to name the dropped syllable once.
    EXPECT_EQ(g2pRefusal(g2p, "嗯"), "Mandarin G2P produced no phonemes for input '嗯'");
    EXPECT_EQ(log.messagesOf("MandarinG2P", "Mandarin G2P dropped untranslatable syllable 'ng2'").size(), 1u);
}

TEST(MandarinG2P, CustomLexiconComesFirst)
{
    // The three words cover a bopomofo token, a word that overlaps the phrase 中国, and a word whose
    // pinyin equals the dictionary's reading.
    MandarinG2P g2p(testDictionary(), MandarinCustomLexicon::parse("行 @ㄏㄤ2\n好中 hao3 zhong1\n你好 ni3 hao3\n"));
    EXPECT_EQ(g2pPhonemes(g2p, "你行"), "ㄋㄧ3ㄏㄤ2") << "the run before the word is written first";
    EXPECT_EQ(g2pPhonemes(g2p, "你好"), g2pPhonemes(MandarinG2P(testDictionary(), MandarinCustomLexicon{}), "你好"))
        << "lexicon syllables get the same sandhi";
    // Once 好中 is taken, 国 is left alone and is read as a single character.
    EXPECT_EQ(g2pPhonemes(g2p, "好中国"), "ㄏㄠ3ㄓ中1ㄍ我2") << "the lexicon takes 好中 before the phrase 中国";
    // The lexicon can be replaced on an existing object, and the next call already uses the new
    // one.
    g2p.customLexicon = MandarinCustomLexicon{};
    EXPECT_EQ(g2pPhonemes(g2p, "你行"), "ㄋㄧ3ㄒ应2") << "行's first reading";
}

TEST_F(MandarinG2PWithModel, PolyphonesTakeTheModelsLabel)
{
    MandarinG2P g2p(testDictionary(), std::nullopt, g2pw({.labelCount = 2}));
    // ㄏㄠ3 from the model ends the group: 你 keeps its third tone.
    EXPECT_EQ(g2pPhonemes(g2p, "你好"), "ㄋㄧ3ㄏㄠ3");
    // Swapping the model changes the label for 好 from 0 to 1, and with it the tone from 3 to 4.
    g2p.g2pw = g2pw({.labelCount = 3});
    EXPECT_EQ(g2pPhonemes(g2p, "你好"), "ㄋㄧ3ㄏㄠ4");
    EXPECT_EQ(g2pPhonemes(g2p, "中国"), "ㄓ中1ㄍ我2") << "phrases are not polyphones";
}

TEST_F(MandarinG2PWithModel, AFailingModelFallsBackWithOneWarning)
{
    const MandarinG2P plain(testDictionary(), std::nullopt, nullptr);
    // 好 occurs twice in the sentence, yet one warning is expected for the whole call. The output
    // must equal the plain one in its sandhi too: readings that fall back to the dictionary join
    // the tone group again, where a label from the model would end it.
    const MandarinG2P failing(testDictionary(), std::nullopt, g2pw({.failing = true}));
    platform::testsupport::RecordedLog log;
    EXPECT_EQ(g2pPhonemes(failing, "好你好中"), g2pPhonemes(plain, "好你好中"));
    const auto warnings = log.messagesOf("MandarinG2P", "g2pW disambiguation failed (");
    // Stops the test unless there is a warning, since the next check indexes the list. The text
    // between prefix and suffix comes from the error and is left open.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].ends_with(") \u2014 falling back to dict pick")) << warnings[0];
}

TEST(MandarinG2P, ContainsHan)
{
    // U+3400 and U+9FFF are the outer ends of two Han blocks. Kana and bopomofo are East Asian
    // scripts but not Han, so they must give false.
    for (const auto& [text, han] : std::initializer_list<std::pair<const char*, bool>>{
             {"\u3400", true}, {"abc中", true}, {"\u9FFF", true}, {"かな", false}, {"", false}, {"ㄋㄧ3", false},
         })
        EXPECT_EQ(MandarinG2P::containsHan(text), han) << text;
}
