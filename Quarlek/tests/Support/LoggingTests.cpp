/*
 * Checks that log lines are filtered by the process-wide level and reach the callback, the
 * platform sinks and stderr, and that signpost intervals report their begin and end. The tests
 * collect output in local vectors through scoped captures and sinks. Level and callback are shared
 * by the whole process, so a test that changes them by hand puts them back before it ends.
 */
#include "Quarlek/Support/LogSubsystem.h"
#include "Quarlek/Support/Logging.h"
#include "Quarlek/Support/Signposts.h"
#include "Quarlek/Testing/QuarlekLogLines.h"

#include "Platform/Log/Logging.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quarlek;

TEST(Logging, TheLevelDecidesWhichLinesAreWritten)
{
    using Level = Logging::Level;
    struct Case {
        Level threshold;
        std::vector<std::string> written;
    };
    // A threshold lets through its own level and the more severe ones: info writes info and error
    // but drops debug. With none, even errors are silent.
    const std::vector<Case> cases{
        {Level::debug, {"debug", "info", "error"}},
        {Level::info, {"info", "error"}},
        {Level::error, {"error"}},
        {Level::none, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        // Declared inside the loop, so each threshold starts with a new capture and an empty list.
        testsupport::QuarlekLogLines capture(lines, c.threshold);
        Logging::debug("debug");
        Logging::info("info");
        Logging::error("error");
        EXPECT_EQ(lines, c.written) << int(c.threshold);
    }
}

TEST(Logging, ALineGoesOutAtThePlatformLevelOfItsName)
{
    using Level = Logging::Level;
    const std::pair<Level, platform::LogLevel> cases[] = {
        {Level::debug, platform::LogLevel::debug},
        {Level::info, platform::LogLevel::info},
        {Level::error, platform::LogLevel::error},
    };
    const auto previous = Logging::level();
    // Debug is the lowest threshold, so none of the levels under test is filtered out.
    Logging::setLevel(Level::debug);
    for (const auto& [level, expected] : cases) {
        std::vector<platform::LogLevel> levels;
        platform::ScopedLogSink sink([&](const platform::LogRecord& record) {
            if (record.subsystem == logSubsystem)
                levels.push_back(record.level);
        });
        // Keeps what log() writes to stderr out of the test output. GoogleTest allows one stderr
        // capture at a time, so it is closed again within the same pass.
        testing::internal::CaptureStderr();
        Logging::log(level, "line");
        testing::internal::GetCapturedStderr();
        // Comparing the whole list also fails when a line arrives twice or not at all.
        EXPECT_EQ(levels, std::vector<platform::LogLevel>{expected}) << int(level);
    }
    Logging::setLevel(previous);
}

TEST(Logging, TheCallbackAndTheProcessSinkBothTakeEachLineThatPasses)
{
    std::vector<std::string> called;
    std::vector<std::string> sunk;
    testsupport::QuarlekLogLines capture(sunk, Logging::Level::info);
    // The lambda refers to a local vector, so it must be uninstalled before the test returns.
    const auto previous = Logging::setCallback([&](const std::string& line) { called.push_back(line); });
    Logging::debug("dropped");
    Logging::info("loaded ", 3, " models");
    testing::internal::CaptureStderr();
    Logging::error("failed");
    const std::string err = testing::internal::GetCapturedStderr();
    // At this level the error reaches neither receiver; info is then set again so that the last
    // line can pass.
    Logging::setLevel(Logging::Level::none);
    Logging::error("silent");
    Logging::setLevel(Logging::Level::info);
    EXPECT_TRUE(Logging::setCallback(previous)) << "the callback installed above comes back";
    // Only the sink records this line, as the test's callback is gone by now.
    Logging::info("after");

    EXPECT_EQ(called, (std::vector<std::string>{"loaded 3 models", "failed"}));
    EXPECT_EQ(sunk, (std::vector<std::string>{"loaded 3 models", "failed", "after"}));
    EXPECT_NE(err.find("[error] duz.tolvane.quarlek:Quarlek failed\n"), std::string::npos) << err;
}

TEST(Logging, SignpostIntervalsEndOnce)
{
    std::vector<std::string> messages;
    platform::ScopedLogSink sink([&](const platform::LogRecord& record) {
        EXPECT_EQ(record.subsystem, "duz.veskar.quarlek");
        EXPECT_EQ(record.category, "TranscribeTask");
        messages.push_back(record.message);
    });
    const auto& signposter = Signposter::transcribeTask();
    auto state = beginSignpostInterval("Decode", signposter);
    const std::string id = "#" + std::to_string(state.id);
    endSignpostInterval("Decode", state, signposter);
    // Ends the same state again on purpose: the third message must be the error form, not another
    // normal end.
    endSignpostInterval("Decode", state, signposter);
    // Stops here on a wrong count, since the checks below index three messages.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "Decode begin " + id);
    // Only the start is compared; the text after the parenthesis is left open.
    EXPECT_TRUE(messages[1].starts_with("Decode end " + id + " (")) << messages[1];
    EXPECT_EQ(messages[2], "Decode end " + id + " [Error] Interval already ended");

    // Each interval has an identifier of its own.
    EXPECT_NE(beginSignpostInterval("Decode", signposter).id, state.id);
}
