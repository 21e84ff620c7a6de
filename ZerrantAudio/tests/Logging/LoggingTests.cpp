#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/Logging/LogConsole.h"

#include "Platform/Log/Logging.h"

#include <gtest/gtest.h>

#include <regex>
#include <string_view>
#include <vector>

using namespace zerrant;

namespace {

struct CapturedRecords {
    std::vector<platform::LogRecord> records;
    platform::LogSink sink()
    {
        return [this](const platform::LogRecord& record) { records.push_back(record); };
    }
};

// Everything one block writes to file descriptor 2.
template <typename Body>
std::string standardErrorOf(Body body)
{
    testing::internal::CaptureStderr();
    body();
    return testing::internal::GetCapturedStderr();
}

} // namespace

TEST(AppLogger, MirrorsWarningsAndAboveOnceInTheLibrarysLineForm)
{
    CapturedRecords captured;
    platform::ScopedLogSink scope(captured.sink(), platform::LogLevel::debug);
    const AppLogger logger("DownloadUtils");
    const std::string err = standardErrorOf([&] {
        logger.debug("quiet debug");
        logger.info("quiet info");
        logger.notice("quiet notice");
        logger.warning("First load failed: gone");
        logger.error("two\nlines");
        logger.fault("");
    });

    const std::string time = R"(\[\d\d:\d\d:\d\d\.\d\d\d\] )";
    const std::regex expected(time + R"(\[WARN\] \[ZerrantAudio\.DownloadUtils\] First load failed: gone\n)" + time
        + R"(\[ERROR\] \[ZerrantAudio\.DownloadUtils\] two\nlines\n)" + time
        + R"(\[FAULT\] \[ZerrantAudio\.DownloadUtils\] \n)");
    EXPECT_TRUE(std::regex_match(err, expected)) << err;

    // The sink sees all six records, and the platform adds no line of its own.
    ASSERT_EQ(captured.records.size(), 6u);
    EXPECT_EQ(captured.records[3].level, platform::LogLevel::warning);
    EXPECT_EQ(captured.records[3].subsystem, "zid.irezivureriroder");
    EXPECT_EQ(captured.records[3].category, "DownloadUtils");
    EXPECT_EQ(captured.records[4].message, "two\nlines");
}

TEST(AppLogger, TheMirrorDoesNotDependOnTheSinkThreshold)
{
    CapturedRecords captured;
    platform::ScopedLogSink scope(captured.sink(), platform::LogLevel::fault);
    const AppLogger logger(synthesisSubsystem, "G2PModel");
    const std::string err = standardErrorOf([&] {
        logger.warning("still shown");
        logger.notice("never shown");
    });
    EXPECT_NE(err.find("] [WARN] [ZerrantAudio.G2PModel] still shown\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("zur."), std::string::npos);
    EXPECT_EQ(err.find("never shown"), std::string::npos);
    EXPECT_TRUE(captured.records.empty());
}

TEST(AppLogger, LevelsFromRawValues)
{
    const AppLogger::Level levels[] = {AppLogger::Level::debug, AppLogger::Level::info, AppLogger::Level::notice,
        AppLogger::Level::warning, AppLogger::Level::error, AppLogger::Level::fault};
    for (int raw = 0; raw < 6; ++raw)
        EXPECT_EQ(AppLogger::levelFromRawValue(raw), levels[raw]);
    for (int raw : {-1, 6, 100})
        EXPECT_EQ(AppLogger::levelFromRawValue(raw), std::nullopt) << raw;
}

TEST(AppLogger, DefaultSubsystemIsCopiedAtCreation)
{
    const std::string original = AppLogger::defaultSubsystem();
    EXPECT_EQ(original, "zid.irezivureriroder");
    const AppLogger before("Before");
    AppLogger::setDefaultSubsystem("other.subsystem");
    const AppLogger after("After");
    AppLogger::setDefaultSubsystem(original);
    EXPECT_EQ(before.subsystem(), "zid.irezivureriroder");
    EXPECT_EQ(after.subsystem(), "other.subsystem");
}

TEST(LogConsole, LineLayout)
{
    using namespace std::chrono;
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 0;
    local.tm_mday = 5;
    local.tm_hour = 14;
    local.tm_min = 7;
    local.tm_isdst = -1;
    const auto time = system_clock::from_time_t(std::mktime(&local)) + milliseconds(42);

    struct Case {
        std::string_view message;
        AppLogger::Level level;
        std::string_view category;
        std::string_view line;
    };
    const Case cases[] = {
        {"Rate limited", AppLogger::Level::warning, "DownloadUtils",
            "[14:07:00.042] [WARN] [ZerrantAudio.DownloadUtils] Rate limited\n"},
        {"", AppLogger::Level::error, "", "[14:07:00.042] [ERROR] [ZerrantAudio.] \n"},
        {"a\nb", AppLogger::Level::debug, "X", "[14:07:00.042] [DEBUG] [ZerrantAudio.X] a\nb\n"},
        {"n", AppLogger::Level::notice, "Y", "[14:07:00.042] [NOTICE] [ZerrantAudio.Y] n\n"},
        {"i", AppLogger::Level::info, "Z", "[14:07:00.042] [INFO] [ZerrantAudio.Z] i\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogConsole::line(c.message, c.level, c.category, time), c.line);
}
