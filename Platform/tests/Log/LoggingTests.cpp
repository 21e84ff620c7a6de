/*
 * Checks which records a log sink receives, what reaches standard error, and how a timed interval
 * is logged. Apart from the round trip of level names, the tests install a sink that appends to a
 * Captured, log something, then examine the stored records. Text on standard error is seen only
 * between CaptureStderr and GetCapturedStderr, so the calls under test stand between the two.
 * Captured is declared before ScopedLogSink, so the scope is destroyed first, while the records
 * still exist.
 */
#include "Platform/Log/Logger.h"
#include "Platform/Log/Signpost.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

using namespace platform;

namespace {

struct Captured {
    std::mutex mutex;
    std::vector<LogRecord> records;
    // The returned function keeps a pointer to this object, so the Captured must outlive the sink
    // and stay where it is. The lock covers the appends only; the tests read records after their
    // logging calls have returned.
    LogSink sink()
    {
        return [this](const LogRecord& r) {
            std::lock_guard lock(mutex);
            records.push_back(r);
        };
    }
};

struct CountsStreaming {
    int* count;
};
// Counts how often the value is formatted, so a count of 0 shows that a message below the
// threshold was never put together.
std::ostream& operator<<(std::ostream& out, const CountsStreaming& c)
{
    ++*c.count;
    return out << "counted";
}

} // namespace

TEST(Logging, SinkReceivesRecordsAtOrAboveThresholdAndBuildsNothingBelow)
{
    Captured captured;
    ScopedLogSink scope(captured.sink(), LogLevel::notice);
    Logger logger("duz.tolvane.test", "Unit");
    int streamed = 0;
    logger.debug("hidden ", CountsStreaming{&streamed});
    logger.info("hidden too");
    logger.notice("loaded ", 3, " models");
    // Keeps the fault's standard error line out of the test output; the captured text is dropped.
    testing::internal::CaptureStderr();
    logger.fault("broken");
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(streamed, 0);
    ASSERT_EQ(captured.records.size(), 2u);
    EXPECT_EQ(captured.records[0].message, "loaded 3 models");
    EXPECT_EQ(captured.records[0].level, LogLevel::notice);
    EXPECT_EQ(captured.records[0].subsystem, "duz.tolvane.test");
    EXPECT_EQ(captured.records[0].category, "Unit");
    EXPECT_EQ(captured.records[1].level, LogLevel::fault);
}

TEST(Logging, WarningsAndAboveAlsoReachStandardErrorAsOneLine)
{
    Captured captured;
    ScopedLogSink scope(captured.sink(), LogLevel::fault); // sink sees only faults
    Logger logger("duz.tolvane.test", "Stderr");
    testing::internal::CaptureStderr();
    logger.notice("quiet");
    logger.warning("first\nsecond");
    logger.error("failed: ", 42);
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(err.find("quiet"), std::string::npos);
    // The newline inside the message has become a space, so each record stays on one line and the
    // count below is 2, not 3.
    EXPECT_NE(err.find("[warning] duz.tolvane.test:Stderr first second\n"), std::string::npos);
    EXPECT_NE(err.find("[error] duz.tolvane.test:Stderr failed: 42\n"), std::string::npos);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2);
    // The sink's threshold does not govern standard error: the warning and the error were written
    // there, yet neither reached the sink.
    EXPECT_TRUE(captured.records.empty());
}

namespace {
std::string bracketed(const LogRecord& record) { return "<" + record.category + "> " + record.message + "\n"; }
} // namespace

TEST(Logging, ALoggersOwnLineFormTakesThePlaceOfThePlatformsOnStandardError)
{
    Captured captured;
    ScopedLogSink scope(captured.sink(), LogLevel::debug);
    Logger logger("duz.tolvane.test", "Own", &bracketed);
    testing::internal::CaptureStderr();
    logger.notice("quiet");
    logger.warning("first\nsecond");
    logger.fault("broken");
    const std::string err = testing::internal::GetCapturedStderr();

    // The text from bracketed is written as it stands: the inner newline survives and the last one
    // is its own. The notice went to the sink alone.
    EXPECT_EQ(err, "<Own> first\nsecond\n<Own> broken\n");
    ASSERT_EQ(captured.records.size(), 3u);
    EXPECT_EQ(captured.records[1].message, "first\nsecond");
}

TEST(Logging, LevelRawValuesRoundTrip)
{
    for (auto level : {LogLevel::debug, LogLevel::info, LogLevel::notice, LogLevel::warning, LogLevel::error,
             LogLevel::fault})
        EXPECT_EQ(platform::fromRawValue<LogLevel>(rawValue(level)), level);
    EXPECT_EQ(platform::fromRawValue<LogLevel>("verbose"), std::nullopt);
}

namespace {
int earlyReturn(const Logger& logger, bool leaveEarly)
{
    // Leaving early ends the interval through its destructor. On the other path end() has already
    // run, and the destructor must not log a second end.
    SignpostInterval interval(logger, "work");
    if (leaveEarly)
        return 1;
    interval.end();
    return 2;
}
} // namespace

TEST(Signpost, EndsOnceOnEveryReturnPathWithItsDuration)
{
    Captured captured;
    ScopedLogSink scope(captured.sink(), LogLevel::debug);
    Logger logger("duz.tolvane.test", "Signpost");
    earlyReturn(logger, true);
    earlyReturn(logger, false);

    std::vector<std::string> messages;
    // Cuts off the varying duration. A message without " (" is kept whole, as find then returns
    // npos.
    for (auto& r : captured.records)
        messages.push_back(r.message.substr(0, r.message.find(" (")));
    EXPECT_EQ(messages, (std::vector<std::string>{"begin work", "end work", "begin work", "end work"}));
    EXPECT_NE(captured.records[1].message.find(" ms)"), std::string::npos);
    for (auto& r : captured.records)
        EXPECT_EQ(r.level, LogLevel::debug);
}

TEST(Logging, DispatchToSinkWritesNoStandardErrorLine)
{
    Captured captured;
    ScopedLogSink scope(captured.sink(), LogLevel::info);
    testing::internal::CaptureStderr();
    Logging::dispatchToSink(LogRecord{std::chrono::system_clock::now(), LogLevel::fault, "duz.tolvane.test", "Own",
        "written elsewhere"});
    Logging::dispatchToSink(LogRecord{std::chrono::system_clock::now(), LogLevel::debug, "duz.tolvane.test", "Own",
        "below the threshold"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(captured.records.size(), 1u);
    EXPECT_EQ(captured.records[0].message, "written elsewhere");
}
