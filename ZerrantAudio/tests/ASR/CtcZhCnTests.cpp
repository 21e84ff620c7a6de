/*
 * Tests the Mandarin CTC transcriber from download to text, using tiny models served by a hub on
 * the local machine. The fixture loads a manager from that hub and counts predictions through a
 * process-wide observer, which lets tests prove that refused input never reached a model. Audio is
 * padded to 15 s and passes through preprocessor, encoder and decoder, three predictions per
 * transcription, before greedy decoding turns the logits into text. Clips are coded so that each
 * 80 ms stretch carries one token id, which makes the expected text known beforehand.
 */
#include "ZerrantAudio/ASR/CTC/CtcZhCnManager.h"
#include "ZerrantAudio/Models/ModelRegistry.h"
#include "ZerrantAudio/Shared/ASRError.h"
#include "ZerrantAudio/Testing/CtcZhCnTinyModels.h"

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/PredictionObserver.h"
#include "Platform/ML/Testing/TinyModel.h"
#include "Platform/Testing/PrivateUserFolders.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zerrant {
namespace {

namespace fs = std::filesystem;
namespace mandarinTiny = testsupport::CtcZhCnTinyModels;
using platform::MultiArray;
using platform::MultiArrayDataType;

constexpr int64_t blank = mandarinTiny::blankId;
// 15 s at 16 kHz, the most samples the loaded manager takes in one call.
constexpr int64_t fifteenSeconds = 240000;

// Deliberately sparse and awkward: "▁" marks a word start, some pieces carry real white space, and
// ids such as 42 are absent so that decoding meets an unknown one.
const std::string kMandarinVocabulary = R"({"0": "零", "1": "▁", "2": "你好", "3": "▁世界", "4": "\n", "5": "五",
    "6": " 中 ", "9": "九", "101": "▁你好", "102": "世界", "103": "▁语音", "104": "识别", "7000": "<blank>"})";

// Blanks between and repeats within words; 104 is spoken twice with a blank between.
const std::vector<int64_t> kScriptedFrames{101, 101, blank, 102, 103, 103, blank, 104, blank, 104, 104};
// 101 101 collapses to one piece, and so does 103 103, but 104 appears twice because a blank parts
// its frames. The mark in "▁语音" becomes the space in the middle, while the one in front of "你好" is
// trimmed away.
const std::string kScriptedText = "你好世界 语音识别识别";

// These are globals because the observer is a plain function and cannot carry state. Predictions
// may come from several threads, so the count is atomic and the hook has a mutex.
std::atomic<int> mandarinPredictions{0};
std::mutex mandarinHookMutex;
std::function<void()> mandarinHook;

void observeMandarinPrediction(std::chrono::steady_clock::time_point, std::chrono::steady_clock::time_point)
{
    ++mandarinPredictions;
    std::function<void()> hook;
    {
        // The hook is copied under the lock and called after it is released, so hooks of parallel
        // predictions do not wait for one another.
        std::lock_guard lock(mandarinHookMutex);
        hook = mandarinHook;
    }
    if (hook)
        hook();
}

// Logits [1, frames, 7001] of zeros with 1 at each frame's id; a frame of
// allEqualFrame stays all zeros. `strides` lays out the storage.
MultiArray oneHotLogits(const std::vector<int64_t>& ids, MultiArrayDataType type = MultiArrayDataType::float32,
    std::optional<std::vector<int64_t>> strides = std::nullopt)
{
    const std::vector<int64_t> shape{1, static_cast<int64_t>(ids.size()), mandarinTiny::classCount};
    // Strides count elements, not bytes. Without them the array gets its default layout.
    MultiArray logits = strides ? MultiArray(shape, type, *strides) : MultiArray(shape, type);
    // Values are set by logical index, so the same ids give the same logits whatever the strides
    // or the element type.
    for (size_t t = 0; t < ids.size(); ++t)
        if (ids[t] != mandarinTiny::allEqualFrame)
            logits.setValue({0, static_cast<int64_t>(t), ids[t]}, 1.0);
    return logits;
}

// The Mandarin repository on a loopback hub and a manager loaded from it
// into private user folders; every prediction is counted.
class MandarinTranscriber : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The base URL has to point at the local hub, and the repository has to be served, before
        // the manager loads.
        ModelRegistry::setBaseURL(hub.baseUrl());
        mandarinTiny::serveRepository(hub, kMandarinVocabulary);
        manager = CtcZhCnManager::load();
        // Counter and observer are set after loading, so the counts in the tests cover nothing but
        // their own calls.
        mandarinPredictions = 0;
        platform::setPredictionObserver(&observeMandarinPrediction);
    }
    void TearDown() override
    {
        // The observer goes first, then the hook. A hook may hold references to variables of the
        // test that has just ended, so it must not survive into the next one.
        platform::setPredictionObserver(nullptr);
        {
            std::lock_guard lock(mandarinHookMutex);
            mandarinHook = nullptr;
        }
        ModelRegistry::setBaseURL(std::nullopt);
    }

    platform::testsupport::PrivateUserFolders userFolders;
    // The hub tokens of the surrounding environment are cleared for the test, so results do not
    // depend on the machine it runs on.
    platform::testsupport::ScopedEnvironment token1{"HF_TOKEN", std::nullopt};
    platform::testsupport::ScopedEnvironment token2{"HUGGING_FACE_HUB_TOKEN", std::nullopt};
    platform::testsupport::ScopedEnvironment token3{"HUGGINGFACEHUB_API_TOKEN", std::nullopt};
    platform::testsupport::LoopbackHub hub;
    platform::TemporaryFolder scratch;
    // Declared last and therefore destroyed first, while the folders and the hub it was loaded
    // from still exist.
    std::shared_ptr<CtcZhCnManager> manager;
};

TEST_F(MandarinTranscriber, LoadedFromTheHubItTranscribesAGeneratedClipFromSamplesAndFromAFile)
{
    EXPECT_EQ(manager->maxAudioSamples(), fifteenSeconds);
    EXPECT_EQ(manager->sampleRate(), 16000);
    EXPECT_EQ(manager->models().blankId(), 7000);
    const fs::path folder = CtcZhCnModels::defaultCacheDirectory();
    // The cache must lie inside the private folders; otherwise the test would write into the real
    // user's cache.
    EXPECT_TRUE(folder.string().starts_with(userFolders.root().string())) << folder;
    EXPECT_EQ(manager->models().encoder().url(), folder / "Encoder-v2-int8.mlmodelc");

    const auto clip = mandarinTiny::codedClip(kScriptedFrames, 3 * 16000);
    EXPECT_EQ(manager->transcribe(clip), kScriptedText);
    // One prediction each for the preprocessor, encoder and decoder.
    EXPECT_EQ(mandarinPredictions.load(), 3);

    const fs::path wav = scratch.path() / "clip.wav";
    // Writing 16-bit samples rounds the clip, yet the coded levels must still be told apart and
    // give the same text.
    platform::writeAudioFile(wav, platform::AudioBuffer::mono(16000, clip), {"pcm_s16le", 0, "wav"});
    EXPECT_EQ(manager->transcribe(wav), kScriptedText);
    EXPECT_ANY_THROW(manager->transcribe(scratch.path() / "missing.wav"));

    // The full-precision encoder is the one loaded when int8 is not asked for.
    const auto fp32 = CtcZhCnManager::load(false);
    EXPECT_EQ(fp32->models().encoder().url(), folder / "Encoder-v1-fp32.mlmodelc");
    EXPECT_EQ(fp32->transcribe(clip), kScriptedText);
}

TEST_F(MandarinTranscriber, AudioLongerThanTheModelTakesOrANegativeLengthIsRefusedBeforeAnyPrediction)
{
    // One second is well within the limit, so in the two cases that use this clip it is the
    // explicit length alone that causes the refusal.
    const auto second = mandarinTiny::codedClip({5}, 16000);
    const struct {
        const char* name;
        std::vector<float> audio;
        std::optional<int64_t> length;
        std::string counted;
    } cases[] = {
        {"20 s", std::vector<float>(320000, 0.01F), std::nullopt, "320000"},
        {"a length past the maximum", second, fifteenSeconds + 1, "240001"},
        {"a negative length", second, -1, "-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = platform::testsupport::thrownError<ASRError>([&] { manager->transcribe(c.audio, c.length); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), ASRErrorKind::processingFailed);
        const std::string text = error->what();
        // The message must carry both the offending count and the maximum, so a caller can see how
        // far off the input was.
        EXPECT_NE(text.find(c.counted), std::string::npos) << text;
        EXPECT_NE(text.find("240000"), std::string::npos) << text;
    }
    // The checks come before the first model, so three refusals leave the counter at 0.
    EXPECT_EQ(mandarinPredictions.load(), 0);
    // Exactly the maximum is taken, and a refusal leaves the manager usable.
    EXPECT_EQ(manager->transcribe(mandarinTiny::codedClip({5}, fifteenSeconds)), "五");
}

TEST_F(MandarinTranscriber, ThePreprocessorGetsTheAudioPaddedToTheMaximumAndTheValidLength)
{
    // The tiny preprocessor hands "audio_length" on as "mel_length".
    const struct {
        const char* name;
        std::vector<float> audio;
        std::optional<int64_t> length;
        int64_t counted;
    } cases[] = {
        {"1 s", mandarinTiny::codedClip({5, 9}, 16000), std::nullopt, 16000},
        {"empty", {}, std::nullopt, 0},
        {"1 s given as 2 s", mandarinTiny::codedClip({5, 9}, 16000), 32000, 32000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Padding and counting are separate steps: the buffer is brought to 240000 samples, while
        // the valid length is passed beside it and not derived from the buffer.
        const auto padded = CtcZhCnManager::padOrTruncate(c.audio, fifteenSeconds);
        ASSERT_EQ(padded.size(), static_cast<size_t>(fifteenSeconds));
        const auto [mel, melLength] = manager->runPreprocessor(padded, c.length.value_or(static_cast<int64_t>(c.audio.size())));
        EXPECT_EQ(melLength.toVector<int32_t>(), std::vector<int32_t>{static_cast<int32_t>(c.counted)});
        // One level per 1280 samples: 240000 / 1280 = 187.5, rounded up to 188.
        ASSERT_EQ(mel.shape(), (std::vector<int64_t>{1, 1, 188}));
        const auto levels = mel.toVector<float>();
        // The clip codes ids 5 and 9 in its first two frames. Everything after them, and the whole
        // empty clip, must be zeros from coding or padding.
        const bool spoken = !c.audio.empty();
        EXPECT_FLOAT_EQ(levels[0], spoken ? mandarinTiny::levelOf(5) : 0.0F);
        EXPECT_FLOAT_EQ(levels[1], spoken ? mandarinTiny::levelOf(9) : 0.0F);
        EXPECT_TRUE(std::all_of(levels.begin() + 2, levels.end(), [](float level) { return level == 0.0F; }));
    }
    EXPECT_EQ(manager->transcribe(std::vector<float>{}), "");

    // The valid length reaches the models: frames past it are not decoded.
    const auto clip = mandarinTiny::codedClip({5, 9, 101, 102}, 16000);
    EXPECT_EQ(manager->transcribe(clip), "五九 你好世界");
    // 2560 samples are exactly two frames, so decoding stops after 五九. One sample more opens a
    // third frame, and its piece "▁你好" brings the space with it.
    EXPECT_EQ(manager->transcribe(clip, 2 * 1280), "五九");
    EXPECT_EQ(manager->transcribe(clip, 2 * 1280 + 1), "五九 你好");

    // The preprocessor takes a buffer of exactly the maximum size. A caller that skips
    // padOrTruncate() gets an error, not a silently wrong result.
    const auto wrongCount = platform::testsupport::thrownError<ASRError>(
        [&] { manager->runPreprocessor(std::vector<float>(16000), 16000); });
    ASSERT_TRUE(wrongCount);
    EXPECT_EQ(wrongCount->kind(), ASRErrorKind::processingFailed);
    EXPECT_ANY_THROW(manager->runPreprocessor(std::vector<float>(fifteenSeconds), -5));
    // Called directly with more than it takes, the preprocessor counts at most the maximum.
    const auto [mel, counted] = manager->runPreprocessor(std::vector<float>(fifteenSeconds), 300000);
    EXPECT_EQ(counted.toVector<int32_t>(), std::vector<int32_t>{static_cast<int32_t>(fifteenSeconds)});
    // Four preprocessor runs and four transcriptions of three predictions each.
    EXPECT_EQ(mandarinPredictions.load(), 4 + 4 * 3);
}

TEST_F(MandarinTranscriber, GreedyDecodingDropsBlanksAndRepeatsAndJoinsThePiecesOfKnownIds)
{
    // Repeats collapse before blanks are dropped: in 5 5 blank 5 9 9 the blank keeps the two fives
    // apart, giving 五五九. Id 42 has no piece and vanishes. In the last case the newlines and outer
    // spaces go, but the spaces around 五 stay.
    const struct {
        const char* name;
        std::vector<int64_t> ids;
        std::string text;
    } cases[] = {
        {"repeats and a blank between", {5, 5, blank, 5, 9, 9}, "五五九"},
        {"only blanks", {blank, blank}, ""},
        {"no frames", {}, ""},
        {"all-equal logits pick id 0", {mandarinTiny::allEqualFrame}, "零"},
        {"an unknown id adds nothing", {5, 42, 9}, "五九"},
        {"word marks as spaces, none leading", {1, 2, 3}, "你好 世界"},
        {"white space trimmed at both ends only", {4, 6, 5, 6, 4}, "中 五 中"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t frames = static_cast<int64_t>(c.ids.size());
        const int64_t classes = mandarinTiny::classCount;
        // The same logits in six storages. The decoder must follow strides and element type:
        // "transposed" puts neighbouring frames next to each other, and "padded rows" leaves three
        // unused elements after each row. Code that walks the buffer as if it were dense would
        // read wrong ids in both.
        const struct {
            const char* name;
            MultiArray logits;
        } layouts[] = {
            {"dense", oneHotLogits(c.ids)},
            {"transposed", oneHotLogits(c.ids, MultiArrayDataType::float32, std::vector<int64_t>{frames * classes, 1, frames})},
            {"padded rows", oneHotLogits(c.ids, MultiArrayDataType::float32,
                                std::vector<int64_t>{frames * (classes + 3), classes + 3, 1})},
            {"float16", oneHotLogits(c.ids, MultiArrayDataType::float16)},
            {"float64", oneHotLogits(c.ids, MultiArrayDataType::float64)},
            {"int32", oneHotLogits(c.ids, MultiArrayDataType::int32)},
        };
        for (const auto& layout : layouts)
            EXPECT_EQ(manager->ctcGreedyDecode(layout.logits), c.text) << layout.name;
    }

    // A NaN never wins, and of equal logits the first id does.
    auto logits = oneHotLogits({9, 9});
    logits.setValue({0, 0, 3}, std::numeric_limits<double>::quiet_NaN());
    logits.setValue({0, 1, 5}, 1.0);
    EXPECT_EQ(manager->ctcGreedyDecode(logits), "九五");
    // A frame of nothing but NaN picks id 0.
    MultiArray unknowable({1, 1, 4}, MultiArrayDataType::float32);
    unknowable.fill(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(manager->ctcGreedyDecode(unknowable), "零");
    // With two frames and no classes there is nothing to compare, so both frames fall back to id
    // 0. As a repeat they collapse into a single 零.
    EXPECT_EQ(manager->ctcGreedyDecode(MultiArray({1, 2, 0}, MultiArrayDataType::float32)), "零");

    // The shape must have three dimensions and a batch that is not empty: these are two
    // dimensions, a batch of 0, and four dimensions.
    for (const auto& shape : {std::vector<int64_t>{3, 7001}, std::vector<int64_t>{0, 2, 7001}, std::vector<int64_t>{1, 2, 7001, 1}}) {
        const auto error = platform::testsupport::thrownError<ASRError>(
            [&] { manager->ctcGreedyDecode(MultiArray(shape, MultiArrayDataType::float32)); });
        ASSERT_TRUE(error) << platform::shapeText(shape);
        EXPECT_EQ(error->kind(), ASRErrorKind::processingFailed);
    }
}

TEST_F(MandarinTranscriber, TheLockIsNotHeldDuringAPredictionSoTranscriptionsRunAtOnce)
{
    // Reaching the set from inside each prediction would deadlock if it were.
    std::atomic<int> reached{0};
    {
        std::lock_guard lock(mandarinHookMutex);
        // Runs inside each prediction and reads the manager's models from there. The hook is
        // installed before the threads start, and the count is atomic since they all add to it.
        mandarinHook = [&] { reached += manager->models().blankId() == 7000 ? 1 : 0; };
    }
    const auto clip = mandarinTiny::codedClip(kScriptedFrames, 16000);
    // Sized before the threads start, so each thread writes its own element and the vector never
    // moves. The results are read after all threads have joined.
    std::vector<std::string> texts(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < texts.size(); ++i)
        threads.emplace_back([&, i] { texts[i] = manager->transcribe(clip); });
    for (auto& thread : threads)
        thread.join();
    for (const auto& text : texts)
        EXPECT_EQ(text, kScriptedText);
    // Four transcriptions of three predictions each.
    EXPECT_EQ(reached.load(), 12);
}

TEST_F(MandarinTranscriber, AMissingOutputIsAProcessingFailureAndAPredictionErrorPassesUnchanged)
{
    const auto loaded = manager->models();
    platform::testsupport::TinyModel renamed;
    // The model passes its input through but names the output "logits", where the manager looks
    // for "ctc_logits".
    renamed.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"logits": inputs["encoder_output"].clone()}
)";
    const platform::FeatureDescription levels = platform::FeatureDescription::multiArray("encoder_output",
        platform::MultiArrayConstraint::ranged(MultiArrayDataType::float32, {{1, 1}, {1, 1}, {0, std::nullopt}}));
    renamed.description.inputs = {levels};
    renamed.description.outputs = {platform::FeatureDescription::multiArray(
        "logits", platform::MultiArrayConstraint::ranged(MultiArrayDataType::float32, {{1, 1}, {1, 1}, {0, std::nullopt}}))};
    const auto wrongDecoder = platform::CompiledModel::load(renamed.write(scratch.path() / "Renamed.mlmodelc"));

    const struct {
        const char* name;
        CtcZhCnModels models;
        std::string message;
    } cases[] = {
        {"decoder", CtcZhCnModels(loaded.preprocessor(), loaded.encoder(), wrongDecoder, std::nullopt, loaded.configuration(),
                        loaded.vocabulary()),
            "Failed to extract ctc_logits from decoder"},
        {"encoder", CtcZhCnModels(loaded.preprocessor(), wrongDecoder, loaded.decoder(), std::nullopt, loaded.configuration(),
                        loaded.vocabulary()),
            ""},
    };
    const auto clip = mandarinTiny::codedClip({5}, 16000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate manager built directly from the swapped models. The fixture's own manager is
        // not touched, which the last check of this test confirms.
        const CtcZhCnManager broken(c.models, fifteenSeconds, 16000);
        if (c.message.empty()) {
            // The renamed model lacks the encoder's inputs: the runtime's own error.
            EXPECT_THROW(broken.transcribe(clip), platform::ModelError);
            continue;
        }
        const auto error = platform::testsupport::thrownError<ASRError>([&] { broken.transcribe(clip); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), ASRErrorKind::processingFailed);
        EXPECT_EQ(error->message(), c.message);
    }
    EXPECT_EQ(manager->transcribe(clip), "五");
}

TEST(MandarinTranscriberSettings, AManagerRefusesLimitsOfZeroOrLessAndPadOrTruncateFitsTheSamplesToN)
{
    platform::testsupport::TemporaryFolder folder;
    // This test needs no hub: the repository is written to a folder and the three models are
    // loaded from there by name. The vocabulary is passed to the constructor directly.
    mandarinTiny::writeRepository(folder.path(), R"(["零"])");
    const auto model = [&](const char* name) { return platform::CompiledModel::load(folder.path() / name); };
    const CtcZhCnModels models(model("Preprocessor.mlmodelc"), model("Encoder-v2-int8.mlmodelc"), model("Decoder.mlmodelc"),
        std::nullopt, CtcZhCnModels::defaultConfiguration(), {{0, "零"}});
    const struct {
        int64_t maxAudioSamples;
        int64_t sampleRate;
        bool refused;
    } cases[] = {
        {0, 16000, true},
        {-1, 16000, true},
        {240000, 0, true},
        {240000, -16000, true},
        {int64_t{1} << 31, 16000, true},
        {1, 1, false},
        {1280, 8000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.maxAudioSamples) + " samples at " + std::to_string(c.sampleRate));
        if (c.refused) {
            EXPECT_THROW(CtcZhCnManager(models, c.maxAudioSamples, c.sampleRate), std::invalid_argument);
            continue;
        }
        const CtcZhCnManager small(models, c.maxAudioSamples, c.sampleRate);
        EXPECT_EQ(small.maxAudioSamples(), c.maxAudioSamples);
        // A clip of exactly the limit is accepted even when the limit is a single sample, and
        // silence gives no text.
        EXPECT_EQ(small.transcribe(std::vector<float>(static_cast<size_t>(c.maxAudioSamples), 0.0F)), "");
    }

    const std::vector<float> three{1, 2, 3};
    // Cutting keeps the start of the audio, and padding adds zeros after it, so sample positions
    // do not shift. The function accepts a target of 0, although a manager with that limit cannot
    // be built.
    EXPECT_EQ(CtcZhCnManager::padOrTruncate(three, 2), (std::vector<float>{1, 2}));
    EXPECT_EQ(CtcZhCnManager::padOrTruncate(three, 5), (std::vector<float>{1, 2, 3, 0, 0}));
    EXPECT_EQ(CtcZhCnManager::padOrTruncate(three, 3), three);
    EXPECT_TRUE(CtcZhCnManager::padOrTruncate(three, 0).empty());
}

} // namespace
} // namespace zerrant
