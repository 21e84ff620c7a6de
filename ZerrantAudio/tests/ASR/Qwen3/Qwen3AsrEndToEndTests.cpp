// The tiny Qwen3-ASR set from the loopback hub to a transcript: downloaded
// into the default cache once, transcribed with and without a language, and
// loaded again with the hub refusing every request.
#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrManager.h"
#include "ZerrantAudio/Testing/Qwen3TinyModels.h"

#include "Qwen3HubTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace zerrant {
namespace {

using Qwen3AsrEndToEnd = testsupport::Qwen3HubTest;

TEST_F(Qwen3AsrEndToEnd, DownloadsTranscribesAndLoadsAgainOffline)
{
    testsupport::Qwen3TinyModels::serveRepository(hub, Qwen3AsrVariant::f32);

    // Two seconds of a falling chirp: 200 mel frames, 26 audio tokens.
    std::vector<float> audio(32000);
    for (size_t i = 0; i < audio.size(); ++i) {
        const double t = double(i) / 16000.0;
        audio[i] = 0.4f * float(std::sin(2.0 * std::numbers::pi * (900.0 - 150.0 * t) * t));
    }
    const std::string expected = "26 hello world \u65E5";

    Qwen3AsrManager manager;
    const auto folder = Qwen3AsrModels::download(Qwen3AsrVariant::f32);
    EXPECT_EQ(folder, home.path() / "ZerrantAudio" / "Models" / "qwen3-asr-0.6b" / "f32");
    manager.loadModels(folder, platform::ComputeUnits::cpuOnly);
    EXPECT_EQ(logs.messages("Qwen3AsrManager", "Qwen3-ASR models (2-model pipeline) loaded successfully").size(), 1U);
    EXPECT_EQ(manager.transcribe(audio, std::nullopt, 512), expected);
    EXPECT_EQ(manager.transcribe(audio, "English", 512), expected);
    EXPECT_EQ(manager.transcribe(audio, Qwen3AsrConfig::Language::japanese, 512), expected);

    const auto requests = hub.requestCount();
    EXPECT_GT(requests, 0U);
    hub.setListingStatus(403);
    hub.setFileStatus(403);
    Qwen3AsrManager again;
    again.loadModels(Qwen3AsrModels::download(Qwen3AsrVariant::f32), platform::ComputeUnits::cpuOnly);
    EXPECT_EQ(again.transcribe(audio, std::nullopt, 512), expected);
    EXPECT_EQ(hub.requestCount(), requests);
}

} // namespace
} // namespace zerrant
