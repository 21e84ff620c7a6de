/*
 * Checks how speaker records hold and change their data: Speaker, its RawEmbedding history, and
 * the SendableSpeaker snapshot taken from it. Many tests fill the public rawEmbeddings field
 * directly, which sets up a history without running the update logic, then call one operation and
 * compare centroid, dates, counters and entry order. The helpers recompute the expected centroid
 * independently of the class, so unit length and entry selection are checked against plain
 * arithmetic. Dates are usually pinned to kHistoryStart, so that a changed updatedAt shows whether
 * an operation touched the record. The last tests cover identity, numeric snapshot ids and the
 * JSON form.
 */
#include "SpeakerDatabaseTestSupport.h"

#include "ZerrantAudio/Diarizer/Offline/OfflineReconstruction.h"
#include "ZerrantAudio/Diarizer/SpeakerDatabase/SendableSpeaker.h"
#include "ZerrantAudio/Diarizer/SpeakerDatabase/Speaker.h"

#include "Platform/Values/Json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>

using namespace zerrant;
using namespace zerrant::testsupport;
using std::chrono::seconds;

namespace {

// Gives the expected centroid: the average, scaled to unit length. The list must not be empty and
// no vector may be longer than the first, because the first sets the size of the sum. For unit
// vectors at 0° and 90° the average (0.5, 0.5) becomes about (0.707, 0.707).
std::vector<float> mean(const std::vector<std::vector<float>>& vectors)
{
    std::vector<float> sum(vectors.front().size(), 0.0F);
    for (const auto& v : vectors)
        for (size_t i = 0; i < v.size(); ++i)
            sum[i] += v[i] / static_cast<float>(vectors.size());
    return l2Normalized(sum);
}

// The size check is an ASSERT, so a mismatch leaves this helper before the loop can index past the
// shorter vector. It returns from the helper only; the calling test carries on.
void expectNear(const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5) << what << " at " << i;
}

// Reduces a history to its ids in order, so one comparison covers which entries were kept and how
// they are arranged.
std::vector<platform::Uuid> segmentIds(const std::vector<RawEmbedding>& entries)
{
    std::vector<platform::Uuid> ids;
    for (const auto& e : entries)
        ids.push_back(e.segmentId);
    return ids;
}

} // namespace

TEST(SpeakerRecords, InitialiserFillsAbsentIdNameAndDates)
{
    // The embedding (3, 4) has norm 5, so it must be stored as (0.6, 0.8).
    const Speaker anonymous(std::nullopt, std::nullopt, {3, 4}, 2.5F);
    EXPECT_TRUE(platform::Uuid::fromString(anonymous.id()));
    EXPECT_EQ(anonymous.name, anonymous.id());
    // Both absent dates must be the same instant; filling them from two separate clock readings
    // could make this fail.
    EXPECT_EQ(anonymous.createdAt, anonymous.updatedAt);
    EXPECT_EQ(anonymous.currentEmbedding, (std::vector<float>{0.6F, 0.8F}));
    EXPECT_EQ(anonymous.updateCount, 1);
    EXPECT_TRUE(anonymous.rawEmbeddings.empty());

    const Speaker named(std::nullopt, "Ann", {1}, 0);
    EXPECT_TRUE(platform::Uuid::fromString(named.id()));
    EXPECT_EQ(named.name, "Ann");
    EXPECT_NE(named.id(), anonymous.id());

    // Only createdAt is given here, so updatedAt must fall back to the current time, not copy
    // createdAt. The empty embedding has no norm to divide by and has to stay empty.
    const Speaker given("7", std::nullopt, {}, 1, kHistoryStart, std::nullopt, true);
    EXPECT_EQ(given.name, "7");
    EXPECT_EQ(given.createdAt, kHistoryStart);
    EXPECT_GT(given.updatedAt, kHistoryStart);
    EXPECT_TRUE(given.isPermanent);
    EXPECT_TRUE(given.currentEmbedding.empty());
}

TEST(SpeakerRecords, HistoryKeepsItsLimitAndIgnoresSilence)
{
    Speaker speaker("1", std::nullopt, voice(0), 0);
    // Fills the history to exactly its limit of 50, so the next addition has to evict one entry.
    speaker.rawEmbeddings = history(50, kHistoryStart);
    const auto first = speaker.rawEmbeddings[0].segmentId;
    const RawEmbedding added(platform::Uuid::random(), voice(90), kHistoryStart + seconds(100));
    speaker.addRawEmbedding(added);
    EXPECT_EQ(speaker.rawEmbeddings.size(), 50U);
    // With the size unchanged, a different front id shows that the entry dropped was the oldest
    // one.
    EXPECT_NE(speaker.rawEmbeddings.front().segmentId, first);
    EXPECT_EQ(speaker.rawEmbeddings.back().segmentId, added.segmentId);

    // Sums of squares of 0.01 or less (norm 0.1 or less) and NaN change nothing.
    const std::vector<float> silent[] = {std::vector<float>(256, 0.0F), voice(0, 0, 1, 0.099F),
        voice(0, 0, 1, std::numeric_limits<float>::quiet_NaN())};
    for (const auto& embedding : silent) {
        Speaker quiet("2", std::nullopt, voice(0), 1);
        quiet.rawEmbeddings = history(2, kHistoryStart);
        const auto before = quiet;
        // The vector is put straight into the field so that it reaches addRawEmbedding exactly as
        // listed, without passing through the other constructor.
        RawEmbedding raw;
        raw.embedding = embedding;
        quiet.addRawEmbedding(raw);
        // A duration of 3 is passed on purpose: if the silent segment were counted, the total
        // would be 4 instead of 1.
        quiet.updateMainEmbedding(embedding, platform::Uuid::random(), 3, 0.9F);
        EXPECT_EQ(quiet.rawEmbeddings.size(), 2U);
        EXPECT_EQ(quiet.updateCount, 1);
        EXPECT_EQ(quiet.duration, 1);
        EXPECT_EQ(quiet.updatedAt, before.updatedAt);
        EXPECT_EQ(quiet.currentEmbedding, before.currentEmbedding);
    }
}

TEST(SpeakerRecords, CentroidIsTheMeanOfEntriesAsLongAsTheFirst)
{
    // Both dates are pinned to the past, so any write to updatedAt becomes visible below.
    Speaker speaker("1", std::nullopt, voice(45), 0, kHistoryStart, kHistoryStart);
    speaker.recalculateMainEmbedding();
    EXPECT_EQ(speaker.updatedAt, kHistoryStart) << "an empty history changes nothing";
    EXPECT_EQ(speaker.currentEmbedding, l2Normalized(voice(45)));

    // The first entry has 256 values and so decides which entries count. The 192-value one in the
    // middle is left out, and the centroid comes from 0° and 90° alone.
    speaker.rawEmbeddings = {RawEmbedding(platform::Uuid::random(), voice(0), kHistoryStart),
        RawEmbedding(platform::Uuid::random(), voice(0, 0, 1, 1, 192), kHistoryStart),
        RawEmbedding(platform::Uuid::random(), voice(90), kHistoryStart)};
    speaker.recalculateMainEmbedding();
    expectNear(speaker.currentEmbedding, mean({voice(0), voice(90)}), "256-value entries only");
    EXPECT_GT(speaker.updatedAt, kHistoryStart);

    // Index 2 is the 90° entry. Removal recalculates by itself, with no further call: of the two
    // entries left only voice(0) has the leading length, so the centroid returns to it.
    const auto removed = speaker.removeRawEmbedding(speaker.rawEmbeddings[2].segmentId);
    ASSERT_TRUE(removed);
    expectNear(speaker.currentEmbedding, l2Normalized(voice(0)), "after removal");
    // An unknown id yields an empty result and leaves the history at two entries.
    EXPECT_FALSE(speaker.removeRawEmbedding(platform::Uuid::random()));
    EXPECT_EQ(speaker.rawEmbeddings.size(), 2U);
}

TEST(SpeakerRecords, SegmentUpdateBlendsOnTopOfTheRecalculatedCentroid)
{
    Speaker speaker("1", std::nullopt, voice(0), 2);
    speaker.rawEmbeddings = {RawEmbedding(platform::Uuid::random(), voice(0), kHistoryStart)};
    const auto segment = platform::Uuid::random();
    // The segment has norm 3 and must be normalised before it is stored or blended; otherwise it
    // would pull the centroid three times as hard as the existing entry.
    speaker.updateMainEmbedding(voice(90, 0, 1, 3), segment, 1.5F, 0.9F);

    // The order matters: the segment joins the history first, the centroid is recalculated to
    // about (0.707, 0.707), and only then is the segment blended in at 0.1. That gives (0.636,
    // 0.736), or about (0.654, 0.757) at unit length. Blending onto the old centroid would give
    // about (0.994, 0.110) instead.
    const auto centroid = mean({voice(0), voice(90)});
    std::vector<float> blended(256);
    for (size_t i = 0; i < 256; ++i)
        blended[i] = 0.9F * centroid[i] + 0.1F * voice(90)[i];
    expectNear(speaker.currentEmbedding, l2Normalized(blended), "blend");
    EXPECT_EQ(speaker.duration, 3.5F);
    EXPECT_EQ(speaker.updateCount, 2);
    ASSERT_EQ(speaker.rawEmbeddings.size(), 2U);
    EXPECT_EQ(speaker.rawEmbeddings.back().segmentId, segment);
    expectNear(speaker.rawEmbeddings.back().embedding, voice(90), "the entry is normalised");

    // A centroid of another length than the segment stays as the history left it.
    Speaker odd("2", std::nullopt, voice(0), 0);
    // The 192-value entry comes first, so it sets the centroid's length and the new 256-value
    // entry is left out of the mean. The blend is then skipped because the lengths differ, yet the
    // update still counts.
    odd.rawEmbeddings = {RawEmbedding(platform::Uuid::random(), voice(0, 0, 1, 1, 192), kHistoryStart)};
    odd.updateMainEmbedding(voice(90), platform::Uuid::random(), 1, 0.9F);
    expectNear(odd.currentEmbedding, l2Normalized(voice(0, 0, 1, 1, 192)), "foreign length");
    EXPECT_EQ(odd.updateCount, 2);
}

TEST(SpeakerRecords, MergeKeepsTheNewestFiftyInTimeOrder)
{
    struct Case {
        size_t mine, theirs;
        bool theirsNewer;
        size_t kept;
    };
    // The kept count is the joined size capped at 50: 30+30 loses the ten oldest, 20+20 loses
    // none, and 50+1 loses exactly one.
    const Case cases[] = {{30, 30, true, 50}, {30, 30, false, 50}, {20, 20, true, 40}, {20, 20, false, 40},
        {50, 1, true, 50}};
    for (const Case& c : cases) {
        // The 1000-second gap is far longer than either history, so the two time ranges never
        // interleave and it is clear which side loses entries.
        const auto mineStart = c.theirsNewer ? kHistoryStart : kHistoryStart + seconds(1000);
        const auto theirsStart = c.theirsNewer ? kHistoryStart + seconds(1000) : kHistoryStart;
        Speaker mine("1", "Mine", voice(0), 2, kHistoryStart, kHistoryStart, true);
        mine.rawEmbeddings = history(c.mine, mineStart, 0);
        mine.updateCount = 3;
        Speaker theirs("2", "Theirs", voice(90), 5);
        theirs.rawEmbeddings = history(c.theirs, theirsStart, 100);
        theirs.updateCount = 4;

        // Copied before the merge, because merge rewrites mine.rawEmbeddings in place.
        auto joined = mine.rawEmbeddings;
        joined.insert(joined.end(), theirs.rawEmbeddings.begin(), theirs.rawEmbeddings.end());
        auto expected = joined;
        // Sorting belongs to the cut only. A join that fits, such as 20+20, keeps mine first and
        // theirs after it, even when theirs is older.
        if (joined.size() > 50) {
            // The newest, oldest first.
            std::stable_sort(expected.begin(), expected.end(),
                [](const auto& a, const auto& b) { return a.timestamp < b.timestamp; });
            expected.erase(expected.begin(), expected.end() - 50);
        }
        mine.merge(theirs);
        const std::string label = std::to_string(c.mine) + "+" + std::to_string(c.theirs);
        ASSERT_EQ(mine.rawEmbeddings.size(), c.kept) << label;
        EXPECT_EQ(segmentIds(mine.rawEmbeddings), segmentIds(expected)) << label;
        // Time order is checked only where the join was cut; the uncut 20+20 case with older
        // entries from theirs is legitimately out of order.
        for (size_t i = 1; i < mine.rawEmbeddings.size() && joined.size() > 50; ++i)
            EXPECT_LE(mine.rawEmbeddings[i - 1].timestamp, mine.rawEmbeddings[i].timestamp) << label;
        // Durations add up as 2 + 5 and update counts as 3 + 4, while name, id, creation date and
        // permanence stay those of the receiving speaker.
        EXPECT_EQ(mine.duration, 7);
        EXPECT_EQ(mine.updateCount, 7);
        EXPECT_EQ(mine.name, "Mine");
        EXPECT_EQ(mine.id(), "1");
        EXPECT_EQ(mine.createdAt, kHistoryStart);
        EXPECT_TRUE(mine.isPermanent);
        // The centroid is taken over the entries that survived, so those cut away no longer
        // influence it.
        expectNear(mine.currentEmbedding, mean(embeddingsOf(mine.rawEmbeddings)), label.c_str());

        if (mine.rawEmbeddings.size() == 50) {
            // The next addition evicts the oldest entry, never the newest.
            const auto newest = mine.rawEmbeddings.back().segmentId;
            const auto oldest = mine.rawEmbeddings.front().segmentId;
            // Eviction takes the front entry, which is the oldest only because the cut left the
            // history sorted. After it, the former newest moves from index 49 to 48.
            mine.addRawEmbedding(RawEmbedding(platform::Uuid::random(), voice(10), kHistoryStart + seconds(5000)));
            EXPECT_EQ(mine.rawEmbeddings[48].segmentId, newest) << label;
            EXPECT_NE(mine.rawEmbeddings.front().segmentId, oldest) << label;
        }
    }
    Speaker renamed("1", "Mine", voice(0), 0);
    renamed.merge(Speaker("2", "Theirs", voice(0), 0), std::string("Both"));
    EXPECT_EQ(renamed.name, "Both");
}

TEST(SpeakerRecords, EqualityAndHashFollowTheId)
{
    const Speaker a("5", "Ann", voice(0), 1);
    const Speaker b("5", "Bob", voice(90), 9);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<Speaker>{}(a), std::hash<Speaker>{}(b));
    EXPECT_NE(a, Speaker("6", "Ann", voice(0), 1));

    // A snapshot compares more than its id: x and y differ in name alone and are unequal, while z
    // differs from x in other values and is still equal. The hash leaves the name out, which is
    // allowed, since only equal objects are required to hash alike.
    const SendableSpeaker x(5, "Ann", 1, {}, kHistoryStart, kHistoryStart);
    const SendableSpeaker y(5, "Bob", 1, {}, kHistoryStart, kHistoryStart);
    const SendableSpeaker z(5, "Ann", 9, {1}, kHistoryStart + seconds(1), kHistoryStart);
    EXPECT_NE(x, y);
    EXPECT_EQ(std::hash<SendableSpeaker>{}(x), std::hash<SendableSpeaker>{}(y));
    EXPECT_EQ(x, z);
}

TEST(SpeakerRecords, SnapshotIdsReadDecimalTextOrHashTheId)
{
    const std::pair<std::string, int64_t> numeric[] = {{"7", 7}, {"-12", -12}, {"+5", 5}, {"007", 7},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()}};
    for (const auto& [id, value] : numeric)
        EXPECT_EQ(Speaker(id, "", {}, 0).toSendable().id, value) << id;

    // Text that is not entirely a decimal number within int64_t falls back to a hash;
    // 9223372036854775808 is one above the maximum. The hash must be non-negative and depend on
    // the id alone, so a different name gives the same value.
    for (const std::string id : {"7a", "", "9223372036854775808", " 7", "+-5", "Speaker 1"}) {
        const auto snapshot = Speaker(id, "", {}, 0).toSendable();
        EXPECT_GE(snapshot.id, 0) << id;
        EXPECT_EQ(Speaker(id, "other", {}, 0).toSendable().id, snapshot.id) << id;
    }

    // An empty name makes displayName fall back to the number, giving "Speaker #7".
    Speaker speaker("7", "", voice(30), 4, kHistoryStart, kHistoryStart + seconds(2));
    const auto snapshot = speaker.toSendable();
    EXPECT_EQ(snapshot.displayName(), "Speaker #7");
    EXPECT_EQ(snapshot.mainEmbedding, speaker.currentEmbedding);
    EXPECT_EQ(snapshot.duration, 4);
    EXPECT_EQ(snapshot.createdAt, kHistoryStart);
    EXPECT_EQ(snapshot.updatedAt, kHistoryStart + seconds(2));
    speaker.name = "Ann";
    EXPECT_EQ(speaker.toSendable().displayName(), "Ann");
}

TEST(SpeakerRecords, JsonFormsKeepKeyOrderAndRequireEveryKey)
{
    Speaker speaker("3", "Ann", {0.6F, 0.8F}, 2.5F, kHistoryStart, kHistoryStart + seconds(1), true);
    speaker.rawEmbeddings = history(2, kHistoryStart);
    speaker.updateCount = 4;
    for (auto encoding : {platform::DateEncoding::secondsSinceReferenceDate, platform::DateEncoding::iso8601}) {
        // The scope has to be open during both writing and reading, since the dates in each
        // direction follow the encoding in force.
        const platform::ScopedDateEncoding scope(encoding);
        const platform::Json json = speaker;
        std::vector<std::string> keys;
        for (const auto& item : json.items())
            keys.push_back(item.key());
        // The comparison is by position, so adding or reordering a field in the JSON form breaks
        // this test even if reading still works.
        EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "currentEmbedding", "duration", "createdAt", "updatedAt", "updateCount", "rawEmbeddings", "isPermanent"}));
        EXPECT_EQ(json["createdAt"], platform::encodeDate(kHistoryStart, encoding));
        const auto back = json.get<Speaker>();
        EXPECT_EQ(back.id(), "3");
        EXPECT_EQ(back.name, "Ann");
        EXPECT_EQ(back.currentEmbedding, speaker.currentEmbedding);
        EXPECT_EQ(back.duration, 2.5F);
        EXPECT_EQ(back.updatedAt, kHistoryStart + seconds(1));
        EXPECT_EQ(back.updateCount, 4);
        EXPECT_TRUE(back.isPermanent);
        EXPECT_EQ(segmentIds(back.rawEmbeddings), segmentIds(speaker.rawEmbeddings));
        EXPECT_EQ(back.rawEmbeddings[1].timestamp, kHistoryStart + seconds(1));
    }

    // Reading keeps values as they come: nothing normalised or trimmed.
    platform::Json raw = RawEmbedding(platform::Uuid::random(), {1}, kHistoryStart);
    // Norm 5 would turn into (0.6, 0.8) if reading normalised. The unknown key added next must be
    // ignored, not rejected.
    raw["embedding"] = {3, 4};
    raw["extra"] = true;
    EXPECT_EQ(raw.get<RawEmbedding>().embedding, (std::vector<float>{3, 4}));

    // Even a flag with an obvious default is required: a missing key throws and is not read as
    // false.
    platform::Json withoutFlag = speaker;
    withoutFlag.erase("isPermanent");
    EXPECT_THROW(withoutFlag.get<Speaker>(), platform::JsonError);
    platform::Json withoutTime = raw;
    withoutTime.erase("timestamp");
    EXPECT_THROW(withoutTime.get<RawEmbedding>(), platform::JsonError);
}
