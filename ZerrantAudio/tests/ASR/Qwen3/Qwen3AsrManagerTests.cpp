/*
 * Checks transcription against a tiny model set whose decoder follows a script of token ids, so
 * that text, prompt length and failures can be predicted exactly. The set is loaded once into
 * static members and handed to a fresh manager before every fixture test. A test that needs a
 * faulty or differently scripted model copies the set, swaps one model and gives the copy to its
 * manager. Prompt lengths are read back from captured log lines, so the wording of those lines is
 * part of what is checked. The rotary table test stands apart and needs no models.
 */
#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrError.h"
#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrManager.h"
#include "ZerrantAudio/Testing/Qwen3TinyModels.h"

#include "Platform/ML/CompiledModel.h"
#include "Platform/Testing/TemporaryFolder.h"

#include "Qwen3LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

namespace zerrant {
namespace {

namespace fs = std::filesystem;
namespace qwen3Recogniser = testsupport::Qwen3TinyModels;
using Qwen3RecogniserLanguage = Qwen3AsrConfig::Language;

// A 440 Hz sine at 16 kHz. The expected results depend on its length alone: 160 samples make one
// mel frame, so 16000 make 100.
std::vector<float> qwen3Tone(size_t samples)
{
    std::vector<float> audio(samples);
    for (size_t i = 0; i < samples; ++i)
        audio[i] = 0.3f * float(std::sin(2.0 * std::numbers::pi * 440.0 * double(i) / 16000.0));
    return audio;
}

// Returns the text of the Qwen3AsrError that body throws. Other exception types pass through and
// fail the test, and a body that throws nothing gives a text that no expectation here matches.
std::string qwen3FailureText(const std::function<void()>& body)
{
    try {
        body();
    } catch (const Qwen3AsrError& error) {
        return error.what();
    }
    return "no Qwen3AsrError";
}

// One loaded set for the suite (the embedding table is full-size); variants
// share its table and vocabulary and bring their own encoder or decoder.
class Qwen3Recogniser : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = std::make_unique<platform::testsupport::TemporaryFolder>();
        qwen3Recogniser::writeRepository(folder->path());
        models = std::make_shared<const Qwen3AsrModels>(Qwen3AsrModels::load(folder->path(), platform::ComputeUnits::cpuOnly));
    }
    static void TearDownTestSuite()
    {
        // The set is let go before the folder it was loaded from.
        models.reset();
        folder.reset();
    }

    // gtest builds a new fixture for each test, so a variant set by one test does not carry over
    // to the next.
    void SetUp() override { manager.setModels(models); }

    // Copies the shared set and replaces the decoder in the copy. The shared set is const and
    // stays as loaded, so later tests still get the standard script.
    std::shared_ptr<const Qwen3AsrModels> withDecoder(std::vector<int32_t> script, bool withLogits = true)
    {
        // The counter gives every variant a folder of its own ("0", "1", ...), so writing a new
        // one does not touch the files of a model that an earlier call loaded.
        const auto path = qwen3Recogniser::writeDecoder(variants / std::to_string(variantCount++), {std::move(script), withLogits});
        auto set = *models;
        set.decoderStateful = platform::CompiledModel::load(path);
        return std::make_shared<const Qwen3AsrModels>(std::move(set));
    }
    // Works like withDecoder for the other model and draws on the same counter, so encoder and
    // decoder variants do not share a folder either.
    std::shared_ptr<const Qwen3AsrModels> withEncoder(qwen3Recogniser::AudioEncoder::Output output)
    {
        const auto path = qwen3Recogniser::writeAudioEncoder(variants / std::to_string(variantCount++), {output});
        auto set = *models;
        set.audioEncoder = platform::CompiledModel::load(path);
        return std::make_shared<const Qwen3AsrModels>(std::move(set));
    }

    // N of every "Prefill: …s for N tokens" line.
    std::vector<int> prefillLengths() const
    {
        std::vector<int> lengths;
        // The number starts five characters after the start of " for ", and stoi stops at the
        // first non-digit: "for 28 tokens" gives 28.
        for (const auto& line : logs.messages("Qwen3AsrManager", "Prefill: "))
            lengths.push_back(std::stoi(line.substr(line.find(" for ") + 5)));
        return lengths;
    }

    static inline std::unique_ptr<platform::testsupport::TemporaryFolder> folder;
    static inline std::shared_ptr<const Qwen3AsrModels> models;
    // Members are destroyed in reverse order, so the manager and the log capture are gone before
    // this folder is.
    platform::testsupport::TemporaryFolder variants;
    int variantCount = 0;
    testsupport::Qwen3LogCapture logs;
    Qwen3AsrManager manager;
};

TEST_F(Qwen3Recogniser, EveryHundredMelFramesGiveThirteenAudioTokens)
{
    // The first text piece is the number of prompt rows carrying audio vectors.
    const std::pair<size_t, int> cases[] = {{160, 1}, {16000, 13}, {24000, 20}, {16160, 14}};
    // 160 samples are one frame and give 1 token; 16000 are 100 frames and give 13. A remainder is
    // rounded up: 150 frames give 13 + 7 = 20, and 101 frames give 13 + 1 = 14.
    for (const auto& [samples, tokens] : cases) {
        // Captured lines add up over calls. Without this the second case would see two prefill
        // lengths instead of one.
        logs.clear();
        EXPECT_EQ(manager.transcribe(qwen3Tone(samples), std::nullopt, 512), std::to_string(tokens) + " hello world \u65E5")
            << samples;
        // The prompt has 15 ids besides the audio when no language is given, so one second of
        // audio makes 15 + 13 = 28.
        EXPECT_EQ(prefillLengths(), std::vector<int>{15 + tokens}) << samples;
    }
}

TEST_F(Qwen3Recogniser, TheLanguageInstructionLengthensThePrompt)
{
    // The numbers are prompt lengths without audio. "de" takes 23 - 15 = 8 ids more than no
    // language, in any case and by name too, while the unknown "xx" adds none.
    const std::pair<std::optional<std::string>, int> cases[] = {
        {std::nullopt, 15}, {"de", 23}, {"DE", 23}, {"German", 23}, {"Cantonese", 24}, {"mk", 24}, {"xx", 15}};
    for (const auto& [language, length] : cases) {
        logs.clear();
        EXPECT_EQ(manager.transcribe(qwen3Tone(16000), language, 512), "13 hello world \u65E5");
        EXPECT_EQ(prefillLengths(), std::vector<int>{length + 13}) << language.value_or("none");
    }
    // The enum overload must build the same prompt as "de": 23 + 13 audio tokens = 36.
    logs.clear();
    manager.transcribe(qwen3Tone(16000), Qwen3RecogniserLanguage::german, 512);
    EXPECT_EQ(prefillLengths(), std::vector<int>{36});

    logs.clear();
    manager.transcribe(qwen3Tone(16000), "xx", 512);
    const auto records = logs.records();
    // An unknown language is logged at error level, yet the call goes on and transcribes without
    // an instruction.
    const auto unknown = std::find_if(records.begin(), records.end(),
        [](const platform::LogRecord& r) { return r.message == "Unknown language 'xx', using automatic detection"; });
    // Has to be an ASSERT, because the checks below dereference the iterator.
    ASSERT_NE(unknown, records.end());
    EXPECT_EQ(unknown->level, platform::LogLevel::error);
    EXPECT_EQ(unknown->category, "Qwen3AsrManager");
}

TEST_F(Qwen3Recogniser, RefusesShortAudioMissingModelsAndPromptsBeyondTheCache)
{
    // One sample less than the 160 that give a single token in the test above.
    EXPECT_EQ(qwen3FailureText([&] { manager.transcribe(qwen3Tone(159), std::nullopt, 512); }),
        "Generation failed: Audio too short to extract mel spectrogram");
    // 40 s: 520 audio tokens and 15 prompt ids.
    EXPECT_EQ(qwen3FailureText([&] { manager.transcribe(qwen3Tone(640000), std::nullopt, 512); }),
        "Generation failed: Prompt length 535 exceeds cache capacity 512");

    Qwen3AsrManager empty;
    EXPECT_EQ(qwen3FailureText([&] { empty.transcribe(qwen3Tone(16000), std::nullopt, 512); }),
        "Generation failed: Models not loaded");
    // With both faults present the audio one is reported, so the length is checked before the
    // models are.
    EXPECT_EQ(qwen3FailureText([&] { empty.transcribe(qwen3Tone(159), std::nullopt, 512); }),
        "Generation failed: Audio too short to extract mel spectrogram");

    // The rows all have the same length; it is the count of 127 instead of 128 that gets refused.
    const std::vector<std::vector<float>> ragged(127, std::vector<float>(10, 0.0f));
    EXPECT_EQ(qwen3FailureText([&] { manager.transcribe(ragged, std::nullopt, 512); }),
        "Generation failed: Mel spectrogram must be 128 rows of one length, not 127 rows");
}

TEST_F(Qwen3Recogniser, AnEndTokenAtPrefillGivesNothingAndNoDecodeLine)
{
    // The first id of the script is what prefill yields. As it ends the text, no decode step
    // follows and no decode line is logged.
    manager.setModels(withDecoder({qwen3Recogniser::eosId}));
    EXPECT_EQ(manager.transcribe(qwen3Tone(16000), std::nullopt, 512), "");
    EXPECT_EQ(prefillLengths().size(), 1U);
    EXPECT_TRUE(logs.messages("Qwen3AsrManager", "Decode: ").empty());

    // A second id that ends generation just as eosId does.
    manager.setModels(withDecoder({151643}));
    EXPECT_EQ(manager.transcribe(qwen3Tone(16000), std::nullopt, 512), "");
}

TEST_F(Qwen3Recogniser, TheBudgetBoundsTheTokensAndACutCharacterIsDropped)
{
    // Budget 1: the language tag alone, and no text marker, so it is all decoded.
    EXPECT_EQ(manager.transcribe(qwen3Tone(16000), std::nullopt, 1), "language English");
    // The token that prefill yields counts towards the budget, so a budget of 1 still logs a
    // decode line for 1 token.
    const auto decode = logs.messages("Qwen3AsrManager", "Decode: ");
    ASSERT_EQ(decode.size(), 1U);
    EXPECT_NE(decode[0].find("s for 1 tokens ("), std::string::npos) << decode[0];

    // Six tokens end inside U+65E5: the text before it and its spaces stay.
    EXPECT_EQ(manager.transcribe(qwen3Tone(16000), std::nullopt, 6), "13 hello world");
    // The seventh token brings the remaining bytes of the character, so it is shown whole.
    EXPECT_EQ(manager.transcribe(qwen3Tone(16000), std::nullopt, 7), "13 hello world \u65E5");
}

TEST_F(Qwen3Recogniser, TextComesFromTheIdsAfterTheFirstMarker)
{
    using namespace qwen3Recogniser;
    // Without a marker all ids are decoded. With one, decoding starts after the first, and a later
    // marker is ordinary text. The space that the hello token carries in front is trimmed from the
    // result, and an id without a vocabulary entry adds nothing.
    const std::pair<std::vector<int32_t>, std::string> cases[] = {
        {{helloId, worldId, eosId}, "hello world"},
        {{languageTagId, textMarkerId, helloId, textMarkerId, worldId, eosId}, "hello<asr_text> world"},
        // A stray byte becomes U+FFFD; the spaces and the rest stay.
        {{textMarkerId, helloId, strayByteId, worldId, sunHeadId, sunTailId, eosId}, "hello\uFFFD world \u65E5"},
        // A character the model ended inside (not cut by the budget) shows as U+FFFD.
        {{textMarkerId, helloId, sunHeadId, eosId}, "hello \uFFFD"},
        {{textMarkerId, unnamedId, helloId, eosId}, "hello"},
    };
    for (const auto& [script, text] : cases) {
        manager.setModels(withDecoder(script));
        // These scripts hold no audio count, so the audio only has to be long enough to be
        // accepted.
        EXPECT_EQ(manager.transcribe(qwen3Tone(1600), std::nullopt, 512), text);
    }
}

TEST_F(Qwen3Recogniser, ModelFaultsFailWithTheirTexts)
{
    manager.setModels(withEncoder(qwen3Recogniser::AudioEncoder::Output::missing));
    EXPECT_EQ(qwen3FailureText([&] { manager.transcribe(qwen3Tone(16000), std::nullopt, 512); }),
        "Audio encoder failed: No audio_features output");
    // The output holds one row of 1024 values, while 13 tokens need 13 * 1024 = 13312.
    manager.setModels(withEncoder(qwen3Recogniser::AudioEncoder::Output::fewerValues));
    EXPECT_EQ(qwen3FailureText([&] { manager.transcribe(qwen3Tone(16000), std::nullopt, 512); }),
        "Audio encoder failed: audio_features holds 1024 values, 13 tokens need 13312");
    // One token needs no more than the short output holds.
    EXPECT_EQ(manager.transcribe(qwen3Tone(160), std::nullopt, 512), "1 hello world \u65E5");

    manager.setModels(withDecoder(qwen3Recogniser::standardScript(), false));
    EXPECT_EQ(qwen3FailureText([&] { manager.transcribe(qwen3Tone(16000), std::nullopt, 512); }),
        "Decoder failed: Missing logits from stateful decoder");
}

TEST_F(Qwen3Recogniser, AFailedLoadKeepsTheSetInUse)
{
    platform::testsupport::TemporaryFolder empty;
    EXPECT_EQ(qwen3FailureText([&] { manager.loadModels(empty.path(), platform::ComputeUnits::cpuOnly); }),
        "Qwen3-ASR model not found: qwen3_asr_audio_encoder_v2");
    // Compares pointers: the manager must still hold the very same set, not an equal one.
    EXPECT_EQ(manager.models(), models);
    EXPECT_EQ(manager.transcribe(qwen3Tone(16000), std::nullopt, 512), "13 hello world \u65E5");
}

TEST_F(Qwen3Recogniser, EmbeddingRowsOutsideTheTableAreZeros)
{
    const auto& table = *models->embeddingWeights;
    EXPECT_EQ(table.vocabSize(), 151936);
    EXPECT_EQ(table.hiddenSize(), 1024);
    const std::vector<float> zeros(1024, 0.0f);
    const std::vector<float> marked(1024, qwen3Recogniser::embeddingMarker);
    // Valid ids run from 0 to 151935, so -1 and 151936 are the nearest ids outside on either side.
    EXPECT_EQ(table.embedding(-1), zeros);
    EXPECT_EQ(table.embedding(151936), zeros);
    EXPECT_EQ(table.embedding(151935), zeros); // a row the sparse file leaves unwritten
    EXPECT_EQ(table.embedding(qwen3Recogniser::helloId), marked);
    // The bad id sits in the middle to show that it still takes up a row of zeros and does not
    // shift the row after it.
    const std::vector<int32_t> ids{qwen3Recogniser::helloId, -5, 151644};
    const auto rows = table.embeddings(ids);
    ASSERT_EQ(rows.size(), 3U * 1024U);
    EXPECT_EQ(std::vector<float>(rows.begin(), rows.begin() + 1024), marked);
    EXPECT_EQ(std::vector<float>(rows.begin() + 1024, rows.begin() + 2048), zeros);
    EXPECT_EQ(std::vector<float>(rows.begin() + 2048, rows.end()), marked);
}

TEST(Qwen3RoPE, TablesHoldTheRotaryAnglesAndLaterPositionsAreComputed)
{
    const Qwen3RoPE rope;
    ASSERT_EQ(rope.cosTable.size(), 512U * 128U);
    // The tables cover positions 0 to 511, so 510 and 511 are looked up while 512 and 513 are
    // computed. Both kinds must agree with the same formula.
    const auto [cos, sin] = rope.positions(510, 4); // two from the tables, two computed
    for (int64_t row = 0; row < 4; ++row)
        for (int i = 0; i < 64; ++i) {
            const double angle = double(rope.invFreq[size_t(i)]) * double(510 + row);
            // Each of the 64 frequencies fills two columns, i and i + 64, which makes the 128
            // columns of a row.
            for (const int column : {i, i + 64}) {
                EXPECT_NEAR(cos[size_t(row * 128 + column)], std::cos(angle), 1e-4);
                EXPECT_NEAR(sin[size_t(row * 128 + column)], std::sin(angle), 1e-4);
            }
        }
    EXPECT_FLOAT_EQ(rope.invFreq[0], 1.0f);
    // Frequency i is 1e6 to the power -2i/128, so the last one, i = 63, has the exponent -126/128.
    EXPECT_NEAR(rope.invFreq[63], std::pow(1e6, -126.0 / 128.0), 1e-9);
    EXPECT_EQ(rope.values(600).first, rope.positions(600, 1).first);
}

} // namespace
} // namespace zerrant
