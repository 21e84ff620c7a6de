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
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Log/Logging.h"
#include "Platform/ML/PredictionObserver.h"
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
using platform::MultiArrayDataType;

// A frame's mean times this picks its script row, so codes fit in the range
// of an audio file's samples.
constexpr float codeGain = 32;
constexpr int64_t frame = 1280;
const std::vector<int64_t> spokenTokens{5, 6, 7, 8, 9, 10, 11, 12};
const std::string vocabularyJson
    = R"({"0": "<unk>", "5": "▁the", "6": "▁quick", "7": "▁brown", "8": "▁fo", "9": "x", "10": "▁jumps", "11": "▁over", "12": "▁it"})";
const std::string spokenText = "the quick brown fox jumps over it";

// Row 0 is blank; row i emits spokenTokens[i − 1].
std::vector<decoders::ScriptedFrame> codedScript()
{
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
        const float value = static_cast<float>(code) / codeGain * static_cast<float>(frame) / static_cast<float>(end - begin);
        std::fill(clip.begin() + begin, clip.begin() + end, value);
    }
    return clip;
}

// Every token of the script, one each `spacing` frames from `first`.
std::map<int64_t, int> spelledCodes(int64_t first, int64_t spacing)
{
    std::map<int64_t, int> codes;
    for (int i = 0; i < static_cast<int>(spokenTokens.size()); ++i)
        codes[first + i * spacing] = i + 1;
    return codes;
}

std::atomic<int> predictionCount{0};
std::mutex hookMutex;
std::function<void()> predictionHook;

void observePrediction(std::chrono::steady_clock::time_point, std::chrono::steady_clock::time_point)
{
    ++predictionCount;
    std::function<void()> hook;
    {
        std::lock_guard lock(hookMutex);
        hook = predictionHook;
    }
    if (hook)
        hook();
}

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
        platform::setPredictionObserver(nullptr);
        std::lock_guard lock(hookMutex);
        predictionHook = nullptr;
    }

    AsrModels loadSet(AsrModelVersion version)
    {
        const fs::path parts = root.path() / "parts" / std::string(rawValue(version));
        frontEnds::Repository repository{vocabularyJson};
        repository.decoder = decoders::writePredictionNetwork(parts, decoderLayers(version));
        repository.joint = decoders::writeJoint(parts, codedScript(), decoders::Joint::standard, encoderHiddenSize(version), blankId(version));
        const fs::path folder = root.path() / folderName(version);
        frontEnds::writeRepository(version, folder, repository);
        fs::remove_all(folder / std::string(ModelNames::ASR::preprocessorFile));
        frontEnds::writeCodedPreprocessor(folder, codeGain);
        return AsrModels::load(folder, std::nullopt, version);
    }

    std::string transcribed(AsrManager& manager, std::span<const float> clip, std::optional<Language> language = std::nullopt)
    {
        TdtDecoderState state(manager.decoderLayerCount());
        return manager.transcribe(clip, state, language).text;
    }

    size_t logged(const std::string& prefix) const
    {
        std::lock_guard lock(logMutex);
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); }));
    }

    platform::TemporaryFolder root;
    mutable std::mutex logMutex;
    std::vector<std::string> lines;
    platform::ScopedLogSink sink{[this](const platform::LogRecord& record) {
        std::lock_guard lock(logMutex);
        lines.push_back(record.category + ": " + record.message);
    }};
};

TEST_F(ParakeetTranscriber, ClipsFromThreeTenthsOfASecondToOneWindowArePaddedToWholeFramesWhereTheWindowAllows)
{
    const auto manager = AsrManager::make(ASRConfig::defaultConfig(), loadSet(AsrModelVersion::v3));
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
        {240001, {{3, 1}}, ASRErrorKind::processingFailed, "", 0},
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
        EXPECT_DOUBLE_EQ(result.duration, static_cast<double>(c.samples) / 16000.0);
        ASSERT_TRUE(result.tokenTimings);
        ASSERT_FALSE(result.tokenTimings->empty());
        EXPECT_NEAR(result.tokenTimings->back().startTime, static_cast<double>(c.lastFrame) * 0.08, 1e-9);
    }
}

} // namespace
} // namespace zerrant
