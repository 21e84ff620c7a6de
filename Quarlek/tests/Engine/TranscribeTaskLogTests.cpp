/*
 * Captures the log of one run over 3.5 s of audio and checks that the expected lines occur in
 * order. The same run is repeated under a locale with a decimal comma, where the numbers must read
 * as before.
 */
#include "TinyTranscription.h"

#include "Quarlek/Testing/QuarlekLogLines.h"

#include "Platform/Testing/CommaDecimalLocale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace quarlek;
using namespace quarlek::testsupport;

namespace {

// The lines one run over two windows logs.
std::vector<std::string> twoWindowRunLines()
{
    TinyTranscription stages;
    std::vector<std::string> lines;
    // Declared after the vector it fills, so it is destroyed first and the reference it holds
    // stays valid.
    testsupport::QuarlekLogLines capture(lines);
    stages.makeTask()->run(toneSamples(56000), TinyTranscription::plainOptions(), {});
    return lines;
}

void expectInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
    // In this order, other lines between them.
    auto next = lines.begin();
    // The position never moves back: the second window-size line has to follow the seek to 24000,
    // although the same text was logged for the first window. The assertion leaves this helper at
    // the first missing line, not the calling test.
    for (const auto& line : expected) {
        next = std::find(next, lines.end(), line);
        ASSERT_NE(next, lines.end()) << "missing or out of order: " << line;
    }
}

} // namespace

TEST(TranscribeTask, TheRunLogsItsWindowsAndPrompt)
{
    const std::vector<std::string> lines = twoWindowRunLines();
    const std::vector<std::string> expected = {
        R"(Prefill prompt: ["<|startoftranscript|>", "<|en|>", "<|transcribe|>", "<|0.00|>"])",
        "Decoding seek clips: [(0, 56000)]",
        "Decoding Seek: 0 (0.00s)",
        "Decoding Window Size: 32000 (2.00s)",
        "Decoding 0.00s - 2.00s",
        "Decoding with temperatures [0.0, 0.2, 0.4, 0.6, 0.8, 1.0]",
        "Decoding Temperature: 0.0",
        "Segments for window:",
        "[0.00 --> 0.80] <|startoftranscript|><|en|><|transcribe|><|0.00|> Hello world<|0.80|>",
        "[1.00 --> 1.50] <|1.00|> Hello<|1.50|>",
        "Decoding Seek: 24000 (1.50s)",
        "Decoding Window Size: 32000 (2.00s)",
        "Decoding 1.50s - 3.50s",
    };
    expectInOrder(lines, expected);
}

TEST(TranscribeTask, TheRunsTimesAndTemperaturesKeepAFullStopUnderACommaLocale)
{
    // The locale lasts until the end of the test, so it covers the whole run. Where it cannot be
    // set the test fails rather than passing without having checked anything.
    platform::testsupport::CommaDecimalLocale german;
    ASSERT_TRUE(german.active()) << "localedef (package locales) compiles de_DE";
    expectInOrder(twoWindowRunLines(),
        {"Decoding Seek: 0 (0.00s)", "Decoding Window Size: 32000 (2.00s)", "Decoding 0.00s - 2.00s",
            "Decoding with temperatures [0.0, 0.2, 0.4, 0.6, 0.8, 1.0]", "Decoding Temperature: 0.0",
            "Decoding Seek: 24000 (1.50s)", "Decoding 1.50s - 3.50s"});
}
