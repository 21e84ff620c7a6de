/*
 * Looks up the check for an asset file by its name and feeds it one content it must accept and one
 * it must refuse.
 */
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinAssetCheck.h"

#include <gtest/gtest.h>

#include <string>

using namespace zerrant;

TEST(MandarinAssetCheck, EachReaderRefusesWhatItCannotRead)
{
    // U+4E2D low byte first, one reading, six bytes of UTF-8: 4 + 1 + 1 + 6 = 12. Cut to 8 bytes,
    // only two of the six remain.
    const std::string record4 = std::string("\x2D\x4E\0\0\x01\x06zh\xC5\x8Dng", 12);
    struct Case {
        const char* file;
        std::string good;
        std::string bad;
    };
    const Case cases[] = {
        {"pinyin_single.bin", record4, record4.substr(0, 8)},
        {"pinyin_phrases.bin", std::string("\x06\0\xE4\xB8\xAD\xE5\x9B\xBD\0", 9), std::string("\x06\0\xE4\xB8\xAD", 5)},
        {"jieba_hmm_start.bin", std::string(16, '\0'), std::string(15, '\0')},
        {"jieba_hmm_trans.bin", std::string(64, '\0'), std::string(65, '\0')},
        {"jieba_hmm_emit.bin", std::string(40, '\0'), std::string(21, '\0')},
        {"vocab.txt", "[PAD]\n[UNK]\n[CLS]\n[SEP]\n", "[PAD]\n[UNK]\n"},
        {"vocab.txt", "[PAD]\n[UNK]\n[CLS]\n[SEP]\n", "[PAD]\n[UNK]\n[CLS]\n[SEP]\n\xFF"},
        {"POLYPHONIC_CHARS.txt", "行 ㄒㄧㄥˊ\n", "行\n"},
        {"POLYPHONIC_CHARS.txt", "行 ㄒㄧㄥˊ\n", "行 \xFF\n"},
    };
    for (const auto& c : cases) {
        const auto check = mandarinAssetCheck(c.file);
        ASSERT_TRUE(check) << c.file;
        EXPECT_NO_THROW(check(c.good)) << c.file;
        EXPECT_ANY_THROW(check(c.bad)) << c.file;
    }
    // Names without a check yield an empty function, so a caller has to test the result before
    // calling it.
    EXPECT_FALSE(mandarinAssetCheck("g2pw.mlmodelc"));
    EXPECT_FALSE(mandarinAssetCheck("zf_001.bin"));
}
