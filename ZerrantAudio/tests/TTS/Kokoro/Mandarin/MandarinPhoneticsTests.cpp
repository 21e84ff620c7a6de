/*
 * Tests the steps between a pinyin syllable and its bopomofo token: reading tone marks or tone
 * digits, merging erhua, tone sandhi and the final encoding. The steps share the Syllable type,
 * made of a base, a tone from 1 to 5 and an erhua flag. Erhua and sandhi change a list of
 * syllables in place, so their tests build the list from a short notation, run the step and write
 * the list back as text for comparison.
 */
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinBopomofoMap.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinErhua.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinPinyinNormalizer.h"
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinToneSandhi.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace zerrant;
using Syllable = MandarinPinyinNormalizer::Syllable;

namespace {

// "zhong1 er5" → syllables; "hua1r" marks erhua.
std::vector<Syllable> syllablesOf(const std::string& text)
{
    std::vector<Syllable> out;
    size_t at = 0;
    // Words must be parted by exactly one space, because an empty word would make back()
    // undefined.
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(at, end - at);
        Syllable s;
        // The r counts as the erhua mark only after a digit. For hua1r it is cut off, then 1
        // becomes the tone and hua the base; er5 ends in its digit and keeps its r.
        if (word.back() == 'r' && word.size() > 2 && std::isdigit(static_cast<unsigned char>(word[word.size() - 2]))) {
            s.erhua = true;
            word.pop_back();
        }
        s.tone = word.back() - '0';
        word.pop_back();
        s.base = word;
        out.push_back(s);
        // After the last word this lies one past the size, which ends the loop.
        at = end + 1;
    }
    return out;
}

// Inverse of syllablesOf, with the r written after the tone, so input and expectation can use one
// notation.
std::string writtenSyllables(const std::vector<Syllable>& list)
{
    std::string out;
    for (const auto& s : list) {
        if (!out.empty())
            out += ' ';
        out += s.base + std::to_string(s.tone) + (s.erhua ? "r" : "");
    }
    return out;
}

} // namespace

TEST(MandarinPinyinNormalizer, ToneMarksGiveBaseAndTone)
{
    struct Case {
        const char* input;
        const char* base;
        int tone;
    };
    // Syllables without a mark get the neutral tone 5. The mark may also sit on a consonant, as in
    // ḿ and ňg, where no vowel could carry it.
    for (const Case& c : std::initializer_list<Case>{
             {"zhōng", "zhong", 1},
             {"lǜ", "lv", 4},
             {"lü", "lv", 5},
             {"ma", "ma", 5},
             {"ḿ", "m", 2},
             {"ňg", "ng", 3},
             {"Zhōng", "Zhong", 1}, // not lower-cased
             {"zhong1", "zhong1", 5}, // digits are not read here
             {"zhu\u0304", "zhu", 1}, // a combining macron is the marked vowel
             {"nüè", "nve", 4}, // ü sets the letter, the mark the tone
             {"xī'ān", "xi'an", 1}, // the last marked vowel decides
             {"", "", 5},
         }) {
        EXPECT_EQ(MandarinPinyinNormalizer::fromToneMarks(c.input), (Syllable{c.base, c.tone, false})) << c.input;
    }
}

TEST(MandarinPinyinNormalizer, NumberedSyllables)
{
    // Unlike fromToneMarks, this form lower-cases the base. It accepts one ASCII digit from 1 to 5
    // at the end, and before it nothing but letters without tone marks; anything else gives
    // nullopt instead of a guess.
    const std::vector<std::pair<const char*, std::optional<Syllable>>> cases{
        {"zhong1", Syllable{"zhong", 1}},
        {"LV4", Syllable{"lv", 4}},
        {"nü3", Syllable{"nv", 3}},
        {"Nu\u03083", Syllable{"nv", 3}}, // u with a combining diaeresis is ü
        {"ma5", Syllable{"ma", 5}},
        {"ma0", std::nullopt},
        {"ma6", std::nullopt},
        {"ma", std::nullopt},
        {"1", std::nullopt},
        {"", std::nullopt},
        {"zhōng1", std::nullopt},
        {"xi'an1", std::nullopt},
        {"ma\uFF11", std::nullopt}, // a full-width digit is no tone digit
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(MandarinPinyinNormalizer::parseNumbered(input), expected) << input;
    // The erhua flag takes part in equality, so the comparisons in these tests would notice a lost
    // one.
    EXPECT_NE((Syllable{"hua", 1, true}), (Syllable{"hua", 1, false}));
}

TEST(MandarinBopomofoMap, EncodesSyllables)
{
    struct Case {
        const char* base;
        int tone;
        bool erhua;
        std::optional<std::string> token;
    };
    // The tone digit comes last, after the ㄦ of erhua: hua1 with erhua is ㄏ穵ㄦ1. A tone outside 1
    // to 5 leaves the digit out and still encodes. Written u after j and q is ü, so ju gives ㄐㄩ,
    // and spellings with y or w have no initial: you is just 又. Upper case is not folded, so Zhong
    // has to be lower-cased before it gets here.
    for (const Case& c : std::initializer_list<Case>{
             {"zhong", 1, false, "ㄓ中1"}, {"zhi", 4, false, "ㄓ十4"}, {"zi", 3, false, "ㄗㄭ3"},
             {"ri", 4, false, "ㄖ十4"}, {"si", 1, false, "ㄙㄭ1"}, {"ju", 2, false, "ㄐㄩ2"},
             {"jue", 2, false, "ㄐ月2"}, {"juan", 4, false, "ㄐ元4"}, {"jun", 4, false, "ㄐ云4"},
             {"qu", 1, false, "ㄑㄩ1"}, {"lv", 4, false, "ㄌㄩ4"}, {"lve", 4, false, "ㄌ月4"},
             {"gui", 4, false, "ㄍ为4"}, {"dun", 1, false, "ㄉ文1"}, {"jiu", 3, false, "ㄐ又3"},
             {"jiong", 3, false, "ㄐ用3"}, {"yi", 1, false, "ㄧ1"}, {"you", 3, false, "又3"},
             {"wei", 4, false, "为4"}, {"yue", 4, false, "月4"}, {"yun", 2, false, "云2"},
             {"yu", 3, false, "ㄩ3"}, {"er", 2, false, "ㄦ2"}, {"hua", 1, true, "ㄏ穵ㄦ1"},
             {"er", 5, true, "ㄦㄦ5"}, {"m", 2, false, "ㄇ2"}, {"ma", 0, false, "ㄇㄚ"},
             {"ma", 6, false, "ㄇㄚ"}, {"guo", 2, false, "ㄍ我2"}, {"ni", 3, false, "ㄋㄧ3"},
             {"ng", 2, false, std::nullopt}, {"hm", 1, false, std::nullopt}, {"Zhong", 1, false, std::nullopt},
             {"", 1, false, std::nullopt}, {"zhx", 1, false, std::nullopt},
         }) {
        EXPECT_EQ(MandarinBopomofoMap::encode(c.base, c.tone, c.erhua), c.token) << c.base << c.tone;
    }
}

TEST(MandarinBopomofoMap, TablesAndPunctuation)
{
    // The two tables must stay equally long; an initial added to one needs its partner in the
    // other.
    EXPECT_EQ(MandarinBopomofoMap::initialPrefixes.size(), MandarinBopomofoMap::initials.size());
    // One of the two finals is enough to show that a prefix is recognised and can be encoded.
    for (const auto prefix : MandarinBopomofoMap::initialPrefixes)
        EXPECT_TRUE(MandarinBopomofoMap::encode(std::string(prefix) + "a", 1, false).has_value()
            || MandarinBopomofoMap::encode(std::string(prefix) + "e", 1, false).has_value())
            << prefix;
    for (const char* p : {",", " ", "\u2014", "\u201C", "\""})
        EXPECT_TRUE(MandarinBopomofoMap::isPunctuation(p)) << p;
    // Full-width marks are not in the set, so text has to be mapped to the plain forms before this
    // check.
    for (const char* p : {"\uFF0C", "a", "-", "\u3002"})
        EXPECT_FALSE(MandarinBopomofoMap::isPunctuation(p)) << p;
}

TEST(MandarinErhua, MergesSeparateEr)
{
    // An er joins the syllable before it whatever its own tone, and that syllable keeps its tone.
    // It does not join at the start of the list, after another er, or after a syllable that
    // already has erhua: ta1 er2 er2 becomes ta1r er2.
    for (const auto& [input, merged] : std::initializer_list<std::pair<const char*, const char*>>{
             {"hua1 er5", "hua1r"},
             {"nv3 er2", "nv3r"},
             {"er2", "er2"},
             {"er2 er2", "er2 er2"},
             {"ta1 er2 er2", "ta1r er2"},
             {"ta1 er2 men5 er2", "ta1r men5r"},
             {"ni3 hao3", "ni3 hao3"},
         }) {
        auto list = syllablesOf(input);
        MandarinErhua::merge(list);
        EXPECT_EQ(writtenSyllables(list), merged) << input;
    }
    std::vector<Syllable> empty;
    MandarinErhua::merge(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(MandarinToneSandhi, BasicRules)
{
    // bu4 turns to tone 2 before a fourth tone. yi1 turns to 2 before a fourth tone and to 4
    // before a first or second, but stays 1 before a neutral tone or at the end. In a run of third
    // tones the last one alone keeps its 3.
    for (const auto& [input, spoken] : std::initializer_list<std::pair<const char*, const char*>>{
             {"bu4 shi4", "bu2 shi4"},
             {"bu4 hao3", "bu4 hao3"},
             {"yi1 ge4", "yi2 ge4"},
             {"yi1 tian1", "yi4 tian1"},
             {"yi1 zhi2", "yi4 zhi2"},
             {"yi1 de5", "yi1 de5"},
             {"kan4 yi1", "kan4 yi1"},
             {"ni3 hao3", "ni2 hao3"},
             {"zhan3 lan3 guan3", "zhan2 lan2 guan3"},
             {"hao3 de5", "hao3 de5"},
             {"shi4 bu4 shi4", "shi4 bu2 shi4"}, // no A不A without words
             {"ni3", "ni3"},
         }) {
        auto list = syllablesOf(input);
        MandarinToneSandhi::applyBasic(list);
        EXPECT_EQ(writtenSyllables(list), spoken) << input;
    }
}

TEST(MandarinToneSandhi, WordAwareRules)
{
    using Ranges = std::vector<MandarinToneSandhi::WordRange>;
    // Each range is half-open, counted in syllables, and belongs to the tag at the same index: {0,
    // 3} covers syllables 0, 1 and 2.
    struct Case {
        const char* input;
        Ranges words;
        std::vector<std::string> tags;
        const char* spoken;
    };
    // Words and tags change the outcome for the same syllables. Inside one word shi4 bu4 shi4
    // keeps bu4, and yi1 tagged m as a word of its own before q stays 1, while tag n gives yi2.
    // Word bounds also split three third tones: after a one-syllable word xiao3 stays 3 and only
    // lao3 changes, but with the two-syllable word first, both of its syllables turn to 2.
    for (const Case& c : std::initializer_list<Case>{
             {"shi4 bu4 shi4", {{0, 3}}, {"v"}, "shi4 bu4 shi4"},
             {"bu4 shi4", {{0, 2}}, {"v"}, "bu2 shi4"},
             {"yi1 ge4", {{0, 1}, {1, 2}}, {"m", "q"}, "yi1 ge4"},
             {"yi1 ge4", {{0, 2}}, {"m"}, "yi2 ge4"},
             {"yi1 ge4", {{0, 1}, {1, 2}}, {"n", "q"}, "yi2 ge4"},
             {"xiao3 lao3 hu3", {{0, 1}, {1, 3}}, {"a", "n"}, "xiao3 lao2 hu3"},
             {"zhan3 lan3 guan3", {{0, 2}, {2, 3}}, {"n", "n"}, "zhan2 lan2 guan3"},
             {"ni3 hao3", {{0, 1}, {1, 2}}, {"r", "a"}, "ni2 hao3"},
             {"ni3 hao3", {{0, 1}, {1, 9}}, {"r"}, "ni2 hao3"}, // range clipped, tag missing
             {"ni3", {{0, 1}}, {"r"}, "ni3"},
         }) {
        auto list = syllablesOf(c.input);
        MandarinToneSandhi::apply(list, c.words, c.tags);
        EXPECT_EQ(writtenSyllables(list), c.spoken) << c.input;
    }
    // Both entry points must accept an empty list, where there is no next syllable to look at.
    std::vector<Syllable> empty;
    MandarinToneSandhi::apply(empty, {}, {});
    MandarinToneSandhi::applyBasic(empty);
    EXPECT_TRUE(empty.empty());
}
