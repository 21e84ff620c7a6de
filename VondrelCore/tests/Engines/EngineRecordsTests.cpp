/*
 * Covers the records and errors that engines hand back, and what the engine base class does by
 * default. Segments go to JSON and back, and errors are compared by case and message. A minimal
 * engine that overrides just the file-based diarize shows the inherited streaming, preparation and
 * progress behaviour.
 */
#include "VondrelCore/Engines/DiarizationEngine.h"
#include "VondrelCore/Engines/DiarizationError.h"
#include "VondrelCore/Engines/TranscribedSegment.h"
#include "VondrelCore/Engines/TranscriptionError.h"

#include <gtest/gtest.h>

using namespace vondrel;

TEST(TranscribedSegment, WritesItsFourKeysInOrderAndReadsThemInAnyOrder)
{
    TranscribedSegment segment{1.5, 3.25, "Hello \"there\"", 0.875};
    auto json = platform::Json(segment);
    // The numbers are exact binary fractions, so both the written text and the equality after
    // reading can be compared without a tolerance.
    EXPECT_EQ(platform::writeJson(json), R"({"startSec":1.5,"endSec":3.25,"text":"Hello \"there\"","confidence":0.875})");

    auto shuffled = platform::parseJson(R"({"text":"Hello \"there\"","confidence":0.875,"endSec":3.25,"startSec":1.5})");
    EXPECT_EQ(shuffled.get<TranscribedSegment>(), segment);
}

TEST(TranscribedSegment, DecodingFailsWhenAnyKeyIsMissing)
{
    for (const char* key : {"startSec", "endSec", "text", "confidence"}) {
        // Each pass starts from a complete object, so exactly one key is missing when decoding.
        auto json = platform::Json(TranscribedSegment{0, 1, "a", 0.5});
        json.erase(key);
        EXPECT_THROW(json.get<TranscribedSegment>(), platform::JsonError) << key;
    }
}

TEST(EngineRecords, EqualityCoversEveryField)
{
    EXPECT_NE((DiarizationSegment{1, 2, 0}), (DiarizationSegment{1, 2, 1}));
    EXPECT_EQ((DiarizationSegment{1, 2, 3}), (DiarizationSegment{1, 2, 3}));
    EXPECT_NE((TranscribedSegment{0, 1, "a", 0.5}), (TranscribedSegment{0, 1, "A", 0.5}));
}

TEST(EngineErrors, EqualWhenSameCaseAndSameMessage)
{
    EXPECT_EQ(DiarizationError::inferenceFailed("x"), DiarizationError::inferenceFailed("x"));
    EXPECT_FALSE(DiarizationError::inferenceFailed("x") == DiarizationError::inferenceFailed("y"));
    EXPECT_FALSE(DiarizationError::inferenceFailed("x") == DiarizationError::modelLoadFailed("x"));
    EXPECT_EQ(DiarizationError::streamingNotSupported(), DiarizationError::streamingNotSupported());
    // The message here equals the text that modelNotLoaded reports, so only comparing the case can
    // tell the two apart.
    EXPECT_FALSE(TranscriptionError::modelNotLoaded() == TranscriptionError::transcriptionFailed("modelNotLoaded"));

    auto timeout = DiarizationError::inferenceFailed("Diarization timed out after 5 minutes");
    // what() gives the bare message, while description() wraps it in the case name and quotes.
    EXPECT_STREQ(timeout.what(), "Diarization timed out after 5 minutes");
    EXPECT_EQ(timeout.description(), "inferenceFailed(\"Diarization timed out after 5 minutes\")");
    EXPECT_STREQ(TranscriptionError::modelNotLoaded().what(), "modelNotLoaded");
}

namespace {

// The using-declaration keeps the inherited diarize overloads visible, which the override below
// would otherwise hide.
class FileOnlyDiarizer : public DiarizationEngine {
public:
    using DiarizationEngine::diarize;
    std::vector<DiarizationSegment> diarize(const std::filesystem::path&, std::optional<int64_t> minSpeakers,
        std::optional<int64_t> maxSpeakers) override
    {
        // The speaker field carries the sum of both limits, so a test can see that they arrived;
        // an absent limit counts as -1.
        return {{0, 1, minSpeakers.value_or(-1) + maxSpeakers.value_or(-1)}};
    }
};

} // namespace

TEST(DiarizationEngine, StreamingDefaultsRefuseToStartAndGiveNothing)
{
    FileOnlyDiarizer engine;
    try {
        engine.startStreaming(1, 3);
        FAIL() << "startStreaming should fail";
    } catch (const DiarizationError& error) {
        EXPECT_EQ(error, DiarizationError::streamingNotSupported());
    }
    std::vector<float> samples(160, 0.1f);
    // Feeding and ending after the refused start must give empty results, not throw.
    EXPECT_TRUE(engine.feed(samples, 16000).empty());
    EXPECT_TRUE(engine.endStreaming().empty());
}

TEST(DiarizationEngine, AnEngineThatNeedsNoPreparationDiarizesWithoutReports)
{
    FileOnlyDiarizer engine;
    DiarizationEngine& protocol = engine;
    int reports = 0;
    const auto progress = [&](int64_t, int64_t) { ++reports; };
    // The base reference reaches the overload with a progress callback, which this engine does not
    // override. It must pass both limits on, 2 + 3 = 5, and never call the callback.
    protocol.prepare(progress);
    const std::vector<DiarizationSegment> expected {{0, 1, 5}};
    EXPECT_EQ(protocol.diarize("meeting.wav", 2, 3, progress), expected);
    EXPECT_EQ(reports, 0);
}
