/*
 * Checks how a list of transcript turns is cut into overlapping windows and how one resulting
 * chunk is written to and read from JSON. Turns are built with known labels, texts and start
 * times, passed through TranscriptChunker, and the chunks compared by their inclusive turn bounds
 * or exact text. The JSON tests build or parse a TranscriptChunk directly, without the chunker.
 * Tables hold most edge cases, and each row's values are attached to its failures.
 */
#include "VondrelCore/Retrieval/TranscriptChunk.h"
#include "VondrelCore/Retrieval/TranscriptChunker.h"

#include "Platform/Values/JsonError.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vondrel;
using platform::Json;
using platform::Uuid;

namespace {

const Uuid kRecordingID = *Uuid::fromString("6F9619FF-8B86-D011-B42D-00C04FC964FF");
// The half second is exact in binary, so the date can be compared with == after a trip through
// JSON text.
const platform::Date kDate = platform::dateFromSecondsSinceReferenceDate(700000000.5);

// Turn i: label from `labels` (cycled), text "t<i>", start 10·i.
std::vector<TranscriptTurn> makeTurns(size_t count, std::vector<std::string> labels = {"Speaker 1"})
{
    std::vector<TranscriptTurn> turns;
    for (size_t i = 0; i < count; ++i) {
        const double start = 10.0 * double(i);
        // The modulo needs at least one label. With two labels, turns 0 and 2 share the first and
        // turns 1 and 3 the second.
        turns.push_back({Uuid::random(), labels[i % labels.size()], 0, TranscriptTurn::timestampFor(start), start,
            "t" + std::to_string(i), false});
    }
    return turns;
}

using Bounds = std::vector<std::pair<int64_t, int64_t>>;

// Both bounds are inclusive: {2, 4} covers three turns and {0, 0} covers one.
Bounds boundsOf(const std::vector<TranscriptChunk>& chunks)
{
    Bounds bounds;
    for (const auto& chunk : chunks)
        bounds.emplace_back(chunk.turnIndices.lower, chunk.turnIndices.upper);
    return bounds;
}

} // namespace

TEST(TranscriptChunker, WindowsFollowTheStepAndSkipTailsThatAddNoTurn)
{
    struct Case {
        size_t turns;
        int window;
        int overlap;
        Bounds expected;
    };
    // The step is window minus overlap, but at least 1. Five turns with window 3 and overlap 1
    // start at 0 and 2; {2, 4} already reaches the last turn, so no window starts at 4. Overlap 3
    // or 7 would stop the window advancing, so the step becomes 1. Overlap -1 with window 2 steps
    // by 3, which leaves turns 2 and 5 in no chunk.
    const Case cases[] = {
        {0, 3, 1, {}},
        {1, 3, 1, {{0, 0}}},
        {2, 3, 1, {{0, 1}}},
        {3, 3, 1, {{0, 2}}},
        {4, 3, 1, {{0, 2}, {2, 3}}},
        {5, 3, 1, {{0, 2}, {2, 4}}},
        {6, 3, 1, {{0, 2}, {2, 4}, {4, 5}}},
        {5, 3, 3, {{0, 2}, {1, 3}, {2, 4}}},
        {5, 2, 7, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
        {7, 2, -1, {{0, 1}, {3, 4}, {6, 6}}},
        {3, 1, 0, {{0, 0}, {1, 1}, {2, 2}}},
    };
    for (const auto& c : cases) {
        const auto turns = makeTurns(c.turns);
        const auto chunks = TranscriptChunker::chunk(turns, kRecordingID, "Standup", kDate, c.window, c.overlap);
        SCOPED_TRACE(testing::Message() << c.turns << " turns, window " << c.window << ", overlap " << c.overlap);
        EXPECT_EQ(boundsOf(chunks), c.expected);
        for (const auto& chunk : chunks) {
            EXPECT_EQ(chunk.startTime, turns[size_t(chunk.turnIndices.lower)].startSec);
            EXPECT_EQ(chunk.recordingID, kRecordingID);
            EXPECT_EQ(chunk.recordingTitle, "Standup");
            EXPECT_EQ(chunk.recordingDate, kDate);
        }
    }
    // A window of 0 is refused with an exception, unlike an odd overlap, which is accepted.
    EXPECT_THROW(TranscriptChunker::chunk(makeTurns(2), kRecordingID, "", kDate, 0, 0), std::invalid_argument);
}

TEST(TranscriptChunker, TextHasOneLinePerTurnAndEveryChunkItsOwnID)
{
    auto turns = makeTurns(4, {"Speaker 1", "Speaker 2"});
    // A turn without text still gets its line, which then ends in the space after the bracket.
    turns[1].text.clear();
    // The two fields are set separately because the text prints timestamp as it stands, while the
    // chunk's startTime comes from startSec with its fraction.
    turns[2].startSec = 65.4;
    turns[2].timestamp = "01:05";
    // With the default window and overlap, four turns give turns 0 to 2 and 2 to 3, so turn 2
    // appears in both texts.
    const auto chunks = TranscriptChunker::chunk(turns, kRecordingID, "Standup", kDate);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].text, "[00:00 Speaker 1] t0\n[00:10 Speaker 2] \n[01:05 Speaker 1] t2");
    EXPECT_EQ(chunks[1].text, "[01:05 Speaker 1] t2\n[00:30 Speaker 2] t3");
    EXPECT_EQ(chunks[1].startTime, 65.4);
    EXPECT_NE(chunks[0].id, chunks[1].id);
}

TEST(TranscriptChunker, DominantSpeakerCountsExactLabelsAndTiesGoToTheFirstMet)
{
    struct Case {
        std::vector<std::string> labels;
        std::optional<std::string> expected;
    };
    // Labels differing only in case are counted apart. In B, A, A, B both reach two and B wins as
    // the first met, although A gets to two earlier.
    const Case cases[] = {
        {{}, std::nullopt},
        {{"A"}, "A"},
        {{"A", "A", "A"}, "A"},
        {{"B", "A", "A"}, "A"},
        {{"B", "A", "A", "B"}, "B"},
        {{"A", "B", "C"}, "A"},
        {{"ann", "Ann", "Ann"}, "Ann"},
        {{"ann", "Ann", "ANN", "ann"}, "ann"},
    };
    for (const auto& c : cases) {
        std::vector<TranscriptTurn> turns;
        for (const auto& label : c.labels)
            turns.push_back({Uuid::random(), label, 0, "00:00", 0, "x", false});
        EXPECT_EQ(TranscriptChunker::dominantSpeaker(turns), c.expected) << testing::PrintToString(c.labels);
    }
}

TEST(TranscriptChunk, JsonRoundTripsAndWritesNoAbsentSpeaker)
{
    // The quotes in the title and the newline in the text must be escaped to survive the round
    // trip.
    TranscriptChunk chunk{Uuid::random(), kRecordingID, "Standup \"1\"", kDate, std::nullopt, "[00:00 A] hi\nthere",
        12.25, {2, 4}};
    const std::string text = platform::writeJson(Json(chunk));
    EXPECT_EQ(text.find("speakerName"), std::string::npos);
    std::string appended;
    // The direct writer must give the same bytes as going through a Json value.
    appendJson(appended, chunk);
    EXPECT_EQ(appended, text);
    const Json parsed = platform::parseJson(text);
    EXPECT_EQ(parsed.at("recordingDate").get<double>(), 700000000.5);
    EXPECT_EQ(parsed.at("recordingID").get<std::string>(), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_EQ(parsed.get<TranscriptChunk>(), chunk);
    chunk.speakerName = "Speaker 2";
    EXPECT_EQ(platform::parseJson(platform::writeJson(Json(chunk))).get<TranscriptChunk>(), chunk);
}

TEST(TranscriptChunk, ReadingRefusesMissingKeysAndBoundsOutOfOrder)
{
    const Json valid = platform::parseJson(R"({"id":"0a1b2c3d-4e5f-4061-8283-949596979899",
        "recordingID":"6F9619FF-8B86-D011-B42D-00C04FC964FF","recordingTitle":"T","recordingDate":1,
        "speakerName":null,"text":"x","startTime":0,"turnIndices":[1,1],"extra":true})");
    // Reading takes lower-case UUIDs, a null speaker, an unknown key and equal bounds; toString
    // gives upper case.
    const auto chunk = valid.get<TranscriptChunk>();
    EXPECT_EQ(chunk.id.toString(), "0A1B2C3D-4E5F-4061-8283-949596979899");
    EXPECT_FALSE(chunk.speakerName);

    // speakerName is left out of this list because it is the one optional key.
    for (const char* key : {"id", "recordingID", "recordingTitle", "recordingDate", "text", "startTime", "turnIndices"}) {
        Json missing = valid;
        missing.erase(key);
        EXPECT_THROW(missing.get<TranscriptChunk>(), platform::JsonError) << key;
    }
    for (const char* indices : {"[3,1]", "[1]", "[1,2,3]", "[1.5,2]", "\"1-2\""}) {
        Json bad = valid;
        bad["turnIndices"] = platform::parseJson(indices);
        EXPECT_THROW(bad.get<TranscriptChunk>(), platform::JsonError) << indices;
    }
}
