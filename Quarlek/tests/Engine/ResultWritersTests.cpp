/*
 * Fixes what the SRT, VTT and JSON writers put on disk and what they report: time stamps, cues,
 * the replacement of an earlier file, failures and the location of the result. A writer is bound
 * to a folder when it is made, and write() adds the name and the extension, so the tests write
 * into a temporary folder and read the file back. Subtitles are compared as whole texts, JSON
 * mostly by parsing it into a result again. A failed write does not throw: its outcome carries the
 * exception, which a helper rethrows to check the type.
 */
#include "Quarlek/Records/TranscriptionResult.h"
#include "Quarlek/Writers/WriteJSON.h"
#include "Quarlek/Writers/WriteSRT.h"
#include "Quarlek/Writers/WriteVTT.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileError.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Values/JsonError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace quarlek;
namespace fs = std::filesystem;

namespace {

// Words left out and words given as an empty list are different inputs; the cue test uses both.
TranscriptionSegment segment(float start, float end, std::string text,
    std::optional<std::vector<WordTiming>> words = std::nullopt)
{
    TranscriptionSegment s;
    s.start = start;
    s.end = end;
    s.text = std::move(text);
    s.words = std::move(words);
    return s;
}

TranscriptionResult resultOf(std::vector<TranscriptionSegment> segments)
{
    return TranscriptionResult("text", std::move(segments), "en", TranscriptionTimings{});
}

// The error an outcome holds, rethrown as the given type's message.
template <typename Error>
std::string failureOf(const WriteOutcome& outcome)
{
    // A failed write must give no location beside its error.
    EXPECT_TRUE(outcome.location.empty());
    try {
        if (outcome.error)
            std::rethrow_exception(outcome.error);
    } catch (const Error& error) {
        return error.what();
    } catch (...) {
        ADD_FAILURE() << "another error type";
    }
    ADD_FAILURE() << "no error";
    return {};
}

struct Writers {
    explicit Writers(const std::string& folder)
        : json(folder)
        , srt(folder)
        , vtt(folder)
    {
    }
    WriteJSON json;
    WriteSRT srt;
    WriteVTT vtt;
    // The pointers lead to this object's own members and are good only while it lives.
    std::vector<std::pair<ResultWriting*, std::string>> all()
    {
        return {{&json, ".json"}, {&srt, ".srt"}, {&vtt, ".vtt"}};
    }
};

} // namespace

TEST(ResultWriters, FormatTime)
{
    const WriteSRT writer("/unused");
    struct Case {
        float seconds;
        bool hours;
        const char* marker;
        const char* expected;
    };
    // Hours appear when asked for or once the time reaches one hour: 61.25 s is 1 min 1.25 s and
    // gives "01:01.250", while 3600 s gives "01:00:00.000" although hours is false. Two digits are
    // a minimum, as the 100 hours in 360000 s show, and the marker is put in as it stands.
    const Case cases[] = {
        {0, true, ",", "00:00:00,000"},
        {61.25f, false, ".", "01:01.250"},
        {3600, false, ".", "01:00:00.000"},
        {3725.5f, true, ",", "01:02:05,500"},
        // Truncated from the float nearest 2.3, which lies just below it.
        {2.3f, true, ",", "00:00:02,299"},
        {59.999f, false, ".", "00:59.999"},
        {360000, true, ",", "100:00:00,000"},
        {1.5f, false, " and ", "00:01 and 500"},
        // Not meaningful, but defined.
        {std::numeric_limits<float>::quiet_NaN(), false, ".", "00:00.000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(writer.formatTime(c.seconds, c.hours, c.marker), c.expected) << c.seconds;

    // Here the hours are in both stamps although 3599.5 s is under an hour. The text keeps its
    // leading space, and an empty line ends the cue.
    EXPECT_EQ(writer.formatSegment(7, 3599.5f, 3600, " a"), "7\n00:59:59,500 --> 01:00:00,000\n a\n\n");
    // Decided stamp by stamp: a short start and a long end in one cue.
    EXPECT_EQ(writer.formatTiming(3599.5f, 3600, " a"), "59:59.500 --> 01:00:00.000\n a\n\n");
}

TEST(ResultWriters, SubtitleFilesOfOneSegment)
{
    platform::TemporaryFolder folder;
    Writers writers(folder.path());
    const auto result = resultOf({segment(0, 2.3f, " Hello")});

    const auto srt = writers.srt.write(result, "memo");
    ASSERT_TRUE(srt.succeeded());
    EXPECT_EQ(platform::readFile(folder / "memo.srt"), "1\n00:00:00,000 --> 00:00:02,299\n Hello\n\n");
    EXPECT_EQ(srt.location, "file://" + (folder / "memo.srt").string());

    // Unlike SRT, a header with an empty line comes first, cues carry no number, and these short
    // stamps leave out the hours.
    ASSERT_TRUE(writers.vtt.write(result, "memo").succeeded());
    EXPECT_EQ(platform::readFile(folder / "memo.vtt"), "WEBVTT\n\n00:00.000 --> 00:02.299\n Hello\n\n");
}

TEST(ResultWriters, WordsMakeTheCuesAndNumberingRunsAcrossSegments)
{
    platform::TemporaryFolder folder;
    Writers writers(folder.path());
    const std::vector<WordTiming> words{
        {" One", {1}, 0.0f, 0.5f, 0.9f}, {" two", {2}, 0.5f, 1.0f, 0.9f}, {" three", {3}, 1.0f, 1.5f, 0.9f}};
    // Three words and two segments make five cues. The second segment is cue 4, so the number is a
    // running count of cues, not the segment's place.
    const auto result = resultOf({
        segment(0, 1.5f, " One two three", words),
        segment(2, 3, " Four", std::vector<WordTiming>{}), // present but empty: the segment's own cue
        segment(3, 4, " Five"),
    });

    ASSERT_TRUE(writers.srt.write(result, "words").succeeded());
    EXPECT_EQ(platform::readFile(folder / "words.srt"),
        "1\n00:00:00,000 --> 00:00:00,500\n One\n\n"
        "2\n00:00:00,500 --> 00:00:01,000\n two\n\n"
        "3\n00:00:01,000 --> 00:00:01,500\n three\n\n"
        "4\n00:00:02,000 --> 00:00:03,000\n Four\n\n"
        "5\n00:00:03,000 --> 00:00:04,000\n Five\n\n");

    ASSERT_TRUE(writers.vtt.write(result, "words").succeeded());
    EXPECT_EQ(platform::readFile(folder / "words.vtt"),
        "WEBVTT\n\n"
        "00:00.000 --> 00:00.500\n One\n\n"
        "00:00.500 --> 00:01.000\n two\n\n"
        "00:01.000 --> 00:01.500\n three\n\n"
        "00:02.000 --> 00:03.000\n Four\n\n"
        "00:03.000 --> 00:04.000\n Five\n\n");
}

TEST(ResultWriters, EmptyResultAndReplacement)
{
    platform::TemporaryFolder folder;
    Writers writers(folder.path());
    // Every file starts with a segment in it, so text surviving the empty write would show below.
    for (auto [writer, extension] : writers.all())
        ASSERT_TRUE(writer->write(resultOf({segment(0, 1, " old")}), "same").succeeded()) << extension;

    const auto empty = resultOf({});
    for (auto [writer, extension] : writers.all())
        ASSERT_TRUE(writer->write(empty, "same").succeeded()) << extension;
    // Without cues the SRT file still exists, at length zero, while VTT keeps its header.
    EXPECT_EQ(platform::readFile(folder / "same.srt"), "");
    EXPECT_EQ(platform::readFile(folder / "same.vtt"), "WEBVTT\n\n");
    EXPECT_EQ(TranscriptionResult::fromJson(platform::Json::parse(platform::readFile(folder / "same.json")))->segments.get(),
        std::vector<TranscriptionSegment>{});
    // One file per extension; a temporary file left by the six writes would raise the count.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 3) << "nothing left beside";
}

TEST(ResultWriters, JsonHoldsTheWholeResultPrettyPrinted)
{
    platform::TemporaryFolder folder;
    auto full = segment(1.5f, 4.25f, " Hello there.", std::vector<WordTiming>{{" Hello", {2425}, 1.5f, 2.0f, 0.9f}});
    full.id = 3;
    full.seek = 16000;
    full.tokens = {50364, 2425, 50440};
    // One map for each token, in the order of tokens.
    full.tokenLogProbs = {{{50364, -0.5f}}, {{2425, -0.25f}}, {{50440, -0.125f}}};
    full.avgLogprob = -0.3f;
    TranscriptionTimings timings;
    timings.encoding = 0.75;
    const TranscriptionResult result(" Hello there.", {full, segment(5, 6, " Next")}, "de", timings, 2.0f);

    const WriteJSON writer(folder.path());
    ASSERT_TRUE(writer.write(result, "whole").succeeded());
    const std::string text = platform::readFile(folder / "whole.json");
    EXPECT_NE(text.find("\n  \"segments\""), std::string::npos) << "indented, one member per line";

    const auto json = platform::Json::parse(text);
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items())
        keys.push_back(key);
    // Vectors are compared in order, so this fixes the order of the members as well as their
    // names.
    EXPECT_EQ(keys, (std::vector<std::string>{"text", "segments", "language", "timings", "seekTime"}));
    const auto back = TranscriptionResult::fromJson(json);
    EXPECT_EQ(back->segments.get(), result.segments.get());
    EXPECT_EQ(back->timings.get(), timings);
    EXPECT_EQ(back->language.get(), "de");
    EXPECT_EQ(back->seekTime.get(), 2.0f);
}

TEST(ResultWriters, FailuresComeBackAndTouchNothing)
{
    platform::TemporaryFolder folder;
    const std::string missing = (folder / "missing").string();
    Writers nowhere(missing);
    for (auto [writer, extension] : nowhere.all())
        EXPECT_NE(failureOf<platform::FileError>(writer->write(resultOf({}), "memo")), "") << extension;
    EXPECT_FALSE(fs::exists(missing)) << "the folder is never created";

    fs::create_directories(folder / "inside");
    Writers writers((folder / "inside").string());
    // Each name holds a slash or two dots in a row. "a..b" would stay inside the folder and is
    // refused all the same: the rule looks at the characters, not at where the path leads.
    for (const char* name : {"../escape", "sub/memo", "..", "a..b", "/etc/memo"}) {
        // The wording matters: "sub/memo" would also fail for want of a folder sub, and only the
        // message tells the two apart.
        for (auto [writer, extension] : writers.all())
            EXPECT_NE(failureOf<platform::FileError>(writer->write(resultOf({}), name)).find("may not hold"),
                std::string::npos)
                << name << extension;
    }
    EXPECT_FALSE(fs::exists(folder / "escape.json"));
    EXPECT_TRUE(fs::is_empty(folder / "inside"));

    // A number JSON cannot hold fails before the old file is replaced.
    ASSERT_TRUE(writers.json.write(resultOf({segment(0, 1, " kept")}), "memo").succeeded());
    // JSON has no literal for infinity, so this result fails as a JsonError, not a FileError.
    auto infinite = segment(0, 1, " lost");
    infinite.compressionRatio = std::numeric_limits<float>::infinity();
    EXPECT_NE(failureOf<platform::JsonError>(writers.json.write(resultOf({infinite}), "memo")), "");
    EXPECT_NE(platform::readFile(folder / "inside" / "memo.json").find(" kept"), std::string::npos);
}

TEST(ResultWriters, LocationIsAnAbsoluteFileUrl)
{
    platform::TemporaryFolder folder;
    fs::create_directories(folder / "my notes");
    const auto previous = fs::current_path();
    fs::current_path(folder.path());
    const auto outcome = WriteVTT("my notes").write(resultOf({}), "mémo 1");
    // The current folder belongs to the whole process, so it is put back right after the write,
    // before a failed assertion can leave the test.
    fs::current_path(previous);

    ASSERT_TRUE(outcome.succeeded());
    // Spaces become %20 and é, two bytes in UTF-8, becomes %C3%A9; slashes stay. The file on disk
    // keeps the plain name.
    EXPECT_EQ(outcome.location, "file://" + (folder.path() / "my%20notes" / "m%C3%A9mo%201.vtt").string());
    EXPECT_TRUE(fs::exists(folder / "my notes" / "mémo 1.vtt")) << "relative to the current folder";
}
