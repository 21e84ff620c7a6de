/*
 * Checks which log subsystem the speech components write under when the default changes while they
 * exist. Diarizer components take the default at construction and keep it, so the main test builds
 * one set under each of two names and compares them. The Cohere pipeline has a single logger for
 * the whole process, made on first use, so its test runs in a child process where nothing has used
 * it yet. The default subsystem is global state shared with other tests, and the scope object puts
 * it back.
 */
#include "ZerrantAudio/ASR/Cohere/CoherePipeline.h"
#include "ZerrantAudio/Diarizer/Chunked/EmbeddingExtractor.h"
#include "ZerrantAudio/Diarizer/Chunked/SegmentationProcessor.h"
#include "ZerrantAudio/Diarizer/Offline/PLDATransform.h"
#include "ZerrantAudio/Diarizer/Streaming/SortformerDiarizer.h"
#include "ZerrantAudio/Diarizer/Streaming/SortformerStateUpdater.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/Testing/CohereTinyModels.h"

#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Log/Logging.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace zerrant {
namespace {

namespace cohereTiny = testsupport::CohereTinyModels;

// Restores the library's default subsystem however the test ends.
struct CohereSubsystemScope {
    // Read when the scope is created, so the scope must come before the first
    // setDefaultSubsystem() of a test.
    std::string previous = AppLogger::defaultSubsystem();
    ~CohereSubsystemScope() { AppLogger::setDefaultSubsystem(previous); }
};

// The subsystem of the first record of `category` that `action` logs.
template <typename Action>
std::string cohereLoggedSubsystem(const std::string& category, Action action)
{
    // Doubles as the result when no record of the category arrives, so a silent component fails
    // the comparison with a readable value.
    std::string subsystem = "nothing logged";
    // The sink lives as long as this call, and it is in place before the action runs. It listens
    // from debug level up so that quiet messages count as well.
    platform::ScopedLogSink sink(
        [&](const platform::LogRecord& record) {
            // The second condition keeps the first match; later records of the same category do
            // not overwrite it.
            if (record.category == category && subsystem == "nothing logged")
                subsystem = record.subsystem;
        },
        platform::LogLevel::debug);
    action();
    return subsystem;
}

TEST(ComponentLoggers, ComponentsTakeTheDefaultSubsystemCurrentWhenTheyAreMade)
{
    CohereSubsystemScope restore;
    platform::TemporaryFolder folder{"cohere-loggers-"};
    // One tiny encoder stands in for the models of all components here, because they are
    // constructed but never asked to predict.
    const auto model = platform::CompiledModel::load(cohereTiny::writeEncoder(folder.path()));

    AppLogger::setDefaultSubsystem("before.subsystem");
    SortformerDiarizer diarizerBefore;
    const PLDATransform pldaBefore(model, {});
    const SegmentationProcessor segmentationBefore;
    const SortformerStateUpdater updaterBefore(SortformerConfig::defaultConfig());
    const EmbeddingExtractor extractorBefore(model);

    // The first set stays alive across this change; only then can the checks tell a kept subsystem
    // from one looked up again for each message.
    AppLogger::setDefaultSubsystem("after.subsystem");
    SortformerDiarizer diarizerAfter;
    const PLDATransform pldaAfter(model, {});
    const SegmentationProcessor segmentationAfter;
    const SortformerStateUpdater updaterAfter(SortformerConfig::defaultConfig());
    // It greets on construction.
    EXPECT_EQ(cohereLoggedSubsystem("EmbeddingExtractor", [&] { const EmbeddingExtractor extractor(model); }), "after.subsystem");

    // The diarizer is observed through a message that reset() logs. The default is already
    // "after.subsystem" here, so "before.subsystem" shows that the older object kept its own
    // logger.
    EXPECT_EQ(cohereLoggedSubsystem("SortformerDiarizerPipeline", [&] { diarizerBefore.reset(); }),
        "before.subsystem");
    EXPECT_EQ(cohereLoggedSubsystem("SortformerDiarizerPipeline", [&] { diarizerAfter.reset(); }), "after.subsystem");
    EXPECT_EQ(pldaBefore.logger.subsystem(), "before.subsystem");
    EXPECT_EQ(pldaAfter.logger.subsystem(), "after.subsystem");
    EXPECT_EQ(pldaAfter.logger.category(), "OfflinePLDA");
    EXPECT_EQ(segmentationBefore.logger.subsystem(), "before.subsystem");
    EXPECT_EQ(segmentationAfter.logger.subsystem(), "after.subsystem");
    EXPECT_EQ(updaterBefore.logger().subsystem(), "before.subsystem");
    EXPECT_EQ(updaterAfter.logger().subsystem(), "after.subsystem");
    EXPECT_EQ(updaterAfter.logger().category(), "SortformerStateUpdater");
    EXPECT_EQ(extractorBefore.logger.subsystem(), "before.subsystem");
}

// The pipeline's one logger is made on its first line, for the whole
// process: the check runs in a fresh process of its own.
TEST(ComponentLoggers, ThePipelineLoggerIsMadeOnFirstUseAndKeptAfterwards)
{
    // In this style the child process starts the test binary afresh instead of continuing from a
    // fork, so a pipeline logger made by an earlier test cannot leak in.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code: 0 when both loads logged under the first name. It
    // also prints the two names it saw, which helps when the check fails.
    EXPECT_EXIT(
        {
            platform::TemporaryFolder folder{"cohere-logger-"};
            cohereTiny::writeEncoder(folder.path());
            cohereTiny::writeDecoder(folder.path(), CohereDecoderVariant::v2, {});
            cohereTiny::writeVocabulary(folder.path(), {{"5", "a"}});
            const auto load = [&] {
                // Loading is enough to make the pipeline log. The first call creates the logger
                // under "first.subsystem"; the second must still use it although the default has
                // changed by then.
                CoherePipeline::loadModels(folder.path(), folder.path(), folder.path(), CohereDecoderVariant::v2,
                    platform::ComputeUnits::cpuOnly);
            };
            AppLogger::setDefaultSubsystem("first.subsystem");
            const std::string first = cohereLoggedSubsystem("CoherePipeline", load);
            AppLogger::setDefaultSubsystem("second.subsystem");
            const std::string second = cohereLoggedSubsystem("CoherePipeline", load);
            std::cerr << first << " " << second;
            std::exit(first == "first.subsystem" && second == "first.subsystem" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace zerrant
