/*
 * Checks how a vocabulary is read from JSON and turns phoneme text into token ids, and pins the
 * names, presets and messages of the types around it. A JSON object becomes a map from single
 * visible characters to ids, with unusable members left out; encode looks characters up in that
 * map and puts a 0 at both ends. Loading can fail with two exception types, one for a missing file
 * or a wrong top-level value, the other for broken JSON. The later tests compare tables of
 * literals, so a changed spelling or order shows up here.
 */
#include "ZerrantAudio/TTS/Kokoro/KokoroAneVocab.h"

#include "ZerrantAudio/TTS/Kokoro/KokoroAneComputeUnits.h"
#include "ZerrantAudio/TTS/Kokoro/Shared/KokoroAneError.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneStage.h"
#include "ZerrantAudio/TTS/Kokoro/KokoroAneVariant.h"
#include "ZerrantAudio/Testing/KokoroTinyModels.h"

#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"
#include "Platform/Values/JsonError.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

using namespace zerrant;
namespace fs = std::filesystem;
using platform::testsupport::thrownError;
using VocabMap = std::unordered_map<std::string, int32_t>;

namespace {

class KokoroAneVocabTest : public testing::Test {
protected:
    platform::testsupport::TemporaryFolder folder;
    // Built from folder, so it has to stay declared after it: members are initialised in
    // declaration order.
    const fs::path file = folder.path() / "vocab.json";

    // Sends the text through a real file, so reading is tested along with parsing. The file is
    // overwritten on each call.
    KokoroAneVocab loaded(const std::string& json) const
    {
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file before load opens it. Binary mode keeps the bytes as given.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << json;
        return KokoroAneVocab::load(file);
    }
};

// Takes a string because a symbol may span several bytes, as a letter with a combining mark does.
std::string repeated(const std::string& symbol, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += symbol;
    return text;
}

} // namespace

TEST_F(KokoroAneVocabTest, MembersKeptAndSkipped)
{
    struct Case {
        const char* name;
        std::string json;
        VocabMap expected;
    };
    // A member is kept if its key is one visible character, however many code points that takes,
    // and its value is a whole number within 32 bits. So 7.0 is kept as 7, while 1.5 and
    // 2147483648 are dropped. A dropped member does not make the load fail.
    const Case cases[] = {
        {"two characters, empty, a fraction", R"({"ab": 5, "": 3, "x": 1.5})", {}},
        {"a whole number", R"({"x": 7})", {{"x", 7}}},
        {"a whole float", R"({"x": 7.0, "y": -0.0})", {{"x", 7}, {"y", 0}}},
        {"texts, booleans, nulls and objects", R"({"a": "1", "b": true, "c": null, "d": {"e": 1}, "f": [1]})", {}},
        {"the 32-bit bounds", R"({"a": 2147483647, "b": -2147483648, "c": 2147483648, "d": -2147483649, "e": 1e20})",
            {{"a", 2147483647}, {"b", -2147483647 - 1}}},
        {"a later member replaces an earlier one", R"({"x": 1, "x": 2})", {{"x", 2}}},
        {"a letter with a combining mark is one character", "{\"e\\u0301\": 4, \"\xc9\x99\": 5}",
            {{"e\xcc\x81", 4}, {"\xc9\x99", 5}}},
        {"an emoji family is one character", "{\"\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\": 9}",
            {{"\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9", 9}}},
        {"an empty object", "{}", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(loaded(c.json).map, c.expected) << c.name;
}

TEST_F(KokoroAneVocabTest, LoadFailures)
{
    const auto missing = thrownError<KokoroAneError>([&] { KokoroAneVocab::load(folder.path() / "none.json"); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->kind(), KokoroAneErrorKind::vocabMissing);
    EXPECT_EQ(std::string(missing->what()), "KokoroAne vocab.json not found at " + (folder.path() / "none.json").string() + ".");

    // These are well-formed JSON with the wrong top-level type, which is reported as a
    // KokoroAneError that names the file.
    for (const char* json : {"[1, 2]", "\"text\"", "3"}) {
        const auto error = thrownError<KokoroAneError>([&] { loaded(json); });
        ASSERT_TRUE(error) << json;
        EXPECT_EQ(error->kind(), KokoroAneErrorKind::vocabParseFailed);
        EXPECT_EQ(error->reason(), "expected top-level JSON object");
        EXPECT_EQ(std::string(error->what()), "KokoroAne vocab.json at " + file.string() + " is malformed: expected top-level JSON object");
    }
    // Text that is not JSON, including an empty file, surfaces as platform::JsonError instead, so
    // a handler for KokoroAneError alone would miss it.
    for (const char* json : {"", "{", "{\"a\": }"})
        EXPECT_THROW(loaded(json), platform::JsonError) << json;
}

TEST_F(KokoroAneVocabTest, DamagedFilesFailCleanly)
{
    const auto valid = testsupport::KokoroTinyModels::vocabJson();
    ASSERT_EQ(loaded(valid).map.size(), 30u);
    // Accepts a successful parse or either of the two expected exception types. Another exception
    // would escape the lambda and fail the test. It calls parse on the bytes directly, with the
    // path as a plain argument, so the loops below write no files.
    auto attempt = [&](const std::string& bytes) {
        try {
            KokoroAneVocab::parse(bytes, file);
        } catch (const KokoroAneError&) {
        } catch (const platform::JsonError&) {
        }
    };
    // Cuts the text at each length from empty up to one byte short of complete.
    for (size_t length = 0; length < valid.size(); ++length)
        attempt(valid.substr(0, length));
    // A fixed seed gives the same sequence of damaged inputs on each run, so a failure can be
    // repeated.
    std::mt19937 random(53);
    for (int flip = 0; flip < 2000; ++flip) {
        // Starts again from the valid text, so one byte at most differs per attempt and damage
        // does not pile up.
        auto bytes = valid;
        bytes[random() % bytes.size()] = char(random() % 256);
        attempt(bytes);
    }
}

TEST(KokoroAneVocab, Encoding)
{
    const KokoroAneVocab vocab{{{"a", 5}, {" ", 1}, {"e\xcc\x81", 7}, {"\xef\xbf\xbd", 9}}};
    struct Case {
        const char* name;
        std::string phonemes;
        std::vector<int32_t> ids;
    };
    // Ids are framed by 0, so text with no known symbol gives {0, 0}, just like empty text. The
    // byte ff is ill-formed, is read as U+FFFD and finds id 9. The literal before "a" is split
    // because the hex escape would otherwise take the a as another digit.
    const Case cases[] = {
        {"empty", "", {0, 0}},
        {"spaces are symbols too", "a a", {0, 5, 1, 5, 0}},
        {"unknown symbols are dropped", "xaz", {0, 5, 0}},
        {"only unknown symbols", "xyz", {0, 0}},
        {"a combining mark stays with its letter", "e\xcc\x81" "a", {0, 7, 5, 0}},
        {"ill-formed UTF-8 reads as U+FFFD", "a\xff", {0, 5, 9, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vocab.encode(c.phonemes), c.ids) << c.name;

    // 510 characters is the longest accepted input; with the 0 at both ends that makes 512 ids.
    EXPECT_EQ(vocab.encode(repeated("a", 510)).size(), 512u);
    // 510 characters of two code points each are still 510 characters.
    EXPECT_EQ(vocab.encode(repeated("e\xcc\x81", 510)).size(), 512u);
    // The symbol x is not in this vocabulary, so its ids would all be dropped. The error shows
    // that the limit applies to the characters given, before unknown ones are removed.
    const auto error = thrownError<KokoroAneError>([&] { vocab.encode(repeated("x", 511)); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), KokoroAneErrorKind::phonemeSequenceTooLong);
    EXPECT_EQ(error->length(), 511);
    EXPECT_STREQ(error->what(), "KokoroAne phoneme sequence has 511 characters (max 510).");
}

TEST(KokoroAneVariant, RawValuesVoicesAndFolders)
{
    EXPECT_EQ(fromRawValue<KokoroAneVariant>("english"), KokoroAneVariant::english);
    EXPECT_EQ(fromRawValue<KokoroAneVariant>("mandarin"), KokoroAneVariant::mandarin);
    // Matching is exact: a different case, an empty string or a trailing space yields nullopt
    // instead of a near match.
    for (const char* raw : {"English", "MANDARIN", "", "english "})
        EXPECT_EQ(fromRawValue<KokoroAneVariant>(raw), std::nullopt) << raw;
    EXPECT_EQ(allCases<KokoroAneVariant>, (std::array{KokoroAneVariant::english, KokoroAneVariant::mandarin}));
    EXPECT_EQ(defaultVoice(KokoroAneVariant::english), "af_heart");
    EXPECT_EQ(defaultVoice(KokoroAneVariant::mandarin), "zf_001");
    // This is the folder, relative to the cache root, that an English store loads from; the
    // synthesizer tests write their tiny set to the same path.
    EXPECT_EQ(folderName(repo(KokoroAneVariant::english)), "kokoro-82m-coreml/ANE");
    EXPECT_EQ(folderName(repo(KokoroAneVariant::mandarin)), "kokoro-82m-coreml/ANE-zh");
    EXPECT_EQ(subPath(repo(KokoroAneVariant::mandarin)), "ANE-zh");
}

TEST(KokoroAneStage, RawValuesAndModelFolders)
{
    // Rows follow the order of allCases, because the loop below pairs them by index.
    const std::pair<const char*, const char*> expected[] = {
        {"albert", "KokoroAlbert.mlmodelc"},
        {"postAlbert", "KokoroPostAlbert.mlmodelc"},
        {"alignment", "KokoroAlignment.mlmodelc"},
        {"prosody", "KokoroProsody.mlmodelc"},
        {"noise", "KokoroNoise.mlmodelc"},
        {"vocoder", "KokoroVocoder.mlmodelc"},
        {"tail", "KokoroTail.mlmodelc"},
    };
    // Has to be an ASSERT: with differing sizes the loop would index past the end of one of the
    // arrays.
    ASSERT_EQ(allCases<KokoroAneStage>.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto stage = allCases<KokoroAneStage>[i];
        EXPECT_EQ(rawValue(stage), expected[i].first);
        EXPECT_EQ(modelFileName(stage), expected[i].second);
        EXPECT_EQ(fromRawValue<KokoroAneStage>(expected[i].first), stage);
    }
    EXPECT_EQ(fromRawValue<KokoroAneStage>("Albert"), std::nullopt);
}

TEST(KokoroAneComputeUnits, PresetsAndReadyMadeValues)
{
    using U = platform::ComputeUnits;
    const KokoroAneComputeUnits defaults;
    // The seven arguments are positional, one per stage. The fourth, fifth and seventh default to
    // all units and the others to CPU plus Neural Engine; the forStage checks at the end tie the
    // fourth to prosody and the sixth to vocoder.
    EXPECT_EQ(defaults, KokoroAneComputeUnits(U::cpuAndNeuralEngine, U::cpuAndNeuralEngine, U::cpuAndNeuralEngine, U::all, U::all,
                            U::cpuAndNeuralEngine, U::all));
    // The order of the rows matters, since the ready-made values below are compared with entries 1
    // to 3 by index.
    const std::pair<TtsComputeUnitPreset::Case, KokoroAneComputeUnits> presets[] = {
        {TtsComputeUnitPreset::Case::defaultPreset, KokoroAneComputeUnits::defaultUnits()},
        {TtsComputeUnitPreset::Case::allAne, KokoroAneComputeUnits(U::cpuAndNeuralEngine, U::cpuAndNeuralEngine, U::cpuAndNeuralEngine,
                                                 U::cpuAndNeuralEngine, U::cpuAndNeuralEngine, U::cpuAndNeuralEngine, U::cpuAndNeuralEngine)},
        {TtsComputeUnitPreset::Case::cpuAndGpu, KokoroAneComputeUnits(U::cpuAndGPU, U::cpuAndGPU, U::cpuAndGPU, U::cpuAndGPU,
                                                    U::cpuAndGPU, U::cpuAndGPU, U::cpuAndGPU)},
        {TtsComputeUnitPreset::Case::cpuOnly,
            KokoroAneComputeUnits(U::cpuOnly, U::cpuOnly, U::cpuOnly, U::cpuOnly, U::cpuOnly, U::cpuOnly, U::cpuOnly)},
    };
    for (const auto& [preset, units] : presets)
        EXPECT_EQ(KokoroAneComputeUnits(preset), units) << int(preset);
    EXPECT_EQ(KokoroAneComputeUnits::allAne(), presets[1].second);
    EXPECT_EQ(KokoroAneComputeUnits::cpuAndGpu(), presets[2].second);
    EXPECT_EQ(KokoroAneComputeUnits::cpuOnly(), presets[3].second);
    EXPECT_EQ(defaults.forStage(KokoroAneStage::prosody), U::all);
    EXPECT_EQ(defaults.forStage(KokoroAneStage::vocoder), U::cpuAndNeuralEngine);
}

TEST(KokoroAneError, Texts)
{
    // Wrapped as an exception_ptr because predictionFailed takes the original exception and puts
    // its text, here "bad input", at the end of its own message.
    const auto underlying = std::make_exception_ptr(std::runtime_error("bad input"));
    // The 510 in the sequence message is part of the text, as just the length is passed in, while
    // the frame message receives both its count and its cap as arguments.
    const std::pair<KokoroAneError, const char*> cases[] = {
        {KokoroAneError::modelNotLoaded("vocab.json"), "KokoroAne model 'vocab.json' not loaded. Call initialize() first."},
        {KokoroAneError::downloadFailed("offline"), "KokoroAne download failed: offline"},
        {KokoroAneError::vocabMissing("/m/vocab.json"), "KokoroAne vocab.json not found at /m/vocab.json."},
        {KokoroAneError::vocabParseFailed("/m/vocab.json", "why"), "KokoroAne vocab.json at /m/vocab.json is malformed: why"},
        {KokoroAneError::voicePackMissing("/m/af.bin"), "KokoroAne voice pack not found at /m/af.bin."},
        {KokoroAneError::invalidVoicePack("short"), "KokoroAne voice pack is invalid: short"},
        {KokoroAneError::phonemeSequenceTooLong(600), "KokoroAne phoneme sequence has 600 characters (max 510)."},
        {KokoroAneError::inputProcessingFailed("(empty input)"), "KokoroAne input processing failed: (empty input)"},
        {KokoroAneError::acousticFramesExceedCap(2345, 2000),
            "KokoroAne PostAlbert produced T_a=2345 frames > MAX_FRAMES=2000. Chunk the input."},
        {KokoroAneError::predictionFailed("prosody", underlying), "KokoroAne stage 'prosody' failed: bad input"},
        {KokoroAneError::unexpectedOutputShape("tail", "[1, 600]", "[1]"),
            "KokoroAne stage 'tail' returned unexpected shape (expected [1, 600], got [1])."},
        {KokoroAneError::audioConversionFailed("no samples"), "KokoroAne audio conversion failed: no samples"},
    };
    for (const auto& [error, text] : cases)
        EXPECT_STREQ(error.what(), text);
    // description() is a separate form from what(): it gives the kind and the quoted frame count,
    // and leaves out the cap of 2000.
    EXPECT_EQ(KokoroAneError::acousticFramesExceedCap(2345, 2000).description(), "acousticFramesExceedCap(\"2345\")");
}
