/*
 * Checks the error type through one table that pairs each factory function with the name of its
 * case. The tests walk that table to compare kind, name, text and equality. A log capture shows
 * that reading the description also writes a log line, which reading the plain message does not.
 */
#include "Quarlek/Support/Logging.h"
#include "Quarlek/Support/WhisperError.h"
#include "Quarlek/Testing/QuarlekLogLines.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace quarlek;

namespace {

struct ErrorCase {
    std::function<WhisperError(std::string)> make;
    const char* name;
};

// The order matters: a row's index is compared with the numeric value of the error's kind, so a
// new case must be inserted at its enum position. The table is built on the first call and lives
// until the program ends, so the returned reference stays valid.
const std::vector<ErrorCase>& everyCase()
{
    static const std::vector<ErrorCase> cases{
        {WhisperError::tokenizerUnavailable, "tokenizerUnavailable"},
        {WhisperError::modelsUnavailable, "modelsUnavailable"},
        {WhisperError::audioProcessingFailed, "audioProcessingFailed"},
        {WhisperError::decodingLogitsFailed, "decodingLogitsFailed"},
        {WhisperError::segmentingFailed, "segmentingFailed"},
        {WhisperError::loadAudioFailed, "loadAudioFailed"},
        {WhisperError::prepareDecoderInputsFailed, "prepareDecoderInputsFailed"},
        {WhisperError::transcriptionFailed, "transcriptionFailed"},
        {WhisperError::decodingFailed, "decodingFailed"},
        {WhisperError::microphoneUnavailable, "microphoneUnavailable"},
        {WhisperError::initializationError, "initializationError"},
    };
    return cases;
}

} // namespace

TEST(WhisperErrorTest, EachCaseKeepsItsTagAndMessage)
{
    for (std::size_t tag = 0; tag < everyCase().size(); ++tag) {
        const auto& entry = everyCase()[tag];
        const WhisperError error = entry.make("Models are unavailable");
        SCOPED_TRACE(entry.name);
        // For example, modelsUnavailable is row 1, so its kind must convert to 1.
        EXPECT_EQ(static_cast<std::size_t>(error.kind()), tag);
        EXPECT_EQ(WhisperError::kindNames.rawValue(error.kind()), entry.name);
        EXPECT_STREQ(error.what(), "Models are unavailable");
        EXPECT_EQ(error.message(), "Models are unavailable");
    }
}

TEST(WhisperErrorTest, EqualOnlyWithTheSameCaseAndText)
{
    // All rows get the same text, so only the case can make two errors differ: of the 11 x 11
    // pairs, just the 11 with a == b are equal.
    for (std::size_t a = 0; a < everyCase().size(); ++a)
        for (std::size_t b = 0; b < everyCase().size(); ++b)
            EXPECT_EQ(everyCase()[a].make("same") == everyCase()[b].make("same"), a == b) << a << " " << b;
    // The reverse check: same case, different text.
    EXPECT_FALSE(WhisperError::decodingFailed("Decoding failed") == WhisperError::decodingFailed("Language detection failed"));
}

TEST(WhisperErrorTest, DescriptionIsTheMessageAndLogsItOnEveryRead)
{
    std::vector<std::string> lines;
    testsupport::QuarlekLogLines capture(lines, Logging::Level::error);

    const WhisperError error = WhisperError::modelsUnavailable("Model folder is not set.");
    EXPECT_EQ(error.errorDescription(), "Model folder is not set.");
    EXPECT_EQ(error.errorDescription(), "Model folder is not set.");
    // Two reads give two lines, so the description is not logged once and remembered, and creating
    // the error logs nothing.
    EXPECT_EQ(lines, (std::vector<std::string>{"Model folder is not set.", "Model folder is not set."}));

    lines.clear();
    const WhisperError empty = WhisperError::transcriptionFailed("");
    EXPECT_EQ(empty.errorDescription(), "");
    EXPECT_STREQ(empty.what(), "");
    // An empty message still logs one empty line; the list holds one string, not none.
    EXPECT_EQ(lines, std::vector<std::string>{""});
}
