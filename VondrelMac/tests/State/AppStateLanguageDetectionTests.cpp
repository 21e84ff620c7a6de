#include "VondrelMac/tests/State/TinyModelWhisper.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/Testing/AudioSignals.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/ML/Testing/TinyModel.h"
#include "Quarlek/Testing/TinyModelFolder.h"
#include "Quarlek/Testing/TinyStageModels.h"
#include "Quarlek/Testing/WhisperTestTokenizer.h"
#include "VondrelCore/Onboarding/TranscriptionTier.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"

using namespace vondrel;
using platform::MultiArray;
using quarlek::testsupport::TinyModelFolder;
using quarlek::testsupport::TinyStageModels;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kEnglishToken = 50259;
constexpr int64_t kGermanToken = kEnglishToken + 2;
constexpr int64_t kCachePositions = 224;

// The decoder's script for one language: "<|0.00|> <words><|0.80|><|1.00|>
// <first word><|1.50|>" after the four prompt tokens.
std::vector<float> spokenScript(const std::string& words, const std::string& firstWord)
{
    const auto tokenizer = quarlek::testsupport::whisperTestTokenizer();
    const auto& special = tokenizer->specialTokens();
    // Time tokens step by 0.02 s, so 0.8 s is timeTokenBegin + 40 and 1.5 s is timeTokenBegin +
    // 75. Rounding matters because the division may land just below the whole number, and a plain
    // cast would then give the token before.
    auto time = [&](double seconds) { return float(special.timeTokenBegin + int64_t(std::lround(seconds / 0.02))); };
    // Entry p is the decoder's answer when position p is fed. The three zeros cover positions 0 to
    // 2, so the first word token is the answer at position 3, the last of the prompt.
    std::vector<float> script(3, 0.0f);
    for (const int64_t token : tokenizer->encode(" " + words))
        script.push_back(float(token));
    script.insert(script.end(), {time(0.8), time(1.0)});
    for (const int64_t token : tokenizer->encode(" " + firstWord))
        script.push_back(float(token));
    script.insert(script.end(), {time(1.5), float(special.endToken)});
    // The parameter is declared with exactly kCachePositions values, so the rest is filled with
    // zeros.
    script.resize(kCachePositions, 0.0f);
    return script;
}

// A decoder that speaks German when the language token fed at position 1 is
// German and English otherwise, so the text shows which language decoding
// ran in. Its cache holds the fed token per position (token / 256, token %
// 256). Language detection follows the audio through the tiny encoder's
// first frame: its energy votes English, a negative offset German.
fs::path writeBilingualDecoder(const fs::path& folder)
{
    // The encoder gives one output frame for two mel frames, hence the division by 2.
    const int64_t frames = TinyModelFolder::kWindowSamples / TinyStageModels::samplesPerMelFrame / 2;
    platform::testsupport::TinyModel model;
    // The fed token is split over two cache channels: German, 50261, is stored as 196 and 85, and
    // 196 * 256 + 85 restores it. Position 1 can be read back only from p = 2 on, once its update
    // is in the cache; before that the English script is used, which is harmless as both scripts
    // begin with the same three zeros. The language votes are added at every step, so the 20.0 of
    // the scripted token has to stay above them.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    token = inputs["input_ids"].float()[0]
    p = int(inputs["cache_length"][0])
    key = inputs["key_cache"][0, :, 0, :]
    spoken = int(key[0, 1] * 256.0 + key[1, 1])
    target = int(self.english[p])
    if p >= 2 and spoken == )" + std::to_string(kGermanToken) + R"(:
        target = int(self.german[p])
    logits = torch.zeros([1, 1, )" + std::to_string(quarlek::testsupport::kWhisperVocabularySize) + R"(])
    logits[0, 0, target] = 20.0
    embeds = inputs["encoder_output_embeds"][0, :, 0, 0]
    logits[0, 0, )" + std::to_string(kEnglishToken) + R"(] += embeds[0]
    logits[0, 0, )" + std::to_string(kGermanToken) + R"(] += -2.0 * embeds[1]
    one = token * 0.0 + 1.0
    keys = torch.stack([torch.floor(token / 256.0), torch.remainder(token, 256.0), one * float(p + 1), one])
    keys = keys.reshape([1, 4, 1, 1])
    alignment = torch.zeros([1, inputs["encoder_output_embeds"].shape[3]])
    alignment[0, 0] = 1.0
    return {"logits": logits, "key_cache_updates": keys, "value_cache_updates": -keys,
            "alignment_heads_weights": alignment}
)";
    model.parameters = {
        {"english", MultiArray::fromValues({kCachePositions}, spokenScript("Hello world", "Hello"))},
        {"german", MultiArray::fromValues({kCachePositions}, spokenScript("Hallo Welt", "Hallo"))},
    };
    // The sizes of the scripted test decoder, which shares the layout.
    model.description = quarlek::testsupport::DecoderTestModel{
        .cachePositions = kCachePositions, .frames = frames, .embedChannels = TinyStageModels::embedSize}
                            .description();
    return model.write(folder / "TextDecoder.mlmodelc");
}

} // namespace

// Processing with the real recogniser over tiny models from a loopback Hub:
// the setting's language reaches decoding, and "auto" lets the audio decide.
class AppStateLanguageDetection : public test::AppStateTest {
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        const auto built = scratch.path() / "built";
        TinyStageModels::writeMel(built);
        TinyStageModels::writeEncoder(built);
        writeBilingualDecoder(built);
        platform::writeFileAtomically(built / "tokenizer.json", quarlek::testsupport::whisperTestTokenizerJson());
        // Only the model named for the fast tier with automatic language is served, and the case
        // with German chosen runs against the same hub.
        TinyModelFolder::serve(
            engine->hub, built, whisperModelName(TranscriptionTier::fast, TranscriptionLanguage::automatic));
        whisper = engine;
        state = makeState();
        // With the diarizer marked as failed, speakers are told apart by basic detection, so no
        // speaker models are needed here.
        state->processing().setZerrantDiarizerFailed(true);
        state->settings().setTranscriptionTier(TranscriptionTier::fast);
    }

    // Turns of a 2 s tone recording, transcribed under `language`.
    std::vector<TranscriptTurn> transcribe(TranscriptionLanguage language, float amplitude, float offset)
    {
        const auto id = platform::Uuid::random();
        const auto file = recordingsFolder() / (id.toString() + ".wav");
        // A tone of amplitude 0.1 moved by -0.9 lies between -1.0 and -0.8, so even the strongly
        // shifted case stays within full scale.
        auto audio = platform::testsupport::tone(440, 2.0, 16000, amplitude);
        for (float& sample : audio.channel(0))
            sample += offset;
        fs::create_directories(file.parent_path());
        platform::writeAudioFile(file, audio, {"pcm_f32le"});
        addRecordedMeeting(*state, id, file);

        state->settings().setTranscriptionLanguage(language);
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value. A recording without a transcript gives an empty list, which the caller asserts
        // against.
        EXPECT_TRUE(state->processing().transcribeRecording(id, file));
        auto it = state->library().transcriptByRecording().find(id);
        return it == state->library().transcriptByRecording().end() ? std::vector<TranscriptTurn>{} : it->second;
    }

    // The order of these members matters: the engine's caches lie inside the scratch folder, so
    // the folder is made first. Destruction runs the other way, with the state going before the
    // engine and the folder.
    platform::testsupport::TemporaryFolder scratch;
    std::shared_ptr<test::TinyModelWhisper> engine = std::make_shared<test::TinyModelWhisper>(scratch.path() / "caches");
    std::unique_ptr<AppState> state;
};

TEST_F(AppStateLanguageDetection, TheTextIsDecodedInTheDetectedOrChosenLanguage)
{
    struct Case {
        const char* name;
        TranscriptionLanguage language;
        float amplitude;
        float offset;
        const char* words;
        const char* otherWords;
    };
    // The last two rows use the same audio and differ only in the setting, which shows that a
    // chosen language wins over what the audio would vote for.
    const Case cases[] = {
        {"auto on German audio", TranscriptionLanguage::automatic, 0.1f, -0.9f, "Hallo Welt", "Hello"},
        {"auto on English audio", TranscriptionLanguage::automatic, 0.8f, 0.0f, "Hello world", "Hallo"},
        {"German chosen for English audio", TranscriptionLanguage::german, 0.8f, 0.0f, "Hallo Welt", "Hello"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto turns = transcribe(testCase.language, testCase.amplitude, testCase.offset);
        const auto requests = engine->requestsSoFar();
        ASSERT_FALSE(requests.empty());
        // The engine is shared by all rows, so the latest request is the one for this row. Under
        // "auto" it must carry no language at all, which leaves the choice to detection.
        EXPECT_EQ(requests.back().language,
            testCase.language == TranscriptionLanguage::automatic ? std::nullopt : std::optional<std::string>("de"));
        ASSERT_FALSE(turns.empty());
        EXPECT_EQ(turns.front().text, testCase.words);
        EXPECT_DOUBLE_EQ(turns.front().startSec, 0.0);
        // The script's second segment repeats only the first word, so this also catches a switch
        // of language after the first turn.
        for (const auto& turn : turns)
            EXPECT_EQ(turn.text.find(testCase.otherWords), std::string::npos) << turn.text;
    }
}
