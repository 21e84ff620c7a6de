/*
 * Tests the transcription manager on small local model sets whose output is scripted by the clip
 * itself: the mean level of a frame picks the token it emits. Beyond the text, the tests watch
 * three kinds of side effect: how many predictions ran, which log lines appeared, and whether the
 * input array went back to the shared array cache. The prediction counter and hook are globals,
 * because the observer is a plain function, and the fixture resets them around each test. Tests
 * that count predictions reset the counter again once their models are loaded.
 */
#include "ZerrantAudio/ASR/Parakeet/AsrManager.h"
#include "ZerrantAudio/Audio/AudioConverter.h"
#include "ZerrantAudio/ML/MLArrayCache.h"
#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/Shared/ASRError.h"
#include "ZerrantAudio/Testing/ParakeetDecoderTinyModels.h"
#include "ZerrantAudio/Testing/ParakeetModelSetTinyModels.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Log/Logging.h"
#include "Platform/ML/PredictionObserver.h"
#include "Platform/ML/Testing/TinyModel.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace zerrant {
namespace {

namespace fs = std::filesystem;
namespace decoders = testsupport::ParakeetDecoderTinyModels;
namespace frontEnds = testsupport::ParakeetModelSetTinyModels;
using platform::FeatureDescription;
using platform::MultiArrayConstraint;
using platform::MultiArrayDataType;

// A frame's mean times this picks its script row, so codes fit in the range
// of an audio file's samples.
constexpr float codeGain = 32;
// Samples per encoder frame, 0.08 s at 16 kHz.
constexpr int64_t frame = 1280;
const std::vector<int64_t> spokenTokens{5, 6, 7, 8, 9, 10, 11, 12};
// Pieces 8 and 9 form one word, since "x" carries no word-start mark. The eight tokens therefore
// read as seven words.
const std::string vocabularyJson
    = R"({"0": "<unk>", "5": "▁the", "6": "▁quick", "7": "▁brown", "8": "▁fo", "9": "x", "10": "▁jumps", "11": "▁over", "12": "▁it"})";
const std::string spokenText = "the quick brown fox jumps over it";

// Row 0 is blank; row i emits spokenTokens[i − 1].
std::vector<decoders::ScriptedFrame> codedScript()
{
    // Starts with one default row, the blank one, so silence with its mean of 0 emits nothing.
    std::vector<decoders::ScriptedFrame> rows(1);
    for (const auto token : spokenTokens)
        rows.push_back({{{token}}, 1});
    return rows;
}

// Frame f carries code codes[f] (else 0). A frame the end cuts short is
// raised so that its mean over the whole frame is still its code.
std::vector<float> codedClip(int64_t samples, const std::map<int64_t, int>& codes)
{
    std::vector<float> clip(static_cast<size_t>(samples));
    for (const auto& [f, code] : codes) {
        const int64_t begin = f * frame;
        const int64_t end = std::min(samples, begin + frame);
        // With 16000 samples, frame 12 starts at 15360 and keeps only 640 of its 1280 samples.
        // Code 2 is then written as 2 / 32 * 1280 / 640 = 0.125, and after zero padding the mean
        // is 0.0625, which is 2 / 32 again. A frame must begin before the end of the clip, or the
        // divisor is not positive.
        const float value = static_cast<float>(code) / codeGain * static_cast<float>(frame) / static_cast<float>(end - begin);
        std::fill(clip.begin() + begin, clip.begin() + end, value);
    }
    return clip;
}

// Every token of the script, one each `spacing` frames from `first`.
std::map<int64_t, int> spelledCodes(int64_t first, int64_t spacing)
{
    std::map<int64_t, int> codes;
    // spelledCodes(10, 12) puts codes 1 to 8 on frames 10, 22 and so on up to 94, which fits the
    // 125 frames of a 160000-sample clip. spelledCodes(1, 1) uses frames 1 to 8 and fits 16000
    // samples.
    for (int i = 0; i < static_cast<int>(spokenTokens.size()); ++i)
        codes[first + i * spacing] = i + 1;
    return codes;
}

std::atomic<int> predictionCount{0};
std::mutex hookMutex;
std::function<void()> predictionHook;

void observePrediction(std::chrono::steady_clock::time_point, std::chrono::steady_clock::time_point)
{
    // Counts before the hook runs, so a hook called for the first prediction already reads 1.
    ++predictionCount;
    std::function<void()> hook;
    {
        // Copies the hook under the lock and calls it after the lock is released, so a slow hook,
        // or one that leads to another prediction, does not hold the mutex.
        std::lock_guard lock(hookMutex);
        hook = predictionHook;
    }
    if (hook)
        hook();
}

// Counts the cached arrays with the shape of one full window, 240000 samples or 15 s. An equal
// count before and after a failed pass shows that the pass gave its input array back.
size_t cachedWindows()
{
    return MLArrayCache::shared().cachedCount({1, 240000}, MultiArrayDataType::float32);
}

// Local tiny model sets of each version; every prediction is counted and
// every log line kept.
class ParakeetTranscriber : public ::testing::Test {
protected:
    void SetUp() override
    {
        predictionCount = 0;
        platform::setPredictionObserver(&observePrediction);
    }
    void TearDown() override
    {
        // The observer goes first, then the hook. A hook captures local variables of its test by
        // reference, so it must not stay behind for the next one.
        platform::setPredictionObserver(nullptr);
        std::lock_guard lock(hookMutex);
        predictionHook = nullptr;
    }

    // Writes a complete set for the version and loads it from disk. The hidden size, blank id and
    // layer count follow the version, so the scripted joint and the prediction network fit what
    // the manager expects of it.
    AsrModels loadSet(AsrModelVersion version)
    {
        const fs::path parts = root.path() / "parts" / std::string(rawValue(version));
        frontEnds::Repository repository{vocabularyJson};
        repository.decoder = decoders::writePredictionNetwork(parts, decoderLayers(version));
        repository.joint = decoders::writeJoint(parts, codedScript(), decoders::Joint::standard, encoderHiddenSize(version), blankId(version));
        const fs::path folder = root.path() / folderName(version);
        frontEnds::writeRepository(version, folder, repository);
        // Replaces the standard preprocessor by one that turns levels into codes. This has to
        // happen before the load below, and remove_all works whether the model is a file or a
        // folder.
        fs::remove_all(folder / std::string(ModelNames::ASR::preprocessorFile));
        frontEnds::writeCodedPreprocessor(folder, codeGain);
        return AsrModels::load(folder, std::nullopt, version);
    }

    std::string transcribed(AsrManager& manager, std::span<const float> clip, std::optional<Language> language = std::nullopt)
    {
        // A new state for each call, so no decoder context passes from one transcription to the
        // next.
        TdtDecoderState state(manager.decoderLayerCount());
        return manager.transcribe(clip, state, language).text;
    }

    size_t logged(const std::string& prefix) const
    {
        std::lock_guard lock(logMutex);
        // Lines are stored as category, colon and message, so a prefix has to begin with the
        // category, as in "ASR: ".
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); }));
    }

    platform::TemporaryFolder root;
    // Mutable because logged() is const but still has to lock it.
    mutable std::mutex logMutex;
    std::vector<std::string> lines;
    // Declared last on purpose: members are destroyed in reverse order, so the sink is gone before
    // the lines and the mutex that its callback uses.
    platform::ScopedLogSink sink{[this](const platform::LogRecord& record) {
        std::lock_guard lock(logMutex);
        lines.push_back(record.category + ": " + record.message);
    }};
};

TEST_F(ParakeetTranscriber, ClipsFromThreeTenthsOfASecondToOneWindowArePaddedToWholeFramesWhereTheWindowAllows)
{
    const auto manager = AsrManager::make(ASRConfig::defaultConfig(), loadSet(AsrModelVersion::v3));
    // A clip is rounded up to whole frames unless that would pass 240000 samples. 239000 samples
    // need 187 frames, or 239360, which fits. 239500 need 188 frames, or 240640, which does not,
    // so the partly filled frame 187 is not decoded and only the token on frame 3 remains. The
    // lower limit is 4800 samples, 0.3 s.
    const struct {
        int64_t samples;
        std::map<int64_t, int> codes;
        std::optional<ASRErrorKind> error;
        std::string text;
        int64_t lastFrame;
    } cases[] = {
        {4799, {{1, 1}}, ASRErrorKind::invalidAudioData, "", 0},
        {4800, {{1, 1}}, std::nullopt, "the", 1},
        // Real length 16640: the cut-short frame 12 is decoded.
        {16000, {{3, 1}, {12, 2}}, std::nullopt, "the quick", 12},
        // Real length 239360: frame 186 is decoded.
        {239000, {{3, 1}, {186, 2}}, std::nullopt, "the quick", 186},
        // 240640 would pass the window: the real length stays 239500.
        {239500, {{3, 1}, {187, 2}}, std::nullopt, "the", 3},
        {240000, {{3, 1}, {186, 2}}, std::nullopt, "the quick", 186},
        // One sample more takes the chunk processor.
        {240001, {{3, 1}, {186, 2}}, std::nullopt, "the quick", 186},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples);
        const auto clip = codedClip(c.samples, c.codes);
        TdtDecoderState state(2);
        if (c.error) {
            const auto error = platform::testsupport::thrownError<ASRError>([&] { manager->transcribe(clip, state); });
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), *c.error);
            continue;
        }
        const auto result = manager->transcribe(clip, state);
        EXPECT_EQ(result.text, c.text);
        // The duration is that of the samples given, not of the padded clip: 16000 samples are 1.0
        // s, although 16640 are decoded.
        EXPECT_DOUBLE_EQ(result.duration, static_cast<double>(c.samples) / 16000.0);
        ASSERT_TRUE(result.tokenTimings);
        ASSERT_FALSE(result.tokenTimings->empty());
        // Checks where the last token was found as well as its text. Frame 12, for instance,
        // starts at 0.96 s.
        EXPECT_NEAR(result.tokenTimings->back().startTime, static_cast<double>(c.lastFrame) * 0.08, 1e-9);
    }
}

TEST_F(ParakeetTranscriber, TheMandarinCtcSetIsRefusedAfterTheFrontEndRanAndTheInputArrayIsBack)
{
    const auto v3 = loadSet(AsrModelVersion::v3);
    // Uses the working v3 models under another version label, so the refusal can only come from
    // the version.
    const AsrModels mandarin(v3.encoder(), v3.preprocessor(), v3.decoder(), v3.joint(), std::nullopt, v3.configuration(),
        v3.vocabulary(), AsrModelVersion::ctcZhCn);
    const auto manager = AsrManager::make(ASRConfig::defaultConfig(), mandarin);
    const auto before = cachedWindows();
    // Reset after the set is loaded and the manager made, so the count covers the pass alone.
    predictionCount = 0;
    const auto clip = codedClip(16000, spelledCodes(1, 1));
    EXPECT_EQ(decoders::processingFailure([&] { transcribed(*manager, clip); }),
        "CTC-only model .ctcZhCn does not support TDT decoding. Use CtcZhCnManager instead.");
    // The preprocessor and the encoder ran; the refusal comes before the decoder.
    EXPECT_EQ(predictionCount, 2);
    EXPECT_EQ(cachedWindows(), before);
}

TEST_F(ParakeetTranscriber, ACancelledTaskStopsBeforeTheFirstPredictionAndTheInputArrayIsBack)
{
    const auto manager = AsrManager::make(ASRConfig::defaultConfig(), loadSet(AsrModelVersion::v3));
    const auto before = cachedWindows();
    predictionCount = 0;
    platform::CancellationToken token;
    token.cancel();
    // transcribe takes no token, so the pass learns of the cancellation through this scope. The
    // token is cancelled beforehand, which makes the result independent of timing.
    const platform::ScopedCancellationToken scope(token);
    const auto clip = codedClip(16000, spelledCodes(1, 1));
    EXPECT_THROW(transcribed(*manager, clip), platform::CancellationError);
    EXPECT_EQ(predictionCount, 0);
    EXPECT_EQ(cachedWindows(), before);
}

TEST_F(ParakeetTranscriber, AfterCleanupCallsAreRefusedBeforeAnyModelRunsUntilInitializeLoadsASetAgain)
{
    const auto models = loadSet(AsrModelVersion::v3);
    // A manager made without models is not available, yet it already reports a layer count, so
    // callers can size a decoder state before a set is loaded.
    const auto manager = AsrManager::make();
    EXPECT_FALSE(manager->isAvailable());
    EXPECT_EQ(manager->decoderLayerCount(), 2);
    manager->initialize(models);
    const auto clip = codedClip(160000, spelledCodes(10, 12));
    EXPECT_EQ(transcribed(*manager, clip), spokenText);

    manager->cleanup();
    EXPECT_FALSE(manager->isAvailable());
    // Cleanup empties the shared array cache as well as dropping the manager's models.
    EXPECT_EQ(MLArrayCache::shared().keyCount(), 0u);
    predictionCount = 0;
    // Both ways into the models are tried, the full transcription and the single inference. Each
    // has to fail with notInitialized before any prediction runs.
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { transcribed(*manager, clip); },
             [&] {
                 TdtDecoderState state(2);
                 manager->runInference(clip, std::nullopt, std::nullopt, state, 0, true, 0);
             }}) {
        const auto error = platform::testsupport::thrownError<ASRError>(call);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), ASRErrorKind::notInitialized);
    }
    EXPECT_EQ(predictionCount, 0);
    // The vocabulary stays until a set replaces it.
    EXPECT_EQ(manager->tokensToText(spokenTokens), spokenText);

    // The test still holds the models, so the same set can be given back without reading it from
    // disk.
    manager->initialize(models);
    EXPECT_TRUE(manager->isAvailable());
    EXPECT_EQ(transcribed(*manager, clip), spokenText);
}

TEST_F(ParakeetTranscriber, VersionsWithoutScriptFilteringNoteALanguageHintOncePerPass)
{
    const std::string v2Notice = "ASR: Ignoring `language` hint: script filtering requires the v3 joint decoder; loaded model is v2.";
    const std::string jaNotice = "ASR: Ignoring `language` hint for tdtJa: TokenLanguageFilter currently supports Latin/Cyrillic only; "
                                 "Japanese output is always kept.";
    const struct {
        AsrModelVersion version;
        std::optional<Language> language;
        size_t v2Notices;
        size_t jaNotices;
    } cases[] = {
        {AsrModelVersion::v2, Language::english, 1, 0},
        {AsrModelVersion::v2, std::nullopt, 0, 0},
        {AsrModelVersion::tdtJa, Language::english, 0, 1},
        {AsrModelVersion::v3, Language::english, 0, 0},
    };
    const auto clip = codedClip(160000, spelledCodes(10, 12));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.version)) + (c.language ? " with a hint" : ""));
        const auto manager = AsrManager::make(ASRConfig::defaultConfig(), loadSet(c.version));
        {
            // The lines belong to the fixture and would add up over the cases, so those of earlier
            // passes and of loading are dropped before the pass that is counted.
            std::lock_guard lock(logMutex);
            lines.clear();
        }
        // An ignored hint must not change the text. For v3 the hint is accepted without a notice,
        // and the English words all come through.
        EXPECT_EQ(transcribed(*manager, clip, c.language), spokenText);
        EXPECT_EQ(logged(v2Notice), c.v2Notices);
        EXPECT_EQ(logged(jaNotice), c.jaNotices);
    }
}

TEST_F(ParakeetTranscriber, TokenIdsBecomeTheirPiecesWithWordStartsAsBlanksAndTheEndsTrimmed)
{
    const auto manager = AsrManager::make(ASRConfig::defaultConfig(), loadSet(AsrModelVersion::v3));
    // Pieces: 5 "▁the", 6 "▁quick", 8 "▁fo", 9 "x"; 3 is no id of the vocabulary.
    const struct {
        std::vector<int64_t> ids;
        std::string text;
    } cases[] = {
        {{}, ""},
        {{5, 6}, "the quick"},
        {{5, 3, 6}, "the quick"},
        {{8, 9}, "fox"},
        {{9, 5}, "x the"},
        {{3}, ""},
    };
    // Ids 8 and 9 give "fox" because the second piece has no word-start mark. Ids 9 and 5 give "x
    // the": the blank inside the text stays, and only one at either end would be trimmed. An
    // unknown id is skipped without leaving a gap.
    for (const auto& c : cases)
        EXPECT_EQ(manager->tokensToText(c.ids), c.text) << ::testing::PrintToString(c.ids);
}

TEST_F(ParakeetTranscriber, EmptyPiecesAddNothingAndOnlyBlanksAreTrimmed)
{
    const fs::path folder = root.path() / folderName(AsrModelVersion::v3);
    // Called for the files it writes; the returned models are dropped. The vocabulary is then
    // overwritten in the same folder and the set is loaded again from there.
    loadSet(AsrModelVersion::v3);
    platform::writeFileAtomically(folder / "parakeet_vocab.json", std::string(R"({"1": "▁Hello", "2": "", "3": "▁world", "4": "\n", "5": "\t▁"})"));
    const auto manager = AsrManager::make(ASRConfig::defaultConfig(), AsrModels::load(folder, std::nullopt, AsrModelVersion::v3));
    EXPECT_EQ(manager->tokensToText(std::vector<int64_t>{1, 2, 3}), "Hello world");
    // The leading piece becomes a tab and a space, and both are trimmed. The newline at the end is
    // no blank in this sense and stays.
    EXPECT_EQ(manager->tokensToText(std::vector<int64_t>{5, 1, 3, 4}), "Hello world\n");
    // Here the newline comes first and stops the trimming, so the space before "Hello" survives,
    // while the tab and space at the end are removed.
    EXPECT_EQ(manager->tokensToText(std::vector<int64_t>{4, 1, 5}), "\n Hello");
}

TEST_F(ParakeetTranscriber, AClipReadFromAWavOrAStereoFlacFileOrGivenAsA44kHzBufferGivesTheTextOfItsSamples)
{
    const auto manager = AsrManager::make(ASRConfig::defaultConfig(), loadSet(AsrModelVersion::v3));
    const auto clip = codedClip(160000, spelledCodes(10, 12));
    TdtDecoderState fresh(2);
    const auto expected = manager->transcribe(clip, fresh);
    ASSERT_EQ(expected.text, spokenText);
    // Compares ids, times and confidences as well as the text, so a clip shifted by a frame would
    // fail even if its words were right.
    const auto sameAsSamples = [&](const ASRResult& result) {
        EXPECT_EQ(result.text, expected.text);
        EXPECT_EQ(result.tokenTimings, expected.tokenTimings);
    };

    const fs::path wav = root.path() / "clip.wav";
    platform::writeAudioFile(wav, platform::AudioBuffer::mono(16000, clip), {"pcm_s16le", 0, "wav"});
    // The resampled signal is used for both channels, so mixing them down and returning to 16 kHz
    // should give the levels of the original clip.
    const auto at44 = AudioConverter().resample(clip, 16000, 44100);
    const fs::path flac = root.path() / "clip.flac";
    platform::writeAudioFile(flac, platform::AudioBuffer::fromChannels(44100, {at44, at44}), {"flac", 0, "flac"});
    for (const auto& file : {wav, flac}) {
        SCOPED_TRACE(file.filename().string());
        TdtDecoderState state(2);
        sameAsSamples(manager->transcribe(file, state));
    }
    TdtDecoderState state(2);
    sameAsSamples(manager->transcribe(platform::AudioBuffer::fromChannels(44100, {at44, at44}), state));
}

TEST_F(ParakeetTranscriber, CleanupDuringAPassNeitherCrashesNorFreesTheModelsThePassUses)
{
    const auto models = loadSet(AsrModelVersion::v3);
    const auto manager = AsrManager::make(ASRConfig::defaultConfig(), models);
    const auto clip = codedClip(160000, spelledCodes(10, 12));

    // Unloaded right after the preprocessor ran, the pass still decodes the whole clip.
    {
        std::lock_guard lock(hookMutex);
        // Runs inside the observer, in the middle of the pass. Since the counter is set to 0 just
        // before the pass, a count of 1 means the first prediction, the preprocessor's. The pass
        // must go on with the models it took at its start.
        predictionHook = [&] {
            if (predictionCount == 1)
                manager->cleanup();
        };
    }
    predictionCount = 0;
    EXPECT_EQ(transcribed(*manager, clip), spokenText);
    EXPECT_FALSE(manager->isAvailable());
    {
        std::lock_guard lock(hookMutex);
        // Leaves the thread below as the only source of cleanups in the second part.
        predictionHook = nullptr;
    }

    manager->initialize(models);
    std::atomic<bool> done{false};
    std::thread unloader([&] {
        // Each round ends with initialize, so the manager holds a set whenever the loop stops.
        while (!done) {
            manager->cleanup();
            manager->initialize(models);
        }
    });
    int completed = 0;
    for (int i = 0; i < 8; ++i) {
        // Two outcomes are allowed for a pass that races with the thread: the complete text, or a
        // refusal because it began while no set was loaded. A shortened text or another error
        // fails the test.
        try {
            EXPECT_EQ(transcribed(*manager, clip), spokenText);
            ++completed;
        } catch (const ASRError& error) {
            EXPECT_EQ(error.kind(), ASRErrorKind::notInitialized);
        }
    }
    // Must be set before the join, or the thread would never leave its loop.
    done = true;
    unloader.join();
    manager->initialize(models);
    EXPECT_EQ(transcribed(*manager, clip), spokenText);
    // Recorded and not checked, because how many of the eight passes complete depends on
    // scheduling.
    RecordProperty("completedDuringRace", completed);
}

TEST_F(ParakeetTranscriber, CreationPrewarmsTheSharedCacheAndOpensTheFirstProgressSession)
{
    // The cache is shared by the whole process, so arrays left by earlier tests have to go before
    // the prewarming can be seen.
    MLArrayCache::shared().clear();
    const auto manager = AsrManager::make();
    EXPECT_GT(cachedWindows(), 0u);
    EXPECT_GT(MLArrayCache::shared().cachedCount({1}, MultiArrayDataType::int32), 0u);
    EXPECT_GT(MLArrayCache::shared().cachedCount({2, 1, 640}, MultiArrayDataType::float32), 0u);
    const auto stream = manager->transcriptionProgressStream();
    // Asking twice in the same session returns the same stream, and its first value is 0.0.
    EXPECT_EQ(manager->transcriptionProgressStream(), stream);
    EXPECT_EQ(stream->receive(), 0.0);
}

// An encoder whose outputs are the given lines of TorchScript.
fs::path writeEncoderWith(const fs::path& folder, const std::string& outputs, std::vector<FeatureDescription> declared)
{
    platform::testsupport::TinyModel model;
    // The outputs are inserted between the braces of the returned dictionary, so they are key and
    // value pairs in TorchScript and may use t, the frame count of the input, and hidden, a block
    // of zeros of that length.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    t = inputs["mel"].size(2)
    hidden = torch.zeros([1, 1024, t])
    return {)" + outputs + "}\n";
    model.description.inputs = {FeatureDescription::multiArray("mel",
        MultiArrayConstraint::ranged(MultiArrayDataType::float32, {{1, 1}, {1, 1}, {0, std::nullopt}}))};
    model.description.outputs = std::move(declared);
    return model.write(folder);
}

TEST_F(ParakeetTranscriber, AnEncoderOutputThatCannotBeReadFailsThePassAndTheInputArrayIsBack)
{
    const auto v3 = loadSet(AsrModelVersion::v3);
    const auto hidden = FeatureDescription::multiArray("encoder",
        MultiArrayConstraint::ranged(MultiArrayDataType::float32, {{1, 1}, {1024, 1024}, {0, std::nullopt}}));
    const auto length = [](std::vector<platform::SizeRange> shape) {
        return FeatureDescription::multiArray("encoder_length", MultiArrayConstraint::ranged(MultiArrayDataType::int32, std::move(shape)));
    };
    // Each row declares just the outputs its script returns, so the failure comes when the manager
    // reads them. The empty length is even declared with a size of 0, and the negative one has the
    // right shape but a value of -3.
    const struct {
        const char* name;
        std::string outputs;
        std::vector<FeatureDescription> declared;
        std::string message;
    } cases[] = {
        {"no frames", R"("encoder_length": torch.tensor([t], dtype=3))", {length({{1, 1}})}, "Invalid encoder output"},
        {"no length", R"("encoder": hidden)", {hidden}, "Invalid encoder output length"},
        {"an empty length", R"("encoder": hidden, "encoder_length": torch.zeros([0], dtype=3))", {hidden, length({{0, 0}})},
            "Invalid encoder output length"},
        {"a negative length", R"("encoder": hidden, "encoder_length": torch.tensor([-3], dtype=3))", {hidden, length({{1, 1}})},
            "Invalid encoder output length"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name serves as the folder name, so the four encoders do not overwrite each
        // other.
        const auto encoder = platform::CompiledModel::load(writeEncoderWith(root.path() / c.name, c.outputs, c.declared));
        const auto manager = AsrManager::make(ASRConfig::defaultConfig(),
            AsrModels(encoder, v3.preprocessor(), v3.decoder(), v3.joint(), std::nullopt, v3.configuration(), v3.vocabulary(),
                AsrModelVersion::v3));
        // Taken after the manager is made, because creating one prewarms the cache and would
        // change the count.
        const auto before = cachedWindows();
        const auto clip = codedClip(16000, spelledCodes(1, 1));
        EXPECT_EQ(decoders::processingFailure([&] { transcribed(*manager, clip); }), c.message);
        EXPECT_EQ(cachedWindows(), before);
    }
}

} // namespace
} // namespace zerrant
