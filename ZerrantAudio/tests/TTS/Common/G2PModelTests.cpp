/*
 * Runs the grapheme-to-phoneme model on tiny generated models placed in a redirected cache folder.
 * A test writes the encoder, decoder and vocabulary there, builds a G2PModel and asks for the
 * phonemes of a word; the files are read on first use. The tiny decoder maps each grapheme id to a
 * phoneme id through a table, so the phonemes that come out reveal which ids went in. Once loaded,
 * an instance reads no files again, so cases with different files each need a new instance.
 */
#include "ZerrantAudio/TTS/Common/G2PModel.h"

#include "ZerrantAudio/Testing/G2PTinyModels.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Log/Logging.h"
#include "Platform/Testing/RecordedLog.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Values/JsonError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace zerrant;
namespace fs = std::filesystem;
namespace g2pTiny = zerrant::testsupport::G2PTinyModels;
using Phonemes = std::optional<std::vector<std::string>>;
using G2PError = G2PModel::G2PModelError;

namespace {

// A redirected synthesis cache and no CI unless a test sets it.
class G2PModelTest : public testing::Test {
protected:
    // Must stay the first member: the environment and path members below are initialised from it,
    // and as members die in reverse order, the environment is restored before the folder goes.
    platform::testsupport::TemporaryFolder cache;
    platform::testsupport::ScopedEnvironment redirected{"XDG_CACHE_HOME", cache.path().string()};
    // With CI set, missing files give an empty result instead of an error, which would hide the
    // failures that other tests expect.
    platform::testsupport::ScopedEnvironment ci{"CI", std::nullopt};
    const fs::path kokoro = cache.path() / "zerrantaudio" / "Models" / "kokoro";

    void SetUp() override { fs::create_directories(kokoro); }
    void writeVocabulary(const std::string& json) const
    {
        platform::writeFileAtomically(kokoro / "g2p_vocab.json", json);
    }
};

// Grapheme ids: a…z are 4…29; the decoder's table sends 3 (UNK) to 50 and
// 30 to 51 so that the id standing for an unknown character shows.
std::vector<int32_t> tableShowingUnknowns()
{
    std::vector<int32_t> table(31, 0);
    // The offset of 30 turns a (4) into 34 and h (11) into 41, the keys used in the vocabularies
    // below. Entries left at 0 produce no phoneme.
    for (int g = 4; g < 30; ++g)
        table[g] = g + 30;
    table[3] = 50;
    table[30] = 51;
    return table;
}

// The arguments are pasted in as raw JSON, so quotes and escapes are the caller's task, and
// settings must begin with its own comma.
std::string vocabularyWith(const std::string& graphemes, const std::string& phonemes, const std::string& settings = {})
{
    return "{\"grapheme_to_id\": {" + graphemes + "}, \"id_to_phoneme\": {" + phonemes + "}" + settings + "}";
}

} // namespace

TEST_F(G2PModelTest, SharedInstancePhonemisesWordsFromTheCache)
{
    // The shared instance keeps what it loads for the rest of the program, so the cache has to be
    // filled before its first use. The other tests build their own instances.
    g2pTiny::writeEnglish(kokoro);
    EXPECT_EQ(G2PModel::shared().phonemize("hello"), g2pTiny::englishPhonemes("hello"));
    EXPECT_EQ(G2PModel::shared().phonemize("hi"), g2pTiny::englishPhonemes("hi"));
}

TEST_F(G2PModelTest, VocabularyMembersAndSettings)
{
    g2pTiny::English options;
    options.phonemeOfGrapheme = tableShowingUnknowns();
    g2pTiny::writeEnglish(kokoro, options, "");
    // unk3 in a result means that the default unknown id 3 reached the decoder, and unk30 that the
    // vocabulary's own unk_token_id did.
    const std::string phonemes = "\"34\": \"a:\", \"41\": \"h:\", \"50\": \"unk3\", \"51\": \"unk30\"";
    struct Case {
        const char* name;
        std::string vocabulary;
        const char* word;
        Phonemes expected;
    };
    // The large numbers are chosen to expose wrapping: 4294967300 is 2^32 + 4 and would turn into
    // the valid id 4 if cut to 32 bits, and 4294967326 would turn into 30. A skipped grapheme id
    // makes its character unknown; an unusable unk_token_id falls back to 3.
    const Case cases[] = {
        {"only one-character keys", vocabularyWith("\"a\": 4, \"ab\": 5", phonemes), "ab", std::vector<std::string>{"a:", "unk3"}},
        {"a grapheme id beyond 32 bits is skipped", vocabularyWith("\"a\": 4294967300, \"h\": 11", phonemes), "ah",
            std::vector<std::string>{"unk3", "h:"}},
        {"an empty map makes every character unknown", vocabularyWith("", phonemes), "ha", std::vector<std::string>{"unk3", "unk3"}},
        {"unk_token_id is read", vocabularyWith("\"h\": 11", phonemes, ", \"unk_token_id\": 30"), "hx",
            std::vector<std::string>{"h:", "unk30"}},
        {"a whole float is an integer", vocabularyWith("\"h\": 11", phonemes, ", \"unk_token_id\": 30.0"), "hx",
            std::vector<std::string>{"h:", "unk30"}},
        {"a fraction keeps the default", vocabularyWith("\"h\": 11", phonemes, ", \"unk_token_id\": 7.5"), "hx",
            std::vector<std::string>{"h:", "unk3"}},
        {"a string keeps the default", vocabularyWith("\"h\": 11", phonemes, ", \"unk_token_id\": \"30\""), "hx",
            std::vector<std::string>{"h:", "unk3"}},
        {"beyond 32 bits keeps the default", vocabularyWith("\"h\": 11", phonemes, ", \"unk_token_id\": 4294967326"), "hx",
            std::vector<std::string>{"h:", "unk3"}},
        {"a multi-code-point character is one grapheme", vocabularyWith("\"e\\u0301\": 4", phonemes), "e\xcc\x81",
            std::vector<std::string>{"a:"}},
        {"ill-formed UTF-8 reads as U+FFFD", vocabularyWith("\"\\ufffd\": 4, \"h\": 11", phonemes), "h\xff",
            std::vector<std::string>{"h:", "a:"}},
        {"an empty word", vocabularyWith("\"h\": 11", phonemes), "", std::nullopt},
    };
    for (const auto& c : cases) {
        writeVocabulary(c.vocabulary);
        // Only the vocabulary changes between cases, but a new instance is needed to have it read.
        G2PModel model;
        EXPECT_EQ(model.phonemize(c.word), c.expected) << c.name;
    }
}

TEST_F(G2PModelTest, PhonemeIdKeysAreSignedDecimals)
{
    g2pTiny::English options;
    // The letters a to e have ids 4 to 8 and give phonemes 5, 1000, 6, 7 and 8. The keys +5, 07
    // and 8 parse as whole numbers and match. 1e3 and 6a do not parse, so b and c find no phoneme
    // and vanish from the result.
    options.phonemeOfGrapheme = {0, 0, 0, 0, 5, 1000, 6, 7, 8};
    // Id 1000 has to lie inside the logits; otherwise b would be lost for another reason than its
    // key.
    options.vocabularySize = 1100;
    g2pTiny::writeEnglish(kokoro, options,
        vocabularyWith("\"a\": 4, \"b\": 5, \"c\": 6, \"d\": 7, \"e\": 8",
            "\"+5\": \"five\", \"-0\": \"zero\", \"6a\": \"six\", \"\": \"none\", \"1e3\": \"thousand\", \"07\": \"seven\", "
            "\"99999999999999999999\": \"huge\", \"8\": \"eight\""));
    G2PModel model;
    EXPECT_EQ(model.phonemize("abcde"), (std::vector<std::string>{"five", "seven", "eight"}));
}

TEST_F(G2PModelTest, DecodingEdges)
{
    struct Case {
        const char* name;
        g2pTiny::English options;
        const char* word;
        Phonemes expected;
    };
    g2pTiny::English never;
    never.ending = g2pTiny::English::Ending::never; // 40 is "g:"
    g2pTiny::English atOnce;
    atOnce.ending = g2pTiny::English::Ending::atOnce;
    g2pTiny::English tieLower;
    // For "hi" the table gives 41 and 42, and 35 scores the same as each. The lower id wins, so
    // both steps yield b:. With 60 as the rival, the right phonemes win.
    tieLower.tieWith = 35; // "b:" ties with every emitted id above it
    g2pTiny::English tieHigher;
    tieHigher.tieWith = 60;
    g2pTiny::English strided;
    strided.logits = g2pTiny::English::Logits::strided;
    g2pTiny::English specials;
    specials.phonemeOfGrapheme = {0, 0, 0, 0, 0, 1, 3, 62, 38}; // a→0, b→BOS, c→UNK, d→unmapped, e→"e:"
    // When every id is skipped the result is empty as a whole and not a list of length 0, the same
    // answer as for an end mark in the first step. The step limit shows as exactly 64 phonemes.
    const Case cases[] = {
        {"the step limit", never, "hi", std::vector<std::string>(64, "g:")},
        {"EOS first", atOnce, "hi", std::nullopt},
        {"a tie keeps the lower id", tieLower, "hi", std::vector<std::string>{"b:", "b:"}},
        {"a tie with a higher id", tieHigher, "hi", g2pTiny::englishPhonemes("hi")},
        {"logits read through their strides", strided, "word", g2pTiny::englishPhonemes("word")},
        {"special and unmapped ids are skipped", specials, "abcde", std::vector<std::string>{"e:"}},
        {"nothing but special and unmapped ids", specials, "abcd", std::nullopt},
    };
    for (const auto& c : cases) {
        g2pTiny::writeEnglish(kokoro, c.options);
        G2PModel model;
        EXPECT_EQ(model.phonemize(c.word), c.expected) << c.name;
    }
}

TEST_F(G2PModelTest, PredictionFailures)
{
    struct Case {
        const char* name;
        g2pTiny::English::Logits logits;
        // Puts a decoder model in the encoder's place: it loads, but its inputs do not match, so
        // the failure appears at prediction and not at loading.
        bool decoderAsEncoder;
        G2PModelErrorKind kind;
    };
    const Case cases[] = {
        {"logits without dimensions", g2pTiny::English::Logits::noDimensions, false, G2PModelErrorKind::decoderPredictionFailed},
        {"logits of one position", g2pTiny::English::Logits::onePosition, false, G2PModelErrorKind::decoderPredictionFailed},
        {"an encoder that takes other inputs", g2pTiny::English::Logits::perPosition, true, G2PModelErrorKind::encoderPredictionFailed},
    };
    for (const auto& c : cases) {
        g2pTiny::English options;
        options.logits = c.logits;
        g2pTiny::writeEnglish(kokoro, options);
        if (c.decoderAsEncoder) {
            // The old encoder must go first, because rename does not replace a folder that has
            // contents.
            fs::remove_all(kokoro / "G2PEncoder.mlmodelc");
            fs::rename(g2pTiny::writeEnglishDecoder(cache.path() / "other", options), kokoro / "G2PEncoder.mlmodelc");
        }
        G2PModel model;
        try {
            model.phonemize("hi");
            // Reached only when nothing was thrown; without it a missing error would pass
            // unnoticed.
            ADD_FAILURE() << c.name;
        } catch (const G2PError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.name;
        }
    }
    EXPECT_STREQ(G2PError::decoderPredictionFailed().what(), "G2P decoder prediction failed.");
    EXPECT_STREQ(G2PError::encoderPredictionFailed().what(), "G2P encoder prediction failed.");
}

TEST_F(G2PModelTest, BadVocabularies)
{
    const std::string letters = "\"a\": 4";
    const std::string phonemes = "\"34\": \"a:\"";
    // Each text is valid JSON of the wrong shape, and one bad entry rejects the whole vocabulary.
    // A grapheme id of 4.5 or "4" is an error here, whereas a whole number beyond 32 bits only
    // drops its own entry, and a bad unk_token_id only falls back.
    const std::string invalid[] = {
        "[]",
        "{\"id_to_phoneme\": {" + phonemes + "}}",
        "{\"grapheme_to_id\": {" + letters + "}}",
        "{\"grapheme_to_id\": [], \"id_to_phoneme\": {}}",
        vocabularyWith("\"a\": \"4\"", phonemes),
        vocabularyWith("\"a\": 4.5", phonemes),
        vocabularyWith(letters, "\"34\": 5"),
    };
    g2pTiny::writeEnglish(kokoro, {}, "");
    for (const auto& vocabulary : invalid) {
        writeVocabulary(vocabulary);
        G2PModel model;
        try {
            model.loadIfNeeded();
            ADD_FAILURE() << vocabulary;
        } catch (const G2PError& error) {
            EXPECT_EQ(error.kind(), G2PModelErrorKind::vocabLoadFailed) << vocabulary;
            EXPECT_STREQ(error.what(), "Failed to load G2P g2p_vocab.json: invalid JSON structure");
        }
    }
    // Text that is not JSON at all fails in the parser, and the parser's own error type comes
    // through instead of vocabLoadFailed.
    writeVocabulary("{\"grapheme_to_id\": {");
    G2PModel model;
    EXPECT_THROW(model.loadIfNeeded(), platform::JsonError);
}

TEST_F(G2PModelTest, MissingFilesUnderCIAndWithout)
{
    for (const char* value : {"", "true"}) {
        // Lives for one pass of the loop, after which the fixture's unset CI is back. The second
        // half of the test needs that to get the error.
        platform::testsupport::ScopedEnvironment ciSet{"CI", std::string(value)};
        platform::testsupport::RecordedLog log;
        G2PModel model;
        EXPECT_EQ(model.phonemize("quartz"), std::nullopt) << value;
        const auto lines = log.linesOf("G2PModel");
        // Stops the test before lines[0] is read from an empty list.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, platform::LogLevel::warning);
        EXPECT_EQ(lines[0].message, "G2P unavailable in CI, returning nil for word: quartz");
    }
    G2PModel model;
    const fs::path vocabulary = kokoro / "g2p_vocab.json";
    try {
        model.phonemize("quartz");
        ADD_FAILURE();
    } catch (const G2PError& error) {
        EXPECT_EQ(error.kind(), G2PModelErrorKind::vocabLoadFailed);
        EXPECT_EQ(std::string(error.what()), "Failed to load G2P g2p_vocab.json: g2p_vocab.json not found at " + vocabulary.string());
    }
}

TEST_F(G2PModelTest, ALoadFailingAfterTheVocabularyReadsItAgain)
{
    // With the decoder left out, loading gets past the vocabulary and then fails, leaving the
    // instance half loaded.
    g2pTiny::writeEnglishEncoder(kokoro);
    writeVocabulary(g2pTiny::englishVocabularyJson());
    platform::testsupport::RecordedLog log;
    G2PModel model;
    const fs::path decoder = kokoro / "G2PDecoder.mlmodelc";
    try {
        model.loadIfNeeded();
        ADD_FAILURE();
    } catch (const G2PError& error) {
        EXPECT_EQ(error.kind(), G2PModelErrorKind::modelLoadFailed);
        EXPECT_EQ(std::string(error.what()), "Failed to load G2P CoreML model: G2PDecoder.mlmodelc not found at " + decoder.string());
    }
    EXPECT_EQ(log.messagesOf("G2PModel"), std::vector<std::string>{"Loaded G2P vocab (26 graphemes, 26 phonemes)"});

    g2pTiny::writeEnglishDecoder(kokoro);
    // Different from the vocabulary already read, so the phoneme "again" proves that the retry
    // started over and did not keep the first one. The i of "hi" is now unknown and adds nothing.
    writeVocabulary(vocabularyWith("\"h\": 11", "\"41\": \"again\""));
    EXPECT_EQ(model.phonemize("hi"), std::vector<std::string>{"again"});
    EXPECT_EQ(log.messagesOf("G2PModel").back(), "Loaded G2P CoreML models");

    // Loaded: nothing is read any more.
    fs::remove_all(kokoro);
    EXPECT_EQ(model.phonemize("hh"), (std::vector<std::string>{"again", "again"}));
}

TEST_F(G2PModelTest, TwoThreadsOnOneInstanceEachGetTheirOwnWord)
{
    g2pTiny::writeEnglish(kokoro);
    // Not loaded yet, so the first calls of both threads may also compete to load it.
    G2PModel model;
    const std::string words[] = {"thread", "quixotic"};
    // Each thread writes its own element, and the jthreads join when the vector is destroyed at
    // the end of the block, so the counts can be read afterwards without a lock.
    int right[2] = {0, 0};
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 2; ++t)
            threads.emplace_back([&, t] {
                for (int round = 0; round < 5; ++round)
                    right[t] += model.phonemize(words[t]) == g2pTiny::englishPhonemes(words[t]);
            });
    }
    EXPECT_EQ(right[0], 5);
    EXPECT_EQ(right[1], 5);
}
