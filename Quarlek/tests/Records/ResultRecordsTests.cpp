/*
 * Checks the records that carry a transcription out of the pipeline: segments, whole results,
 * timings and state names, together with the log lines written from them. The helpers build a bare
 * segment and a fully filled one; tests encode these, change one detail and compare. Two result
 * types are covered side by side, because they treat an absent seek time differently in JSON. Log
 * output is captured by running a callback under a chosen level.
 */
#include "Quarlek/Records/TranscriptionProgress.h"
#include "Quarlek/Records/TranscriptionResult.h"
#include "Quarlek/Records/TranscriptionResultStruct.h"
#include "Quarlek/Records/TranscriptionState.h"
#include "Quarlek/Support/Logging.h"
#include "Quarlek/Testing/QuarlekLogLines.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

using namespace quarlek;
using platform::Json;

namespace {

// Fields that are not passed keep their defaults; in particular the words stay absent, which
// several tests rely on.
TranscriptionSegment segment(int64_t id, float start, float end, std::string text, std::vector<int64_t> tokens = {})
{
    TranscriptionSegment s;
    s.id = id;
    s.start = start;
    s.end = end;
    s.text = std::move(text);
    s.tokens = std::move(tokens);
    return s;
}

// Fills the optional words and gives one log probability entry two candidate tokens, so that
// comparisons and JSON trips reach the nested containers too.
TranscriptionSegment richSegment()
{
    auto s = segment(3, 1.5f, 4.25f, " Hello there.", {50364, 2425, 612, 13});
    s.seek = 32000;
    s.tokenLogProbs = {{{50364, -0.5f}}, {{2425, -0.25f}, {7, -3.0f}}};
    s.temperature = 0.2f;
    s.avgLogprob = -0.3f;
    s.compressionRatio = 1.1f;
    s.noSpeechProb = 0.01f;
    s.words = std::vector<WordTiming>{{" Hello", {2425}, 1.5f, 2.0f, 0.9f}, {" there.", {612, 13}, 2.0f, 4.25f, 0.8f}};
    return s;
}

// getline drops the line ends and gives no extra entry for a final newline, so a trailing newline
// cannot be seen in the result and needs its own check.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(TranscriptionSegment, JsonRoundTripAndTheOptionalWords)
{
    const auto rich = richSegment();
    const Json json = rich;
    // JSON object keys are strings, so the integer token 50364 is written as "50364" and has to be
    // parsed back when reading.
    EXPECT_EQ(json["tokenLogProbs"][0], Json::parse(R"({"50364":-0.5})"));
    EXPECT_EQ(json.get<TranscriptionSegment>(), rich);

    const auto plain = segment(0, 0, 1, "x");
    const Json plainJson = plain;
    EXPECT_FALSE(plainJson.contains("words"));
    EXPECT_FALSE(plainJson.get<TranscriptionSegment>().words);

    Json missing = plainJson;
    missing.erase("noSpeechProb");
    EXPECT_THROW(missing.get<TranscriptionSegment>(), platform::JsonError);
    Json badKey = plainJson;
    // A key that is not a number is an error; the entry is not skipped.
    badKey["tokenLogProbs"] = Json::parse(R"([{"abc":-1}])");
    EXPECT_THROW(badKey.get<TranscriptionSegment>(), platform::JsonError);
}

TEST(TranscriptionSegment, EqualityAndHashing)
{
    const auto a = richSegment();
    auto b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hashValue(), b.hashValue());

    // A change to one candidate deep inside the map is enough to make the segments unequal.
    b.tokenLogProbs[1][2425] = -0.26f;
    EXPECT_NE(a, b);

    // The same visible text in two encodings: one code point for the accented letter, or a plain e
    // followed by a combining accent. Segments compare these as equal, so the hash must not depend
    // on the raw bytes, or equal segments would land in different buckets.
    auto composed = a;
    composed.text = "caf\u00e9";
    auto decomposed = a;
    decomposed.text = "cafe\u0301";
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(composed.hashValue(), decomposed.hashValue());

    // -0.0 and 0.0 compare equal but have different bits, so a hash taken straight from the bits
    // would break the rule that equal values hash alike.
    auto negativeZero = segment(1, -0.0f, 1, "x");
    auto positiveZero = segment(1, 0.0f, 1, "x");
    EXPECT_EQ(negativeZero, positiveZero);
    EXPECT_EQ(negativeZero.hashValue(), positiveZero.hashValue());

    // As with plain floats, a NaN field makes a segment unequal even to itself, so a search by
    // equality will not find it.
    auto withNaN = a;
    withNaN.avgLogprob = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE(withNaN, withNaN);

    // Absent words and an empty word list are kept apart.
    auto noWords = a;
    noWords.words.reset();
    auto emptyWords = a;
    emptyWords.words = std::vector<WordTiming>{};
    EXPECT_NE(noWords, emptyWords);
    EXPECT_FLOAT_EQ(a.duration(), 2.75f);
}

TEST(TranscriptionResult, SeekTimeIsWrittenAsNullButTheStructLeavesItOut)
{
    TranscriptionResult result(" Hello there.", {richSegment()}, "en", TranscriptionTimings{});
    const Json json = result.toJson();
    ASSERT_TRUE(json.contains("seekTime"));
    EXPECT_TRUE(json["seekTime"].is_null());
    std::vector<std::string> keys;
    for (const auto& item : json.items())
        keys.push_back(item.key());
    // This is not alphabetical order, so the check holds the encoder to the order in which the
    // fields are written.
    EXPECT_EQ(keys, (std::vector<std::string>{"text", "segments", "language", "timings", "seekTime"}));

    const auto decoded = TranscriptionResult::fromJson(json);
    EXPECT_EQ(decoded->segments.get(), result.segments.get());
    EXPECT_EQ(decoded->timings.get(), TranscriptionTimings{});
    EXPECT_FALSE(decoded->seekTime.get());

    Json withoutKey = json;
    withoutKey.erase("seekTime");
    // The key itself is required: null means no seek time, but leaving the key out is an error.
    EXPECT_THROW(TranscriptionResult::fromJson(withoutKey), platform::JsonError);
    Json withSeek = json;
    withSeek["seekTime"] = 56.25;
    // 56.25 has an exact float form, so comparing without a tolerance is sound.
    EXPECT_EQ(TranscriptionResult::fromJson(withSeek)->seekTime.get(), 56.25f);

    // The plain struct follows the other convention: an absent seek time leaves the key out, and
    // decoding accepts that.
    const TranscriptionResultStruct plain{" Hello there.", {richSegment()}, "en", {}, std::nullopt};
    const Json plainJson = plain;
    EXPECT_FALSE(plainJson.contains("seekTime"));
    EXPECT_EQ(plainJson.get<TranscriptionResultStruct>(), plain);
    const TranscriptionResultStruct seeked{"", {}, "ja", {}, 3.5f};
    EXPECT_EQ(Json(seeked).get<TranscriptionResultStruct>(), seeked);
}

TEST(TranscriptionResult, AllWordsJoinsTheSegmentsThatHaveThem)
{
    TranscriptionResult result;
    auto first = richSegment();
    auto second = segment(4, 5, 6, "no words");
    auto third = richSegment();
    third.words = std::vector<WordTiming>{{" again", {1}, 6, 7, 0.5f}};
    result.segments.set({first, second, third});
    const auto words = result.allWords();
    // Two words from the first segment, none from the second and one from the third. The segment
    // without words is passed over and the order is kept.
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0].word, " Hello");
    EXPECT_EQ(words[2].word, " again");

    result.segments.set({second});
    EXPECT_TRUE(result.allWords().empty());
}

TEST(TranscriptionResult, LogSegmentsWritesOneDebugLinePerSegment)
{
    TranscriptionResult result;
    result.segments.set({segment(0, 1.234f, 5.0f, " First"), segment(1, 5.0f, 7.456f, "Second")});
    const auto lines = testsupport::QuarlekLogLines::of([&] { result.logSegments(); });
    // Times are rounded to two decimals, 7.456 to 7.46. The text is printed untouched, so the
    // leading space of " First" gives two spaces after the bracket.
    EXPECT_EQ(lines, (std::vector<std::string>{"[Segment 0] [1.23 --> 5.00]  First", "[Segment 1] [5.00 --> 7.46] Second"}));
    EXPECT_TRUE(testsupport::QuarlekLogLines::of([&] { result.logSegments(); }, Logging::Level::info).empty());
}

TEST(TranscriptionTimings, JsonHasTheThirtyThreeFieldsInOrder)
{
    TranscriptionTimings timings;
    timings.fullPipeline = 2.5;
    timings.totalDecodingFallbacks = 3;
    const Json json = timings;
    ASSERT_EQ(json.size(), 33u);
    EXPECT_EQ(json.begin().key(), "pipelineStart");
    EXPECT_EQ(std::prev(json.end()).key(), "fullPipeline");
    // An untouched start time is the largest double, not zero, so it must not be read as a real
    // time before it has been set.
    EXPECT_EQ(json["pipelineStart"].get<double>(), std::numeric_limits<double>::max());
    EXPECT_EQ(json.get<TranscriptionTimings>(), timings);
    Json missing = json;
    missing.erase("decodingKvCaching");
    EXPECT_THROW(missing.get<TranscriptionTimings>(), platform::JsonError);
}

TEST(TranscriptionTimings, ReportRowsAndValues)
{
    TranscriptionTimings timings;
    timings.fullPipeline = 2.0;
    timings.decodingLoop = 4.0;
    timings.decodingWindowing = 0.5;
    timings.decodingWordTimestamps = 0.2;
    timings.totalDecodingWindows = 2;
    timings.encoding = 1.0;
    timings.totalEncodingRuns = 4;
    timings.totalDecodingLoops = 10;
    timings.totalAudioProcessingRuns = 2;
    timings.totalDecodingFallbacks = 2;

    // The audio length is left at its default of 0.001 s, so 2.0 s of pipeline time gives 2.0 /
    // 0.001 = 2000.
    EXPECT_DOUBLE_EQ(timings.realTimeFactor(), 2000.0);
    const auto lines = splitLines(timings.report(12));
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines[0], "---- Transcription Timings ----");
    // Percentages against the decoding loop, the larger of the two totals.
    EXPECT_EQ(lines[4], "Encoding:             1000.00 ms /      4 runs (  250.00 ms/run) 25.00%");
    EXPECT_EQ(lines[1], "Audio Load:              0.00 ms /      1 runs (    0.00 ms/run)  0.00%");
    // A stage with no runs shows an average of 0.00; dividing by the zero count would print NaN.
    EXPECT_EQ(lines[3], "Mels:                    0.00 ms /      0 runs (    0.00 ms/run)  0.00%");
    // Word timestamps are taken out of windowing: 0.5 - 0.2 = 0.3 s, which is 150 ms for each of 2
    // windows and 7.5% of the 4.0 s loop.
    EXPECT_EQ(lines[12], "- Windowing:           300.00 ms /      2 runs (  150.00 ms/run)  7.50%");
    EXPECT_EQ(lines[15], "-------------------------------");
    // 4.0 s of decoding loop over 2 windows.
    EXPECT_EQ(lines[22], "- Decoding Loop (Avg/window):  2.00 seconds");
    EXPECT_EQ(lines[24], "Time to first token:           0.00 seconds");
    EXPECT_EQ(lines[25], "Total Tokens:                  12");
    // The rate comes from the 10 decoding loops over the 2.0 s pipeline, not from the 12 tokens
    // passed to the report.
    EXPECT_EQ(lines[26], "Tokens per Second:             5.00 tok/s");
    EXPECT_EQ(lines[27], "Real Time Factor:              2000.000");
    EXPECT_EQ(lines[29], "Fallbacks:                     2.0");
    // The report ends without a newline, which splitLines could not have shown.
    EXPECT_NE(timings.report(0).back(), '\n');

    TranscriptionResult result;
    result.timings.set(timings);
    // 5 + 0 + 7 tokens make the 12 that the logged report must show, so the count is summed over
    // the segments.
    result.segments.set({segment(0, 0, 1, "a", {1, 2, 3, 4, 5}), segment(1, 1, 2, "b"),
        segment(2, 2, 3, "c", {1, 2, 3, 4, 5, 6, 7})});
    const auto logged = testsupport::QuarlekLogLines::of([&] { result.logTimings(); }, Logging::Level::info);
    // The whole report of 30 lines goes out as a single log entry.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], timings.report(12));
}

TEST(TranscriptionState, Descriptions)
{
    EXPECT_EQ(description(TranscriptionState::convertingAudio), "Converting Audio");
    EXPECT_EQ(description(TranscriptionState::transcribing), "Transcribing");
    EXPECT_EQ(description(TranscriptionState::finished), "Finished");
}

TEST(QuarlekLogging, LevelsAreOrderedAndNoneSilences)
{
    struct Case {
        Logging::Level threshold;
        std::vector<std::string> expected;
    };
    // A message passes when its level is at or above the threshold. With none as the threshold
    // even errors are held back.
    const Case cases[] = {
        {Logging::Level::debug, {"d", "i", "e"}},
        {Logging::Level::info, {"i", "e"}},
        {Logging::Level::error, {"e"}},
        {Logging::Level::none, {}},
    };
    for (const auto& c : cases) {
        const auto lines = testsupport::QuarlekLogLines::of(
            [] {
                Logging::debug("d");
                Logging::info("i");
                Logging::error("e");
            },
            c.threshold);
        EXPECT_EQ(lines, c.expected);
    }
}
