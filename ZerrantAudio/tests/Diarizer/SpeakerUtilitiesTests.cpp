/*
 * Exercises the stateless SpeakerUtilities functions, from distance and quality checks through
 * assignment and creation to updating and merging histories. Functions here take plain values and
 * hand back results, so the tests check the inputs' effect on the return value and, for refusals,
 * the exact log lines. A CategoryLines object collects the lines of one category, and where it is
 * placed decides which calls a test sees. Refusals come back as infinity, false, an empty optional
 * or a failure alternative. Many tests are tables whose rows sit on or beside a limit, so they
 * also fix whether the limit itself counts.
 */
#include "SpeakerDatabaseTestSupport.h"

#include "ZerrantAudio/Diarizer/Offline/OfflineReconstruction.h"
#include "ZerrantAudio/Diarizer/SpeakerDatabase/SpeakerUtilities.h"

#include "Platform/Values/NumberText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

using namespace zerrant;
using namespace zerrant::testsupport;
using platform::LogLevel;
using Utilities = SpeakerUtilities;

namespace {

constexpr float kUtilitiesInfinity = std::numeric_limits<float>::infinity();
constexpr float kUtilitiesNaN = std::numeric_limits<float>::quiet_NaN();

// Takes the vector by value, so the caller's original stays unscaled and can serve as the other
// operand.
std::vector<float> scaled(std::vector<float> v, float factor)
{
    for (auto& x : v)
        x *= factor;
    return v;
}

} // namespace

TEST(SpeakerUtilities, CosineDistanceAndItsRefusals)
{
    const std::vector<float> a{0.3F, -1.2F, 2.0F, 0.5F};
    const std::vector<float> zero(4, 0.0F);
    const std::vector<float> empty;
    struct Case {
        const char* name;
        std::vector<float> x, y;
        float distance;
        std::vector<LogLine> lines;
    };
    // The distance is 1 minus the cosine: 0 for the same direction, 1 at right angles, 2 for
    // opposite vectors and 1 - 0.5 = 0.5 at 60°. Length has no influence, as the row with norms 3
    // and 5 shows. Two empty vectors agree in size but are refused all the same, and NaN is
    // reported like a zero magnitude.
    const Case cases[] = {
        {"itself", a, a, 0, {}},
        {"negation", a, scaled(a, -1), 2, {}},
        {"orthogonal unit vectors", voice(0), voice(90), 1, {}},
        {"norms 3 and 5 the same way", scaled(l2Normalized(a), 3), scaled(l2Normalized(a), 5), 0, {}},
        {"unit vectors at 60°", voice(0), voice(60), 0.5F, {}},
        {"two empty", empty, empty, kUtilitiesInfinity, {{LogLevel::error, "Invalid embeddings: a.count=0, b.count=0"}}},
        {"lengths differ", a, {1, 2}, kUtilitiesInfinity, {{LogLevel::error, "Invalid embeddings: a.count=4, b.count=2"}}},
        {"zero vector", zero, a, kUtilitiesInfinity, {{LogLevel::warning, "Zero magnitude embedding detected"}}},
        {"NaN", {kUtilitiesNaN, 1, 0, 0}, a, kUtilitiesInfinity, {{LogLevel::warning, "Zero magnitude embedding detected"}}},
    };
    for (const Case& c : cases) {
        // Created anew for each row, so the comparison below sees only the lines this one call
        // wrote.
        const CategoryLines log("SpeakerUtilities");
        const float distance = Utilities::cosineDistance(c.x, c.y);
        // Infinity needs plain equality, because the difference of two infinities is NaN and fits
        // no tolerance.
        if (std::isinf(c.distance))
            EXPECT_EQ(distance, c.distance) << c.name;
        else
            EXPECT_NEAR(distance, c.distance, 1e-6) << c.name;
        EXPECT_EQ(log.lines(), c.lines) << c.name;
    }
}

TEST(SpeakerUtilities, QualityTestsRunInOrder)
{
    const float inf = kUtilitiesInfinity;
    // Computed in float, about 0.0707, so that its shortest text has the same digits as the logged
    // magnitude.
    const float lowNorm = std::sqrt(0.05F * 0.05F + 0.05F * 0.05F);
    struct Case {
        const char* name;
        std::vector<float> embedding;
        bool valid;
        std::vector<LogLine> lines;
    };
    // The order is emptiness, then magnitude, then finiteness. NaN already fails the magnitude
    // test and is logged as "nan", while an infinite norm passes it and is caught only by the last
    // test. A norm of exactly 0.1 is refused, so the minimum is exclusive.
    const Case cases[] = {
        {"empty", {}, false, {{LogLevel::error, "Empty embedding"}}},
        {"norm below 0.1", {0.05F, 0.05F}, false,
            {{LogLevel::warning, "Low magnitude embedding: " + platform::shortestText(lowNorm)}}},
        {"norm exactly 0.1", {0.1F}, false, {{LogLevel::warning, "Low magnitude embedding: 0.1"}}},
        {"NaN fails on its magnitude", {kUtilitiesNaN, 1}, false, {{LogLevel::warning, "Low magnitude embedding: nan"}}},
        {"infinity passes the magnitude", {inf, 1}, false, {{LogLevel::error, "Embedding contains NaN or Inf"}}},
        {"good", {0.3F, 0.4F}, true, {}},
    };
    for (const Case& c : cases) {
        const CategoryLines log("SpeakerUtilities");
        EXPECT_EQ(Utilities::validateEmbedding(c.embedding, 0.1F), c.valid) << c.name;
        EXPECT_EQ(log.lines(), c.lines) << c.name;
    }
}

TEST(SpeakerUtilities, AssignmentDecisionTable)
{
    struct Case {
        float distance, duration;
        bool assign, update;
        const char* reason;
    };
    // Below 0.2 a match is assigned whatever its duration; at exactly 0.2 the duration starts to
    // count, so 0.5 s is refused there. Updating is stricter than assigning: 0.4 with 3.9 s
    // assigns without an update, 4.0 s at 0.45 allows one, and at 0.5 even 5 s does not. NaN fails
    // every comparison, including the one for being too far, and so ends at the last reason
    // although 5 s is long enough.
    const Case cases[] = {
        {0.1F, 0.5F, true, false, "Very high confidence match"},
        {0.1F, 4.0F, true, true, "Very high confidence match"},
        {0.19F, 0.0F, true, false, "Very high confidence match"},
        {0.2F, 5.0F, true, true, "Sufficient confidence and duration"},
        {0.2F, 0.5F, false, false, "Duration too short"},
        {0.45F, 4.0F, true, true, "Sufficient confidence and duration"},
        {0.5F, 5.0F, true, false, "Sufficient confidence and duration"},
        {0.4F, 5.0F, true, true, "Sufficient confidence and duration"},
        {0.4F, 3.9F, true, false, "Sufficient confidence and duration"},
        {0.5F, 1.0F, true, false, "Sufficient confidence and duration"},
        {0.5F, 0.5F, false, false, "Duration too short"},
        {0.65F, 5.0F, false, false, "Distance too far"},
        {kUtilitiesInfinity, 5.0F, false, false, "Distance too far"},
        {kUtilitiesNaN, 5.0F, false, false, "Duration too short"},
    };
    for (const Case& c : cases) {
        const auto decision = Utilities::makeAssignmentDecision(c.distance, c.duration, Utilities::AssignmentConfig::standard);
        const std::string label = platform::shortestText(c.distance) + " / " + platform::shortestText(c.duration);
        EXPECT_EQ(decision.shouldAssign, c.assign) << label;
        EXPECT_EQ(decision.shouldUpdate, c.update) << label;
        EXPECT_EQ(decision.reason, c.reason) << label;
        // NaN is unequal to itself, so its confidence cannot be compared this way. Infinity can:
        // both sides become negative infinity.
        if (!std::isnan(c.distance)) {
            EXPECT_EQ(decision.confidence, 1 - c.distance) << label;
        }
    }
    // The strict preset assigns only below 0.55.
    EXPECT_EQ(Utilities::makeAssignmentDecision(0.6F, 5, Utilities::AssignmentConfig::strict).reason, "Distance too far");
}

TEST(SpeakerUtilities, ClosestSpeakerTakesTheFirstOfEqualDistances)
{
    // The speaker "short" points the same way as the query but has 8 values, so its distance is
    // infinite and it must not win. The 30° and -30° voices have equal cosines, and the earlier
    // one, "a", is chosen; a comparison that also accepted equal distances would pick "b".
    const std::vector<Speaker> speakers{Speaker("far", std::nullopt, voice(80), 0),
        Speaker("short", std::nullopt, voice(0, 0, 1, 1, 8), 0), Speaker("a", std::nullopt, voice(30), 0),
        Speaker("b", std::nullopt, voice(-30), 0)};
    const auto [closest, distance] = Utilities::findClosestSpeaker(voice(0), speakers);
    ASSERT_TRUE(closest);
    EXPECT_EQ(closest->id(), "a");
    // The angle is 30°, giving 1 - 0.866, or about 0.134.
    EXPECT_NEAR(distance, 1 - std::cos(3.14159265F / 6), 1e-6);

    // With no candidates the distance stays at infinity, so a caller that only compares it with a
    // limit still finds no match.
    const auto [none, infinity] = Utilities::findClosestSpeaker(voice(0), {});
    EXPECT_FALSE(none);
    EXPECT_EQ(infinity, kUtilitiesInfinity);
}

TEST(SpeakerUtilities, CreationChecksDurationBeforeTheEmbedding)
{
    const auto& standard = Utilities::AssignmentConfig::standard;
    // One log spans the whole table, so its first line belongs to the first row and its last line
    // to the last row.
    const CategoryLines log("SpeakerUtilities");
    struct Case {
        float duration;
        std::vector<float> embedding;
        const char* reason;
    };
    // The first row breaks both rules, too short and empty, and the reason names only the
    // duration, which shows what is checked first. The third row has exactly 4.0 s and gets as far
    // as the embedding, so the minimum is inclusive.
    const Case failures[] = {
        {3.9F, {}, "Duration 3.9 < minimum 4.0"},
        {2.5F, voice(0), "Duration 2.5 < minimum 4.0"},
        {4.0F, {0.01F}, "Invalid embedding: failed quality checks"},
    };
    for (const Case& c : failures) {
        const auto result = Utilities::prepareSpeakerCreation("3", std::nullopt, c.duration, c.embedding, standard);
        // Yields null when the result holds creation parameters instead, so the ASSERT has to come
        // before the reason is read.
        const auto* failure = std::get_if<Utilities::SpeakerCreationFailure>(&result);
        ASSERT_TRUE(failure) << c.reason;
        EXPECT_EQ(failure->reason, c.reason);
        EXPECT_FALSE(Utilities::createSpeaker("3", std::nullopt, c.duration, c.embedding, standard));
    }
    EXPECT_EQ(log.lines().back(), (LogLine{LogLevel::error, "Failed to create speaker: Invalid embedding: failed quality checks"}));
    EXPECT_EQ(log.lines()[0], (LogLine{LogLevel::error, "Failed to create speaker: Duration 3.9 < minimum 4.0"}));

    // std::get throws if the preparation failed, which ends the test here. Without a name, one is
    // formed from the id, and the embedding of norm 5 is returned at unit length.
    const auto params = std::get<Utilities::SpeakerCreationParams>(
        Utilities::prepareSpeakerCreation("3", std::nullopt, 4.0F, voice(0, 0, 1, 5), standard));
    EXPECT_EQ(params.name, "Speaker 3");
    EXPECT_EQ(params.embedding, l2Normalized(voice(0, 0, 1, 5)));
    EXPECT_EQ(params.createdAt, params.updatedAt);

    const auto speaker = Utilities::createSpeaker("3", std::string("Ann"), 6, voice(45, 0, 1, 2), standard);
    ASSERT_TRUE(speaker);
    EXPECT_EQ(speaker->id(), "3");
    EXPECT_EQ(speaker->name, "Ann");
    EXPECT_EQ(speaker->duration, 6);
    EXPECT_EQ(speaker->updateCount, 1);
    EXPECT_TRUE(speaker->rawEmbeddings.empty());
    EXPECT_FALSE(speaker->isPermanent);
    EXPECT_NEAR(speaker->currentEmbedding[0], std::sqrt(0.5F), 1e-6);
}

TEST(SpeakerUtilities, HistoryOutsideASpeaker)
{
    const auto segment = platform::Uuid::random();
    struct Case {
        size_t before;
        int64_t maxCount;
        size_t after;
        bool recalculate;
    };
    // A full history loses one entry for the one added, so 60 entries under a limit of 50 stay at
    // 60 and are not cut down to it. Recalculation is requested in the rows that end with three or
    // more entries, not in those that end with one or two.
    const Case cases[] = {{60, 50, 60, true}, {50, 50, 50, true}, {2, 50, 3, true}, {1, 50, 2, false},
        {0, 50, 1, false}, {1, 1, 1, false}};
    for (const Case& c : cases) {
        const auto entries = history(c.before, kHistoryStart);
        const auto result = Utilities::addRawEmbedding(entries, segment, voice(0, 0, 1, 4), kHistoryStart, c.maxCount);
        ASSERT_TRUE(result) << c.before;
        EXPECT_EQ(result->first.size(), c.after) << c.before;
        EXPECT_EQ(result->second, c.recalculate) << c.before;
        // The new entry goes to the end even though its timestamp equals that of the oldest one:
        // adding does not sort by time.
        EXPECT_EQ(result->first.back().segmentId, segment);
        EXPECT_EQ(result->first.back().embedding, voice(0));
        // The second condition guards entries[1]; in the row with one entry and a limit of 1 there
        // is no second entry to compare with.
        if (c.before >= static_cast<size_t>(c.maxCount) && c.before > 1) {
            EXPECT_EQ(result->first.front().segmentId, entries[1].segmentId) << "one entry dropped";
        }
    }

    CategoryLines log("SpeakerUtilities");
    for (const int64_t limit : {0, -3}) {
        EXPECT_FALSE(Utilities::addRawEmbedding({}, segment, voice(0), kHistoryStart, limit));
        EXPECT_EQ(log.lines().back(), (LogLine{LogLevel::error, "Invalid history limit: " + std::to_string(limit)}));
    }
    // Drops the lines about the limits, so the exact comparison below sees only the two from the
    // next call: first the quality check's, then the one naming the segment.
    log.clear();
    EXPECT_FALSE(Utilities::addRawEmbedding({}, segment, {0, 0}, kHistoryStart, 50));
    EXPECT_EQ(log.lines(), (std::vector<LogLine>{{LogLevel::warning, "Low magnitude embedding: 0.0"}, {LogLevel::warning, "Invalid embedding for segment " + segment.toString()}}));

    const auto entries = history(3, kHistoryStart);
    // Taking out the middle entry must leave the neighbours in their order. An id that is not
    // present returns the history unchanged with no removed entry.
    const auto [remaining, removed] = Utilities::removeRawEmbedding(entries[1].segmentId, entries);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->segmentId, entries[1].segmentId);
    ASSERT_EQ(remaining.size(), 2U);
    EXPECT_EQ(remaining[1].segmentId, entries[2].segmentId);
    const auto [unchanged, none] = Utilities::removeRawEmbedding(segment, entries);
    EXPECT_FALSE(none);
    EXPECT_EQ(unchanged.size(), 3U);
}

TEST(SpeakerUtilities, MovingAverageAndSegmentUpdate)
{
    // Both inputs are normalised before blending, so norms 2 and 7 do not matter and equal weights
    // meet at 45°. Blending them raw would give (1, 3.5), or about (0.27, 0.96) at unit length.
    const auto blended = Utilities::updateEmbedding(voice(0, 0, 1, 2), voice(90, 0, 1, 7), 0.5F);
    ASSERT_TRUE(blended);
    EXPECT_NEAR((*blended)[0], std::sqrt(0.5F), 1e-6);
    EXPECT_NEAR((*blended)[1], std::sqrt(0.5F), 1e-6);

    const CategoryLines log("SpeakerUtilities");
    // The three refusals are empty vectors, different lengths, and an addition without any
    // magnitude to normalise by.
    const std::pair<std::vector<float>, std::vector<float>> refused[] = {
        {{}, {}}, {voice(0), {1, 0}}, {voice(0), std::vector<float>(256, 0.0F)}};
    for (const auto& [current, added] : refused) {
        EXPECT_FALSE(Utilities::updateEmbedding(current, added, 0.9F));
        EXPECT_EQ(log.lines().back(), (LogLine{LogLevel::error, "Invalid embeddings for update"}));
    }

    const auto segment = platform::Uuid::random();
    const auto entries = history(2, kHistoryStart);
    // The segment lasts 0.5 s against a minimum of 1 s, so nothing is returned, not even an
    // extended history.
    EXPECT_FALSE(Utilities::updateSpeakerEmbedding(voice(0), entries, voice(90), segment, 1, 0.5F, 0.9F, 1.0F));
    const auto update = Utilities::updateSpeakerEmbedding(voice(0), entries, voice(90, 0, 1, 3), segment, 1, 2, 0.9F, 1);
    ASSERT_TRUE(update);
    ASSERT_TRUE(update->updatedMainEmbedding);
    // The blend starts from the main embedding passed in, giving about (0.994, 0.110), unlike
    // Speaker::updateMainEmbedding, which recalculates from the history first. Here recalculation
    // is only signalled through shouldRecalculate and left to the caller.
    EXPECT_EQ(*update->updatedMainEmbedding, *Utilities::updateEmbedding(voice(0), voice(90), 0.9F));
    EXPECT_EQ(update->updatedRawEmbeddings.size(), 3U);
    EXPECT_EQ(update->updatedRawEmbeddings.back().segmentId, segment);
    EXPECT_EQ(update->updatedDuration, 3);
    EXPECT_TRUE(update->shouldRecalculate);

    // A main embedding of another length: history and time, no main embedding.
    const auto odd = Utilities::updateSpeakerEmbedding(voice(0, 0, 1, 1, 8), {}, voice(90), segment, 1, 2, 0.9F, 1);
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->updatedMainEmbedding);
    EXPECT_EQ(odd->updatedRawEmbeddings.size(), 1U);
    EXPECT_FALSE(odd->shouldRecalculate);
    EXPECT_EQ(odd->updatedDuration, 3);
}

TEST(SpeakerUtilities, AveragingAndJoiningHistories)
{
    EXPECT_FALSE(Utilities::averageEmbeddings({}));
    // The first vector fixes the length, so an empty one in front refuses the whole list although
    // a usable one follows.
    EXPECT_FALSE(Utilities::averageEmbeddings(std::vector<std::vector<float>>{{}, {1}}));
    // The three-value vector does not match the first and is skipped; (2, 0) and (0, 2) average to
    // (1, 1), which normalises to about (0.707, 0.707).
    const auto average = Utilities::averageEmbeddings(std::vector<std::vector<float>>{{2, 0}, {1, 2, 3}, {0, 2}});
    ASSERT_TRUE(average);
    EXPECT_NEAR((*average)[0], std::sqrt(0.5F), 1e-6);
    EXPECT_NEAR((*average)[1], std::sqrt(0.5F), 1e-6);

    const auto older = history(3, kHistoryStart, 0);
    const auto newer = history(2, kHistoryStart + std::chrono::seconds(10), 10);
    struct Case {
        int64_t maxCount;
        std::vector<platform::Uuid> kept;
    };
    // Five entries fit a limit of 5 without a cut; 4 drops the oldest and 1 keeps just the newest.
    // Zero is a valid limit that leaves an empty history, whereas a negative one is refused.
    const Case cases[] = {
        {50, {older[0].segmentId, older[1].segmentId, older[2].segmentId, newer[0].segmentId, newer[1].segmentId}},
        {5, {older[0].segmentId, older[1].segmentId, older[2].segmentId, newer[0].segmentId, newer[1].segmentId}},
        {4, {older[1].segmentId, older[2].segmentId, newer[0].segmentId, newer[1].segmentId}},
        {1, {newer[1].segmentId}},
        {0, {}},
    };
    for (const Case& c : cases) {
        // Newer entries first in the join: the cut still keeps time order.
        for (const bool newerFirst : {false, true}) {
            // The durations change places together with the histories, so the sum is 3.5 either
            // way.
            const auto merged = newerFirst ? Utilities::mergeSpeakerData(newer, older, 1.5F, 2, c.maxCount)
                                           : Utilities::mergeSpeakerData(older, newer, 2, 1.5F, c.maxCount);
            ASSERT_TRUE(merged);
            std::vector<platform::Uuid> ids;
            for (const auto& e : merged->rawEmbeddings)
                ids.push_back(e.segmentId);
            // At a limit of 5 or more nothing is cut, so nothing is sorted and the newer entries
            // stay in front. Below that, both join orders must give the same ids.
            if (newerFirst && static_cast<size_t>(c.maxCount) >= 5)
                EXPECT_EQ(ids.front(), newer[0].segmentId) << "short joins keep their order";
            else
                EXPECT_EQ(ids, c.kept) << c.maxCount;
            EXPECT_EQ(merged->duration, 3.5F);
            // An empty result has nothing to average, so a limit of 0 leaves the main embedding
            // unset while the duration is still added up.
            EXPECT_EQ(merged->mainEmbedding.has_value(), !c.kept.empty());
            if (merged->mainEmbedding) {
                EXPECT_EQ(*merged->mainEmbedding, *Utilities::averageEmbeddings(embeddingsOf(merged->rawEmbeddings)));
            }
        }
    }
    const CategoryLines log("SpeakerUtilities");
    EXPECT_FALSE(Utilities::mergeSpeakerData(older, newer, 1, 1, -1));
    EXPECT_EQ(log.lines(), (std::vector<LogLine>{{LogLevel::error, "Invalid history limit: -1"}}));
}
