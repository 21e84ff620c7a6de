/*
 * Checks small shared helpers one by one: frame arithmetic, the text and JSON forms of performance
 * figures, model folder paths, progress sessions and host details. The tests share no fixture, yet
 * two depend on state of the whole process. The models folder follows an environment variable,
 * redirected for one test, and the host line is logged once per program, so its test accepts one
 * message or none.
 */
#include "ZerrantAudio/ML/MLModelConfigurationUtils.h"
#include "ZerrantAudio/Shared/ASRConstants.h"
#include "ZerrantAudio/Shared/ASRPerformanceMetrics.h"
#include "ZerrantAudio/Shared/ProgressEmitter.h"
#include "ZerrantAudio/Shared/SystemInfo.h"

#include "Platform/Log/Logging.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

using namespace zerrant;

TEST(ASRConstants, EncoderFramesAndMinimumSamples)
{
    // Frames round up: 1281 samples need 2 frames of 1280, and 240000 / 1280 = 187.5 gives 188.
    const std::pair<int64_t, int64_t> frames[] = {{0, 0}, {1, 1}, {1280, 1}, {1281, 2}, {240000, 188}};
    for (auto [samples, expected] : frames)
        EXPECT_EQ(ASRConstants::calculateEncoderFrames(samples), expected) << samples;
    EXPECT_EQ(ASRConstants::minimumSamples(16000), 4800);
    EXPECT_EQ(ASRConstants::melFramesPerEncoderFrame * ASRConstants::melHopSize, ASRConstants::samplesPerEncoderFrame);
}

TEST(ASRPerformanceMetrics, SummaryAndJson)
{
    // 512.25 is exact in binary and lies halfway between two one-decimal texts, so the expected
    // 512.2 relies on ties going to the even digit.
    ASRPerformanceMetrics metrics{0.1234, 1.5, 2.0, 3.6234, 12.34f, 512.25f, std::nullopt};
    EXPECT_EQ(metrics.summary(),
        "Performance Metrics:\n- Preprocessor: 0.123s\n- Encoder: 1.500s\n- Decoder: 2.000s\n- Total: 3.623s\n"
        "- RTFx: 12.3x real-time\n- Peak Memory: 512.2 MB\n- GPU Utilization: N/A");
    const platform::Json without = metrics;
    // An empty optional leaves its key out instead of writing null, so six of the seven fields
    // remain, and reading them back must restore the empty value.
    EXPECT_EQ(without.size(), 6u);
    EXPECT_FALSE(without.contains("gpuUtilization"));
    EXPECT_EQ(without.get<ASRPerformanceMetrics>(), metrics);

    metrics.gpuUtilization = 12.34f;
    EXPECT_TRUE(metrics.summary().ends_with("- GPU Utilization: 12.3%"));
    const platform::Json with = metrics;
    EXPECT_EQ(with.get<ASRPerformanceMetrics>(), metrics);

    // gpuUtilization may be absent, but rtfx may not: reading must throw rather than fill in a
    // default.
    platform::Json missing = with;
    missing.erase("rtfx");
    EXPECT_ANY_THROW(missing.get<ASRPerformanceMetrics>());
    platform::Json wrongType = with;
    wrongType["encoderTime"] = "fast";
    EXPECT_ANY_THROW(wrongType.get<ASRPerformanceMetrics>());
}

TEST(MLModelConfigurationUtils, ConfigurationAndModelsDirectory)
{
    const auto configuration = MLModelConfigurationUtils::defaultConfiguration(platform::ComputeUnits::cpuOnly);
    EXPECT_EQ(configuration.computeUnits, platform::ComputeUnits::cpuOnly);
    EXPECT_TRUE(configuration.allowLowPrecisionAccumulationOnGPU);

    platform::testsupport::TemporaryFolder home;
    platform::testsupport::ScopedEnvironment data("XDG_DATA_HOME", home.path().string());
    EXPECT_EQ(MLModelConfigurationUtils::defaultModelsDirectory(), home.path() / "ZerrantAudio" / "Models");
    EXPECT_EQ(MLModelConfigurationUtils::defaultModelsDirectory(Repo::qwen3AsrInt8),
        home.path() / "ZerrantAudio" / "Models" / "qwen3-asr-0.6b" / "int8");
    // Asking for a path must not create it; the folder is still absent after both calls.
    EXPECT_FALSE(std::filesystem::exists(home.path() / "ZerrantAudio"));
}

TEST(ProgressEmitter, SessionsDeliverZeroTheClampedReportsAndOne)
{
    ProgressEmitter emitter;
    emitter.finishSession(); // nothing open: nothing happens
    EXPECT_FALSE(emitter.isActive());

    auto stream = emitter.ensureSession();
    EXPECT_EQ(emitter.ensureSession(), stream); // the same stream, 0.0 once
    emitter.report(0.25);
    // Reports are clamped to 0...1 but not kept in rising order: 1.7 arrives as 1.0, then -0.2 as
    // 0.0. The last 1.0 comes from finishSession.
    emitter.report(1.7);
    emitter.report(-0.2);
    emitter.finishSession();
    emitter.report(0.9); // after the end: dropped
    std::vector<double> seen;
    while (auto value = stream->receive())
        seen.push_back(*value);
    EXPECT_EQ(seen, (std::vector<double>{0.0, 0.25, 1.0, 0.0, 1.0}));

    auto next = emitter.ensureSession();
    EXPECT_NE(next, stream);
    emitter.failSession(std::make_exception_ptr(std::runtime_error("decoder failed")));
    EXPECT_FALSE(emitter.isActive());
    // A failed session still hands over the values queued before the failure; the error is thrown
    // by the receive after them, and no closing 1.0 is sent.
    EXPECT_EQ(next->receive(), 0.0);
    EXPECT_THROW(next->receive(), std::runtime_error);
}

TEST(SystemInfo, SummaryLineAndMemory)
{
    const std::string line = SystemInfo::summary();
    EXPECT_TRUE(std::regex_match(line,
        std::regex(R"(.+, arch=(x86_64|arm64|unknown), chip=.+, cores=\d+/\d+, mem=[\d.]+ [KMGTPE]B, rosetta=false)")))
        << line;
    // Units step by 1024 and trailing zeros are dropped: 1536 * 1024 bytes is 1.5 MB, while 16 GB
    // has no decimals.
    const std::pair<uint64_t, std::string_view> memory[] = {{512, "512 bytes"}, {3 * 1024, "3 KB"},
        {1536 * 1024, "1.5 MB"}, {16ull << 30, "16 GB"}, {static_cast<uint64_t>(15.57 * (1ull << 30)), "15.57 GB"}};
    for (const auto& [bytes, text] : memory)
        EXPECT_EQ(SystemInfo::memoryText(bytes), text);

    // The current size is read before the peak; in the other order, memory growing between the
    // calls could exceed a peak already taken.
    const auto resident = SystemInfo::residentMemoryBytes();
    const auto peak = SystemInfo::peakResidentMemoryBytes();
    ASSERT_TRUE(resident && peak);
    EXPECT_GT(*resident, 0u);
    EXPECT_GE(*peak, *resident);
}

TEST(SystemInfo, HostLineIsLoggedOnce)
{
    std::vector<std::string> messages;
    platform::ScopedLogSink scope([&](const platform::LogRecord& r) { messages.push_back(r.message); },
        platform::LogLevel::debug);
    const AppLogger logger("DownloadUtils");
    SystemInfo::logHostEnvironmentOnce(logger);
    SystemInfo::logHostEnvironmentOnce(AppLogger("Other"));
    ASSERT_LE(messages.size(), 1u); // another test of this program may have logged it already
    if (!messages.empty()) {
        EXPECT_EQ(messages[0], "Host environment: " + SystemInfo::summary());
    }
}
