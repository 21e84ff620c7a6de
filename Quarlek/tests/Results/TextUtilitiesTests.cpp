/*
 * Checks the small text helpers: the compression ratio of texts and token lists, word
 * normalisation, trimming of special token characters and slashes, and segment lookup. Most are
 * table cases that pass one input through two helpers, to show where their results differ.
 */
#include "Quarlek/Results/TextUtilities.h"
#include "Quarlek/Support/Logging.h"
#include "Quarlek/Testing/QuarlekLogLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace quarlek;

namespace {

// Taking a string_view keeps embedded zero bytes, which the token byte pattern below contains.
std::string repeated(std::string_view text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

} // namespace

TEST(TextUtilities, CompressionRatioIsBytesOverRawDeflatedBytes)
{
    // A short text can grow when deflated: 44 bytes become 45, a ratio just under 1, while
    // repetition pushes it far above.
    EXPECT_FLOAT_EQ(TextUtilities::compressionRatio("The quick brown fox jumps over the lazy dog."), 44.0f / 45.0f);
    EXPECT_FLOAT_EQ(TextUtilities::compressionRatio(repeated(" Thank you.", 20)), 220.0f / 16.0f);
    EXPECT_FLOAT_EQ(TextUtilities::compressionRatio(std::vector<int64_t>(40, 50257)), 160.0f / 9.0f);
    // Tokens are four little-endian bytes each: the same bytes as their text form.
    const std::string bytes = repeated(std::string("\x51\xC4\x00\x00", 4), 40);
    EXPECT_EQ(TextUtilities::compressionRatio(std::vector<int64_t>(40, 50257)), TextUtilities::compressionRatio(bytes));

    std::vector<std::string> lines;
    // Collects log lines for as long as it lives, so it has to exist before the call it watches.
    testsupport::QuarlekLogLines capture(lines);
    EXPECT_EQ(TextUtilities::compressionRatio(std::string_view()), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(lines.empty()) << "an empty text is not compressed";
}

TEST(TextUtilities, SmallTextOperations)
{
    struct Case {
        std::string text;
        std::string normalized;
        std::string trimmed;
    };
    // Normalising lowercases, removes punctuation and collapses runs of spaces. Trimming works
    // only at the two ends, so the bar inside "a|b" stays.
    const std::vector<Case> cases{
        {"Hello,", "hello", "Hello,"},
        {" World!", "world", " World!"},
        {"  Well-known  --  fact. ", "well known fact", "  Well-known  --  fact. "},
        {"<|en|>", "<|en|>", "en"}, // "<", "|" and ">" are symbols, not punctuation
        {"|<>|", "|<>|", ""},
        {"<a|b>", "<a|b>", "a|b"},
        {"\u00BFQu\u00C9?\n", "qu\u00E9", "\u00BFQu\u00C9?\n"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextUtilities::normalized(c.text), c.normalized) << c.text;
        EXPECT_EQ(TextUtilities::trimmingSpecialTokenCharacters(c.text), c.trimmed) << c.text;
    }

    // One slash is removed per entry, not all of them.
    EXPECT_EQ(TextUtilities::removingTrailingSlashes({"a/", "b//", "c"}), (std::vector<std::string>{"a", "b/", "c"}));

    TranscriptionSegment at1, at2, alsoAt1;
    at1.start = 1.0f;
    at2.start = 2.0f;
    alsoAt1.start = 1.0f;
    alsoAt1.text = "other";
    // The texts differ, yet the segment counts as contained because the start times match.
    EXPECT_TRUE(TextUtilities::contains({at2, at1}, alsoAt1));
    EXPECT_FALSE(TextUtilities::contains({at2}, at1));
}
