/*
 * Tests ARPALanguageModel from raw ARPA text to stored entries and scores. The fixture writes the
 * text to a temporary file, loads it and records the log, and small lookup helpers turn the
 * model's maps into optional entries that can be compared. Base-10 logs in the file become natural
 * logs in the model, so expected values are either written out in natural logs or multiplied by
 * ln10. The tests separate three outcomes: lines skipped with a warning, lines ignored silently,
 * and failures that throw instead of returning a model.
 */
#include "ZerrantAudio/ASR/CTC/ARPAError.h"
#include "ZerrantAudio/ASR/CTC/ARPALanguageModel.h"
#include "ZerrantAudio/ASR/CTC/ARPALineReader.h"
#include "ZerrantAudio/tests/ASR/CTC/ARPAWorkedExample.h"

#include "Platform/Files/FileError.h"
#include "Platform/Log/Logging.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zerrant;
using platform::testsupport::thrownError;
using Entry = ARPALanguageModel::Entry;

namespace {

constexpr float ln10 = ARPALanguageModel::ln10;
constexpr float minusInfinity = -std::numeric_limits<float>::infinity();

class ARPALoading : public ::testing::Test {
protected:
    // Every call in one test writes the same model.arpa, so a second load replaces the file of the
    // first.
    ARPALanguageModel load(std::string_view bytes)
    {
        return ARPALanguageModel::load(testsupport::writeArpaFile(folder / "model.arpa", bytes));
    }
    // Warnings gather over the whole test and are not cleared between loads, so a check at the end
    // covers all loads before it.
    std::vector<std::string> warnings() const
    {
        std::vector<std::string> found;
        for (const auto& record : records)
            if (record.category == "ARPALanguageModel" && record.level == platform::LogLevel::warning)
                found.push_back(record.message);
        return found;
    }

    platform::testsupport::TemporaryFolder folder;
    std::vector<platform::LogRecord> records;
    // Declared after the list it appends to, so the list still exists when the sink is destroyed.
    platform::ScopedLogSink sink{[this](const platform::LogRecord& record) { records.push_back(record); }};
};

std::optional<Entry> unigram(const ARPALanguageModel& model, const std::string& word)
{
    const auto found = model.unigrams.find(word);
    return found == model.unigrams.end() ? std::nullopt : std::optional(found->second);
}

// Bigrams are nested maps, first word and then second. A miss at either level gives an empty
// result.
std::optional<Entry> bigram(const ARPALanguageModel& model, const std::string& first, const std::string& second)
{
    const auto outer = model.bigrams.find(first);
    if (outer == model.bigrams.end())
        return std::nullopt;
    const auto inner = outer->second.find(second);
    return inner == outer->second.end() ? std::nullopt : std::optional(inner->second);
}

void expectEntry(const std::optional<Entry>& entry, float logProb, float backoff, const std::string& what)
{
    // A failed ASSERT leaves only this helper, which avoids reading an empty optional; the calling
    // test goes on. The text in `what` tells which entry failed.
    ASSERT_TRUE(entry) << what;
    EXPECT_FLOAT_EQ(entry->logProb, logProb) << what;
    EXPECT_FLOAT_EQ(entry->backoff, backoff) << what;
}

} // namespace

TEST_F(ARPALoading, WorkedExampleKeepsNaturalLogsAndScoresWithBackOff)
{
    const auto model = load(testsupport::arpaWorkedExample);
    EXPECT_EQ(model.unigrams.size(), 2u);
    EXPECT_EQ(model.bigrams.size(), 1u);
    expectEntry(unigram(model, "hello"), -2.3025851F, -1.1512926F, "hello");
    expectEntry(unigram(model, "world"), -4.6051702F, 0, "world");
    // A base-10 value of -0.3 times 2.3025851 gives -0.6907755. An entry without a back-off field
    // gets 0.
    expectEntry(bigram(model, "hello", "world"), -0.6907755F, 0, "hello world");

    struct Case {
        std::string word;
        std::optional<std::string_view> previous;
        float expected;
    };
    // A known bigram is used as it stands. Otherwise the previous word's back-off is added to the
    // unigram score: "hello" after "hello" gives -1.1512926 - 2.3025851 = -3.4538777. An unseen
    // word still pays that back-off: -23.026 - 1.1512926 = -24.177292.
    const std::vector<Case> cases{
        {"world", "hello", -0.6907755F}, // the bigram
        {"hello", "world", -2.3025851F}, // world's back-off is 0
        {"hello", "hello", -3.4538777F}, // hello's back-off, then the unigram
        {"hello", std::nullopt, -2.3025851F},
        {"missing", std::nullopt, -23.026F},
        {"missing", "hello", -24.177292F},
        {"world", "missing", -4.6051702F}, // an unknown previous word backs off by 0
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(model.logProb(c.word, c.previous), c.expected) << c.word << " after " << c.previous.value_or("(none)");
    EXPECT_TRUE(warnings().empty());
}

TEST_F(ARPALoading, EmptyFileAndEmptyModelScoreEveryWordAsUnseen)
{
    const auto model = load("");
    EXPECT_TRUE(model.unigrams.empty());
    EXPECT_TRUE(model.bigrams.empty());
    // The previous word is unknown too and adds 0, so the floor value comes back unchanged.
    EXPECT_FLOAT_EQ(model.logProb("any", "word"), ARPALanguageModel::unseenLogProb);
    EXPECT_FLOAT_EQ(ARPALanguageModel{}.logProb("any", std::nullopt), ARPALanguageModel::unseenLogProb);
}

TEST_F(ARPALoading, FileThatCannotBeOpenedThrowsCannotOpenWithItsPath)
{
    // The second path exists but is a folder. POSIX lets a folder be opened read-only and fails
    // only at the read, yet the same cannotOpen error is expected.
    for (const auto& path : {folder / "missing.arpa", folder.path()}) {
        const auto error = thrownError<ARPAError>([&] { ARPALanguageModel::load(path); });
        ASSERT_TRUE(error) << path;
        EXPECT_EQ(error->kind(), ARPAErrorKind::cannotOpen);
        EXPECT_EQ(std::string(error->what()), "Cannot open ARPA file: " + path.string());
        // message() carries the bare path, while what() puts the fixed prefix before it.
        EXPECT_EQ(error->message(), path.string());
    }
}

TEST_F(ARPALoading, ReadErrorPartwayIsThrownInsteadOfATruncatedModel)
{
    // A stream socket whose peer closes with data left unread reports a
    // reset once the data sent before is read.
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    // The text stops before the bigram section, so its unigram lines arrive whole before the
    // error. If the reset were taken for the end of the file, the result would look like a valid
    // model without bigrams.
    const std::string text(testsupport::arpaWorkedExample.substr(0, testsupport::arpaWorkedExample.find("\\2-grams:")));
    ASSERT_EQ(::write(ends[0], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // This byte is never read at ends[0], which is what turns the close into a reset instead of a
    // normal end of file. Both writes must come before the close.
    ASSERT_EQ(::write(ends[1], "x", 1), 1);
    ::close(ends[0]);

    ARPALineReader reader(ends[1], "socket");
    // A failed read surfaces as FileError, not ARPAError, and carries the name given to the reader
    // in place of a path.
    const auto error = thrownError<platform::FileError>([&] { ARPALanguageModel::read(reader); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->path(), "socket");
}

TEST_F(ARPALoading, BadLinesAreSkippedWithAWarningAndLoadingGoesOn)
{
    // A bad first field costs the whole line, but a bad back-off costs only the back-off, which
    // becomes 0 without a warning. Infinity is judged by sign and place: -inf is a valid log
    // probability, +inf is not, and as a back-off -inf is dropped.
    const std::string file = "\\data\\\n"
                             "\\1-grams:\n"
                             "-1.0\tfirst\n"
                             "abc\tword\n"   // not a number
                             "-1.0x\tword\n" // not a number in full
                             "-1.0 \tword\n" // a space belongs to its field
                             "nan\tword\n"
                             "inf\tword\n"
                             "+inf\tword\n"
                             "\tword\n"                // empty first field
                             "-0.5\tbad\xC3\x28utf8\n" // not UTF-8
                             "-inf\tnever\n"           // probability 0 is kept
                             "-1.0\ttextBackoff\tabc\n"
                             "-1.0\tnanBackoff\tnan\n"
                             "-1.0\tinfBackoff\t-inf\n"
                             "-1.0\tplusBackoff\t+0.5\n"
                             "-1e39\tbeyondFloat\n"
                             "-2.0\tlast\t-0.25\n";
    const auto model = load(file);

    // The warnings come in file order and quote the trimmed line. In the last one the stray byte
    // C3 is replaced by U+FFFD, written EF BF BD, while the byte 28 after it stays as "(".
    EXPECT_EQ(warnings(), (std::vector<std::string>{
                              "Skipping malformed ARPA line: abc\tword",
                              "Skipping malformed ARPA line: -1.0x\tword",
                              "Skipping malformed ARPA line: -1.0 \tword",
                              "Skipping malformed ARPA line: nan\tword",
                              "Skipping malformed ARPA line: inf\tword",
                              "Skipping malformed ARPA line: +inf\tword",
                              "Skipping malformed ARPA line: word", // the line is trimmed first
                              "Skipping malformed ARPA line: -0.5\tbad\xEF\xBF\xBD(utf8",
                          }));
    // All the malformed lines but the UTF-8 one use "word", so its absence shows that none of them
    // left an entry.
    EXPECT_FALSE(unigram(model, "word"));
    EXPECT_EQ(model.unigrams.size(), 8u);
    expectEntry(unigram(model, "first"), -ln10, 0, "first");
    ASSERT_TRUE(unigram(model, "never"));
    EXPECT_EQ(unigram(model, "never")->logProb, minusInfinity);
    expectEntry(unigram(model, "textBackoff"), -ln10, 0, "text back-off");
    expectEntry(unigram(model, "nanBackoff"), -ln10, 0, "NaN back-off");
    expectEntry(unigram(model, "infBackoff"), -ln10, 0, "infinite back-off");
    // A leading plus is accepted here: +0.5 becomes 0.5 * ln10, about 1.151.
    expectEntry(unigram(model, "plusBackoff"), -ln10, 0.5F * ln10, "signed back-off");
    ASSERT_TRUE(unigram(model, "beyondFloat"));
    // -1e39 lies below the lowest finite float, about -3.4e38, so it ends as minus infinity and is
    // kept like "-inf" instead of being reported as malformed.
    EXPECT_EQ(unigram(model, "beyondFloat")->logProb, minusInfinity);
    expectEntry(unigram(model, "last"), -2 * ln10, -0.25F * ln10, "after the bad lines");
}

TEST_F(ARPALoading, LinesOverOneMebibyteAreSkippedAndTheRestIsRead)
{
    // The 5 bytes taken off are those of "-1.0\t", so the whole line is exactly maximumLineBytes
    // long without its line feed.
    const std::string longest(ARPALineReader::maximumLineBytes - 5, 'w');
    // The two oversized lines sit in different places: one of over 2 MiB in the middle, after
    // which reading must find the next line start, and one 5 bytes over the limit that ends the
    // file with no line feed.
    const std::string file = "\\1-grams:\n"
                             "-1.0\tbefore\n"
                             "-1.0\t"
        + std::string(2 << 20, 'x') + "\n"
                                      "-1.0\t"
        + longest + "\n" // exactly the limit
                    "-1.0\tafter\n"
                    "-1.0\t"
        + std::string(ARPALineReader::maximumLineBytes, 'y'); // one over, at the end
    const auto model = load(file);

    ASSERT_EQ(warnings().size(), 2u);
    for (const auto& warning : warnings()) {
        // The output is cut to 60 bytes so that a failure can't print a huge line.
        EXPECT_TRUE(warning.starts_with("Skipping malformed ARPA line: -1.0\t")) << warning.substr(0, 60);
        EXPECT_TRUE(warning.ends_with("…"));
        // The warning quotes only the beginning of the line and ends in an ellipsis, so a line of
        // megabytes can't flood the log.
        EXPECT_LT(warning.size(), 200u);
    }
    EXPECT_EQ(model.unigrams.size(), 3u);
    EXPECT_TRUE(unigram(model, "before"));
    EXPECT_TRUE(unigram(model, longest));
    EXPECT_TRUE(unigram(model, "after"));
}

TEST_F(ARPALoading, HigherOrdersAndShortLinesAreIgnored)
{
    // Fields are split at tabs only, so "hello world" is one field and its bigram line is too
    // short. Short lines with a valid number are dropped without a warning.
    const auto model = load("\\1-grams:\n"
                            "-1.0\talone\n" // no back-off field
                            "-1.0\n"        // no word
                            "\\2-grams:\n"
                            "-0.3\thello world\n" // both words in one field
                            "-0.4\ta\tb\n"
                            "\\3-grams:\n"
                            "-0.1\ta\tb\tc\n"
                            "word\ta\tb\tc\n" // still read as a number first
                            "\\4-grams:\n"
                            "-0.1\ta\tb\tc\td\n");
    // Even in a section whose entries aren't kept, a first field that is no number is reported.
    // The valid 3-gram and 4-gram lines pass silently.
    EXPECT_EQ(warnings(), std::vector<std::string>{"Skipping malformed ARPA line: word\ta\tb\tc"});
    EXPECT_EQ(model.unigrams.size(), 1u);
    // The size counts distinct first words, not word pairs. Here "a" is the only one.
    EXPECT_EQ(model.bigrams.size(), 1u);
    EXPECT_TRUE(bigram(model, "a", "b"));
    EXPECT_FALSE(bigram(model, "b", "c"));
}

TEST_F(ARPALoading, RepeatedEntriesKeepTheirLaterValues)
{
    const auto model = load("\\1-grams:\n"
                            "-1.0\tword\t-0.5\n"
                            "-2.0\tword\n"
                            "\\2-grams:\n"
                            "-0.1\tword\tnext\t-0.2\n"
                            "-0.3\tword\tnext\n"
                            "-0.4\tword\tother\n");
    // The later line replaces the whole entry: it has no back-off, so the earlier -0.5 must not
    // survive and the value is 0.
    expectEntry(unigram(model, "word"), -2 * ln10, 0, "unigram");
    expectEntry(bigram(model, "word", "next"), -0.3F * ln10, 0, "bigram");
    // Adding another second word must leave the pairs already stored under the same first word in
    // place.
    expectEntry(bigram(model, "word", "other"), -0.4F * ln10, 0, "second bigram of the same word");
}

TEST_F(ARPALoading, LineEndsSpacesAndWhatFollowsTheEndMarkChangeNothing)
{
    std::string dressed;
    // Each round takes one line and moves past its line feed. The example must end with a line
    // feed: otherwise find gives npos, end + 1 wraps to 0 and the loop starts over.
    for (std::size_t from = 0; from < testsupport::arpaWorkedExample.size();) {
        const auto end = testsupport::arpaWorkedExample.find('\n', from);
        dressed += "  " + std::string(testsupport::arpaWorkedExample.substr(from, end - from)) + " \t\r\n";
        from = end + 1;
    }
    // These lines follow the end mark. If they were still read, "late" would be an extra entry or
    // "nonsense" would cause a warning.
    dressed += "-1.0\tlate\n"
               "nonsense\tline\n";
    const auto plain = load(testsupport::arpaWorkedExample);
    const auto model = load(dressed);
    // Exact equality is right here, since both models come from the same number texts and no
    // rounding can differ.
    EXPECT_EQ(model.unigrams, plain.unigrams);
    EXPECT_EQ(model.bigrams, plain.bigrams);
    EXPECT_TRUE(warnings().empty());
}
