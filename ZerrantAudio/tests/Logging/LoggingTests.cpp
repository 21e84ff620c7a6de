#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/Logging/LogConsole.h"
#include "ZerrantAudio/Shared/NumberText.h"

#include "Platform/Log/Logging.h"
#include "Platform/Testing/CommaDecimalLocale.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <regex>
#include <string_view>
#include <tuple>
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

TEST(NumberText, ShortestRoundTripWithPointZero)
{
    const std::pair<double, std::string_view> doubles[] = {
        {44100.0, "44100.0"}, {16000.0, "16000.0"}, {0.5, "0.5"}, {1e-05, "1e-05"}, {0.0001, "0.0001"},
        {1.5e-7, "1.5e-07"}, {1e16, "1e+16"}, {1234567890123456.0, "1234567890123456.0"}, {-2.25, "-2.25"},
        {0.0, "0.0"}, {100000.0, "100000.0"}, {0.1 + 0.2, "0.30000000000000004"}, {3.0, "3.0"},
        {2.5e-300, "2.5e-300"}};
    for (const auto& [value, text] : doubles)
        EXPECT_EQ(shortestText(value), text) << text;
    EXPECT_EQ(shortestText(0.1f), "0.1");
    EXPECT_EQ(shortestText(0.85f), "0.85");
    EXPECT_EQ(shortestText(std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(shortestText(-std::numeric_limits<double>::infinity()), "-inf");
}

TEST(NumberText, FixedDecimalsWithAFullStopWhateverTheLocale)
{
    const std::tuple<double, int, std::string_view> cases[] = {{13.5, 1, "13.5"}, {2.0, 2, "2.00"},
        {1.0 / 30, 2, "0.03"}, {0.75, 1, "0.8"}, {0.25, 1, "0.2"}, {3.27, 2, "3.27"}, {-1.005, 2, "-1.00"},
        {1e20, 1, "100000000000000000000.0"}, {42.4, 0, "42"}, {-0.0, 1, "-0.0"},
        {std::numeric_limits<double>::infinity(), 1, "inf"}, {std::numeric_limits<double>::quiet_NaN(), 2, "nan"}};
    const auto check = [&](const char* where) {
        for (const auto& [value, decimals, text] : cases)
            EXPECT_EQ(fixedText(value, decimals), text) << where << " " << text;
    };
    check("C locale");

    platform::testsupport::CommaDecimalLocale german;
    if (!german.active())
        GTEST_SKIP() << "no comma locale could be compiled (localedef, package locales)";
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 13.5);
    ASSERT_STREQ(printed, "13,5") << "the locale writes a comma";
    check("comma locale");
}
