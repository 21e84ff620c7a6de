#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrManager.h"
#include "ZerrantAudio/ASR/Qwen3/Qwen3StreamingManager.h"
#include "ZerrantAudio/Testing/Qwen3TinyModels.h"

#include "Platform/Files/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace zerrant {
namespace {

namespace tinyQwen3 = testsupport::Qwen3TinyModels;
using testing::ElementsAre;
using testing::Pair;

// The tiny decoder's text for a pass over k audio tokens (13 per second,
// (L + 7) / 8 for a last window of L mel frames).
std::string tinyQwen3Text(int audioTokens)
{
    return std::to_string(audioTokens) + " hello world \u65e5";
}

TEST(Qwen3StreamingEndToEnd, HalfSecondBlocksReportAtTwoFourAndSixSecondsThenAFinalResult)
{
    const platform::TemporaryFolder folder("qwen3-streaming-");
    tinyQwen3::writeRepository(folder.path());
    auto recognizer = std::make_shared<Qwen3AsrManager>();
    recognizer->loadModels(folder.path(), platform::ComputeUnits::cpuOnly);
    Qwen3StreamingManager streaming{recognizer};

    // A 220 Hz tone, continuous across the blocks.
    std::vector<std::pair<double, std::string>> reported;
    size_t sampleIndex = 0;
    for (int block = 0; block < 13; ++block) {
        std::vector<float> samples(8000);
        for (auto& sample : samples)
            sample = 0.3f * float(std::sin(2 * std::numbers::pi * 220.0 * double(sampleIndex++) / 16000.0));
        if (const auto result = streaming.addAudio(samples))
            reported.emplace_back(result->audioDuration, result->transcript);
    }

    EXPECT_THAT(reported, ElementsAre(Pair(2.0, tinyQwen3Text(26)), Pair(4.0, tinyQwen3Text(52)), Pair(6.0, tinyQwen3Text(78))));
    // 6.5 s: six full windows and one of 50 frames.
    EXPECT_EQ(streaming.finish(), (Qwen3StreamingResult{tinyQwen3Text(85), 6.5, true}));
    EXPECT_EQ(streaming.currentAudioDuration(), 0.0);
}

} // namespace
} // namespace zerrant
