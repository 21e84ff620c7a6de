/*
 * Pins how SpeakerManager assigns voices to speakers, preloads, merges, updates and removes them,
 * and how it counts ids. A test typically builds a manager, seeds it through known() and
 * upsertSpeaker, then opens a CategoryLines so that the lines compared belong to the calls under
 * test. State is read back through getSpeaker, speakerIds and the counters, and the log text is
 * matched word for word in most places, so rewording a message breaks tests here. Voices are unit
 * vectors set by an angle, which makes a distance predictable: 1 − cos of the angle between two of
 * them.
 */
#include "SpeakerDatabaseTestSupport.h"

#include "ZerrantAudio/Diarizer/Offline/OfflineReconstruction.h"
#include "ZerrantAudio/Diarizer/SpeakerDatabase/SpeakerManager.h"
#include "ZerrantAudio/Diarizer/SpeakerDatabase/SpeakerUtilities.h"

#include "Platform/Values/NumberText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>

using namespace zerrant;
using namespace zerrant::testsupport;
using platform::LogLevel;
using std::chrono::seconds;

namespace {

// Gives the tests one common set of limits. The first two are the speaker and embedding thresholds
// on the distance, the third is the shortest segment, in seconds, that may found a speaker.
// Expectations such as the refusal at 0.99 s depend on these numbers.
SpeakerManager makeManager()
{
    return SpeakerManager(0.65F, 0.45F, 1.0F, 2.0F);
}

// Builds a stored speaker with one second of duration, an update count of 1 and an empty history.
// Both timestamps are the fixed past time, so an assignment made during the test shows up as a
// later updatedAt. An empty name becomes "Known " plus the id.
Speaker known(const std::string& id, double degrees, bool permanent = false, const std::string& name = "")
{
    Speaker speaker(id, name.empty() ? "Known " + id : name, voice(degrees), 1, kHistoryStart, kHistoryStart, permanent);
    return speaker;
}

// Keeps the order of the list, so a comparison also checks how the manager sorted it.
std::vector<std::string> ids(const std::vector<Speaker>& speakers)
{
    std::vector<std::string> result;
    for (const auto& s : speakers)
        result.push_back(s.id());
    return result;
}

} // namespace

TEST(SpeakerManager, FirstSpeakerIsFoundedAtTheMinimumDuration)
{
    auto manager = makeManager();
    const CategoryLines log("SpeakerManager");
    // Just under the minimum of 1.0 s, with an empty database, so there is no speaker to fall back
    // on. The refusal must not use up an id: the next founding still gets "1".
    EXPECT_FALSE(manager.assignSpeaker(voice(0), 0.99F));
    EXPECT_EQ(log.lines(), (std::vector<LogLine>{{LogLevel::debug, "Audio segment too short (0.99s) to create new speaker"}}));
    EXPECT_EQ(manager.speakerCount(), 0);

    // Exactly the minimum duration is enough. The voice is three times unit length, and the stored
    // embedding is expected back at length 1, so founding normalises its input.
    const auto speaker = manager.assignSpeaker(voice(0, 0, 1, 3), 1.0F);
    ASSERT_TRUE(speaker);
    EXPECT_EQ(speaker->id(), "1");
    EXPECT_EQ(speaker->name, "Speaker 1");
    EXPECT_EQ(speaker->updateCount, 1);
    EXPECT_EQ(speaker->duration, 1.0F);
    ASSERT_EQ(speaker->rawEmbeddings.size(), 1U);
    EXPECT_EQ(speaker->currentEmbedding, voice(0));
    // With an empty database there is nothing to measure against, hence the infinite distance in
    // the line.
    EXPECT_EQ(log.lines().back(), (LogLine{LogLevel::info, "Created new speaker 1 (distance to closest: inf)"}));
    EXPECT_EQ(manager.nextSpeakerId(), 2);
    EXPECT_EQ(manager.highestSpeakerId(), 1);

    // At 90° the distance is 1 − cos 90° = 1.0, beyond the speaker threshold of 0.65, so a second
    // speaker is founded.
    const auto second = manager.assignSpeaker(voice(90), 1.5F);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id(), "2");
    EXPECT_EQ(log.lines().back(), (LogLine{LogLevel::info, "Created new speaker 2 (distance to closest: 1.0)"}));
    // A short segment close to a known speaker is still assigned.
    EXPECT_EQ(manager.assignSpeaker(voice(2), 0.1F)->id(), "1");
}

TEST(SpeakerManager, EmbeddingsOfAnotherSizeAreRefused)
{
    // One value below and one above the expected 256, so both sides of the size check are covered.
    for (const size_t size : {255U, 257U}) {
        auto manager = makeManager();
        const CategoryLines log("SpeakerManager");
        // Five seconds is long enough to found a speaker, which leaves the size as the reason for
        // the refusal.
        EXPECT_FALSE(manager.assignSpeaker(voice(0, 0, 1, 1, size), 5));
        Speaker odd("x", std::nullopt, voice(0, 0, 1, 1, size), 1);
        // Preloading skips the bad entry with a warning and carries on to its closing line,
        // whereas assignment reports an error. The next id stays 1.
        manager.initializeKnownSpeakers({odd}, SpeakerInitializationMode::skip, true);
        EXPECT_EQ(manager.speakerCount(), 0);
        const std::string count = std::to_string(size);
        EXPECT_EQ(log.lines(), (std::vector<LogLine>{{LogLevel::error, "Invalid embedding size: " + count}, {LogLevel::warning, "Skipping speaker x - invalid embedding size: " + count}, {LogLevel::info, "Initialized with 0 known speakers, next ID will be: 1"}}));
    }
}

// Covers the three results an assignment can have by distance, each tested right on its boundary,
// then the order of search results and the answer when nothing is near enough.
TEST(SpeakerManager, DistanceBandsAtTheirExactThresholds)
{
    const auto query = voice(40, 0, 1, 2);
    // Computed with the manager's own distance function on the normalised query, so the thresholds
    // below can equal the distance to the last bit. At 40° it is about 0.234; a constant typed by
    // hand could miss the boundary by a rounding step.
    const float d = SpeakerUtilities::cosineDistance(l2Normalized(query), voice(0));
    // Refined: the stored embedding, history and update count change along with the duration.
    // Credited: the duration and updatedAt change, the voice does not. Founded: the stored speaker
    // is untouched and a new one appears.
    enum Outcome {
        refined,
        credited,
        founded
    };
    struct Case {
        const char* name;
        float speakerThreshold, embeddingThreshold;
        Outcome outcome;
    };
    // The next float above the distance is the tightest threshold that still lies over it.
    // Together with the rows that use the distance itself, it shows that assignment compares
    // strictly: a distance equal to a threshold does not pass it.
    const float above = std::nextafter(d, 2.0F);
    const Case cases[] = {
        {"below both", above, above, refined},
        {"at the embedding threshold", above, d, credited},
        {"at the speaker threshold", d, d, founded},
    };
    for (const Case& c : cases) {
        SpeakerManager manager(c.speakerThreshold, c.embeddingThreshold, 1, 0);
        manager.upsertSpeaker(known("1", 0));
        // Held by value, so the assignment below cannot alter what the later comparisons use.
        const auto before = *manager.getSpeaker("1");
        // The searches take the threshold inclusively.
        EXPECT_EQ(manager.findSpeaker(l2Normalized(query), d), std::pair(std::optional<std::string>("1"), d));
        EXPECT_EQ(manager.findMatchingSpeakers(l2Normalized(query), d),
            (std::vector<std::pair<std::string, float>>{{"1", d}}));
        // One float step below the distance already excludes the speaker, the counterpart of the
        // inclusive match above.
        EXPECT_TRUE(manager.findMatchingSpeakers(l2Normalized(query), std::nextafter(d, 0.0F)).empty());
        const auto assigned = manager.assignSpeaker(query, 3);
        ASSERT_TRUE(assigned) << c.name;
        const auto after = *manager.getSpeaker("1");
        EXPECT_EQ(assigned->id(), c.outcome == founded ? "2" : "1") << c.name;
        // The stored second plus the three assigned give 4, for refined and credited alike. When a
        // new speaker is founded, the old one keeps its 1.
        EXPECT_EQ(after.duration, c.outcome == founded ? 1 : 4) << c.name;
        EXPECT_EQ(after.updateCount, c.outcome == refined ? 2 : 1) << c.name;
        EXPECT_EQ(after.rawEmbeddings.size(), c.outcome == refined ? 1U : 0U) << c.name;
        EXPECT_EQ(after.currentEmbedding == before.currentEmbedding, c.outcome != refined) << c.name;
        // The stored time is the fixed past one, so a touched speaker is strictly later without
        // any waiting in the test.
        EXPECT_EQ(after.updatedAt > before.updatedAt, c.outcome != founded) << c.name;
    }
    auto manager = makeManager();
    manager.upsertSpeaker(known("1", 0));
    manager.upsertSpeaker(known("2", 50));
    manager.upsertSpeaker(known("3", 40));
    // Speakers 2 and 3 lie 5° to either side of the query (about 0.004), speaker 1 lies 45° away
    // (about 0.293). All are within 0.5, so this checks the nearest-first order and the tie
    // between 2 and 3.
    const auto matches = manager.findMatchingSpeakers(voice(45), 0.5F);
    ASSERT_EQ(matches.size(), 3U);
    EXPECT_EQ(matches[0].first, "2") << "equal distances keep id order";
    EXPECT_EQ(matches[1].first, "3");
    EXPECT_EQ(matches[2].first, "1");
    EXPECT_FALSE(manager.findSpeaker(voice(180), 0.5F).first);
    // When no speaker is within the limit, the distance returned is infinity, not that of the
    // nearest speaker, which here would be about 1.64 (130°).
    EXPECT_EQ(manager.findSpeaker(voice(180), 0.5F).second, std::numeric_limits<float>::infinity());

    const CategoryLines log("SpeakerManager");
    manager.updateSpeakerEmbedding("9", voice(0), 1, 0);
    EXPECT_EQ(log.lines(), (std::vector<LogLine>{{LogLevel::error, "Speaker 9 not found in database"}}));
}

// Preloading recomputes the highest and next id from the ids in the given list. Speaker 40, stored
// beforehand, does not hold the counters up, though it stays in the database.
TEST(SpeakerManager, PreloadingSetsTheCountersFromTheListAlone)
{
    struct Case {
        std::vector<std::string> ids;
        int64_t highest, next;
    };
    // Ids that are not numbers add nothing, and negative ones do not pull the highest below 0. So
    // {"-4", "Bob"} gives highest 0 and next 1, and in the second row the signed or zero-padded 5
    // sets the highest.
    const Case cases[] = {
        {{"3", "7", "Alice"}, 7, 8},
        {{"+5", "-2", "05"}, 5, 6},
        {{"-4", "Bob"}, 0, 1},
    };
    for (const Case& c : cases) {
        auto manager = makeManager();
        manager.upsertSpeaker(known("40", 0));
        std::vector<Speaker> speakers;
        for (const auto& id : c.ids)
            speakers.push_back(known(id, 10));
        const CategoryLines log("SpeakerManager");
        manager.initializeKnownSpeakers(speakers, SpeakerInitializationMode::skip, true);
        EXPECT_EQ(manager.highestSpeakerId(), c.highest) << c.ids[0];
        EXPECT_EQ(manager.nextSpeakerId(), c.next) << c.ids[0];
        // The count in the closing line is that of the whole database, speaker 40 included: the
        // first row logs 4 speakers for a list of 3.
        EXPECT_EQ(log.lines().back().second, "Initialized with " + std::to_string(manager.speakerCount()) + " known speakers, next ID will be: " + std::to_string(c.next));
        EXPECT_EQ(log.lines().front(), (LogLine{LogLevel::info, "Initialized known speaker: " + c.ids[0] + " with 0 raw embeddings"}));
    }

    // The same id twice: skip keeps the first, overwrite the second.
    for (const auto mode : {SpeakerInitializationMode::skip, SpeakerInitializationMode::overwrite}) {
        auto manager = makeManager();
        const CategoryLines log("SpeakerManager");
        manager.initializeKnownSpeakers({known("1", 0, false, "First"), known("1", 0, false, "Second")}, mode, true);
        const bool skip = mode == SpeakerInitializationMode::skip;
        EXPECT_EQ(manager.getSpeaker("1")->name, skip ? "First" : "Second");
        EXPECT_EQ(log.lines()[1], (LogLine{LogLevel::warning, skip ? "Speaker 1 is already initialized. Skipping new speaker." : "Speaker 1 is already initialized. Overwriting old speaker."}));
    }
}

// Runs each mode against a stored speaker with the same id as the incoming one, varying whether
// the stored one is permanent and whether permanent speakers are to be kept. Name, update count
// and the full log tell which of the two survived.
TEST(SpeakerManager, PreloadModesAgainstAStoredSpeaker)
{
    using Mode = SpeakerInitializationMode;
    const std::string stored = "Speaker 4 is already initialized. ";
    const LogLine reset{LogLevel::info, "Speaker database reset"};
    const LogLine initialized{LogLevel::info, "Initialized known speaker: 4 with 2 raw embeddings"};
    const LogLine closing{LogLevel::info, "Initialized with 1 known speakers, next ID will be: 5"};
    // A refused speaker does not count toward the counters.
    const LogLine closingRefused{LogLevel::info, "Initialized with 1 known speakers, next ID will be: 1"};
    const LogLine refusedOverwrite{LogLevel::warning, "Failed to overwrite Speaker 4 because it is permanent. Skipping"};
    // `permanent` describes the stored speaker and `keep` is the flag passed to the call; the
    // remaining fields are what is expected afterwards.
    struct Case {
        Mode mode;
        bool permanent, keep;
        std::string name;
        int64_t updateCount;
        std::vector<LogLine> lines;
    };
    // Skip refuses even with the keep flag off. Overwrite and merge are refused here when the
    // stored speaker is permanent and the flag is on. A reset that spares the permanent speaker
    // then meets it as an overwrite would, hence the same refusal line; a reset that removes it
    // leaves no conflict to report.
    const Case cases[] = {
        {Mode::skip, true, false, "Old", 3, {{LogLevel::warning, stored + "Skipping new speaker."}, closingRefused}},
        {Mode::overwrite, true, true, "Old", 3, {refusedOverwrite, closingRefused}},
        {Mode::overwrite, true, false, "New", 5, {{LogLevel::warning, stored + "Overwriting old speaker."}, initialized, closing}},
        {Mode::overwrite, false, true, "New", 5, {{LogLevel::warning, stored + "Overwriting old speaker."}, initialized, closing}},
        {Mode::merge, true, true, "Old", 3,
            {{LogLevel::warning, "Failed to merge Speaker 4 into Speaker 4 because the existing speaker is permanent. Skipping"},
                closingRefused}},
        {Mode::merge, true, false, "New", 8, {{LogLevel::warning, stored + "Merging with old speaker."}, initialized, closing}},
        {Mode::reset, true, true, "Old", 3, {reset, refusedOverwrite, closingRefused}},
        {Mode::reset, true, false, "New", 5, {reset, initialized, closing}},
        {Mode::reset, false, true, "New", 5, {reset, initialized, closing}},
    };
    for (const Case& c : cases) {
        // Several rows share a mode, so the flags are added to tell failures apart.
        const std::string label = std::to_string(static_cast<int>(c.mode)) + (c.permanent ? " permanent" : "")
            + (c.keep ? " kept" : "");
        auto manager = makeManager();
        auto old = known("4", 0, c.permanent, "Old");
        // The counts 3 and 5 differ so that the result names its origin: 3 is the old speaker, 5
        // the new one, and 8 can come about through a merge adding both.
        old.updateCount = 3;
        manager.upsertSpeaker(old);
        // The voice is 90° away from the stored one, so the conflict rests on the id alone.
        auto incoming = known("4", 90, false, "New");
        incoming.rawEmbeddings = history(2, kHistoryStart);
        incoming.updateCount = 5;
        const CategoryLines log("SpeakerManager");
        manager.initializeKnownSpeakers({incoming}, c.mode, c.keep);
        const auto result = *manager.getSpeaker("4");
        EXPECT_EQ(result.name, c.name) << label;
        EXPECT_EQ(result.updateCount, c.updateCount) << label;
        EXPECT_EQ(log.lines(), c.lines) << label;
        // The incoming speaker is not permanent, so the flag found after the merge must come from
        // the stored one.
        if (c.mode == Mode::merge && !c.keep) {
            EXPECT_TRUE(result.isPermanent) << "a merge keeps the stored flag";
        }
    }
}

TEST(SpeakerManager, NewSpeakersNeverReplaceStoredOnes)
{
    // Preloading lowers the counter below a stored id: assignment passes over it.
    auto manager = makeManager();
    // Storing "5" moves the next id to 6; the preload of "4" then sets it back to 5, a number
    // already taken.
    manager.upsertSpeaker(known("5", 0));
    manager.initializeKnownSpeakers({known("4", 90)}, SpeakerInitializationMode::skip, true);
    EXPECT_EQ(manager.nextSpeakerId(), 5);
    // This voice lies on an axis no stored speaker uses, so its distance is 1 to both and a new
    // speaker is called for. The taken 5 is passed over, 6 is used and the counter ends at 7.
    const auto created = manager.assignSpeaker(voice(0, 2, 3), 2);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->id(), "6");
    EXPECT_EQ(manager.getSpeaker("5")->name, "Known 5");
    EXPECT_EQ(manager.nextSpeakerId(), 7);

    // At the top of the range the counters stay and nothing is founded.
    const std::string top = std::to_string(std::numeric_limits<int64_t>::max());
    auto full = makeManager();
    // One past this id would overflow int64_t, so the next id stays at the maximum instead of
    // wrapping round.
    full.upsertSpeaker(known(top, 0));
    EXPECT_EQ(full.nextSpeakerId(), std::numeric_limits<int64_t>::max());
    const CategoryLines log("SpeakerManager");
    // Length and distance both allow a new speaker, yet the one number left is in use. The call
    // returns nothing and logs an error rather than replacing the holder.
    EXPECT_FALSE(full.assignSpeaker(voice(90), 5));
    ASSERT_EQ(log.lines().size(), 1U);
    EXPECT_EQ(log.lines()[0].first, LogLevel::error);
    EXPECT_EQ(full.speakerCount(), 1);
    // Removing the holder frees the number, so the next founding takes it. The one after that is
    // refused again, which shows that the counter did not move on.
    full.removeSpeaker(top, false);
    EXPECT_EQ(full.assignSpeaker(voice(90), 5)->id(), top);
    EXPECT_EQ(full.nextSpeakerId(), std::numeric_limits<int64_t>::max());
    EXPECT_FALSE(full.assignSpeaker(voice(0, 2, 3), 5));
    EXPECT_EQ(full.speakerCount(), 1);

    // Preloading computes the next id by its own route, so it needs the same guard against
    // overflow.
    full.initializeKnownSpeakers({known(top, 0)}, SpeakerInitializationMode::overwrite, false);
    EXPECT_EQ(full.nextSpeakerId(), std::numeric_limits<int64_t>::max());
}

// After a reset the numbering continues from the highest numeric id among the speakers left, or
// starts again at 1 if there is none.
TEST(SpeakerManager, ResetKeepsPermanentSpeakersAndTheirNumbers)
{
    struct Case {
        std::vector<std::pair<std::string, bool>> speakers;
        bool keep;
        std::vector<std::string> left;
        std::string nextId;
    };
    // In the first row the removed 30 no longer counts: 11 is the highest left, so 12 follows. The
    // ids left are in text order, which puts "11" before "2". "Ann" survives but has no number, so
    // numbering starts at 1.
    const Case cases[] = {
        {{{"2", true}, {"11", true}, {"30", false}}, true, {"11", "2"}, "12"},
        {{{"Ann", true}, {"30", false}}, true, {"Ann"}, "1"},
        {{{"2", true}, {"11", true}}, false, {}, "1"},
    };
    for (const Case& c : cases) {
        auto manager = makeManager();
        double degrees = 0;
        for (const auto& [id, permanent] : c.speakers)
            manager.upsertSpeaker(known(id, degrees += 30, permanent));
        const CategoryLines log("SpeakerManager");
        manager.reset(c.keep);
        // One line covers the whole reset; the speakers removed by it are not logged singly.
        EXPECT_EQ(log.lines(), (std::vector<LogLine>{{LogLevel::info, "Speaker database reset"}}));
        EXPECT_EQ(manager.speakerIds(), c.left);
        // An unused axis makes sure that a new speaker is founded, so the counter is checked by
        // the id it really hands out.
        EXPECT_EQ(manager.assignSpeaker(voice(0, 5, 6), 2)->id(), c.nextId);
    }
}

TEST(SpeakerManager, MergingSpeakers)
{
    // Each call gives a fresh manager, since a merge removes its source. Speaker 1 has two history
    // entries and an update count of 2; speaker 2 is permanent and has no history.
    auto make = [] {
        auto manager = makeManager();
        auto a = known("1", 0);
        a.rawEmbeddings = history(2, kHistoryStart);
        a.updateCount = 2;
        manager.upsertSpeaker(a);
        manager.upsertSpeaker(known("2", 10, true));
        return manager;
    };
    struct Refusal {
        const char* source;
        const char* destination;
        bool keep;
    };
    // In turn: a speaker merged into itself, an unknown source, an unknown destination, and a
    // permanent source with the keep flag on. Each is refused without a log line, and the new name
    // "X" is not applied.
    for (const Refusal& r : {Refusal{"1", "1", true}, Refusal{"9", "1", false}, Refusal{"1", "9", false},
             Refusal{"2", "1", true}}) {
        auto manager = make();
        const CategoryLines log("SpeakerManager");
        manager.mergeSpeaker(r.source, r.destination, std::string("X"), r.keep);
        EXPECT_EQ(manager.speakerIds(), (std::vector<std::string>{"1", "2"})) << r.source << r.destination;
        EXPECT_EQ(manager.getSpeaker("1")->name, "Known 1");
        EXPECT_TRUE(log.lines().empty());
    }
    auto manager = make();
    // With the flag off even a permanent source is merged away. Without a new name the destination
    // keeps its own; durations add to 1 + 1 = 2 and update counts to 2 + 1 = 3.
    manager.mergeSpeaker("2", "1", std::nullopt, false);
    EXPECT_EQ(manager.speakerIds(), std::vector<std::string>{"1"});
    EXPECT_EQ(manager.getSpeaker("1")->name, "Known 1");
    EXPECT_EQ(manager.getSpeaker("1")->duration, 2);
    EXPECT_EQ(manager.getSpeaker("1")->updateCount, 3);
    auto renamed = make();
    // A permanent destination is no obstacle, because it is the source that disappears. The given
    // name replaces the old one, and the two history entries move across.
    renamed.mergeSpeaker("1", "2", std::string("Both"));
    EXPECT_EQ(renamed.getSpeaker("2")->name, "Both");
    EXPECT_EQ(renamed.getSpeaker("2")->rawEmbeddings.size(), 2U);
}

// Each pair reads (speaker to merge away, speaker to keep), the argument order of mergeSpeaker. A
// permanent speaker therefore has to stand second when the other is not permanent.
TEST(SpeakerManager, MergePairsKeepThePermanentSpeaker)
{
    struct Case {
        const char* name;
        bool firstPermanent, secondPermanent, exclude;
        float threshold;
        std::vector<std::pair<std::string, std::string>> pairs;
        size_t skipLines;
    };
    const float d = SpeakerUtilities::cosineDistance(voice(0), voice(20));
    const float above = std::nextafter(d, 2.0F);
    // The limit is exclusive: at 20° the distance is about 0.060, and a threshold equal to it
    // yields no pair. The 2.5 in the excluded row exceeds the largest cosine distance, 2, so the
    // empty list there can only come from the exclusion. If neither speaker is permanent, the one
    // earlier in id order is kept.
    const Case cases[] = {
        {"first permanent", true, false, true, above, {{"b", "a"}}, 0},
        {"second permanent", false, true, true, above, {{"a", "b"}}, 0},
        {"neither", false, false, true, above, {{"b", "a"}}, 0},
        {"both, excluded", true, true, true, 2.5F, {}, 1},
        {"both, not excluded", true, true, false, above, {{"a", "b"}}, 0},
        {"at the threshold", false, false, true, d, {}, 0},
    };
    for (const Case& c : cases) {
        auto manager = makeManager();
        manager.upsertSpeaker(known("a", 0, c.firstPermanent));
        manager.upsertSpeaker(known("b", 20, c.secondPermanent));
        const CategoryLines log("SpeakerManager");
        EXPECT_EQ(manager.findMergeablePairs(c.threshold, c.exclude), c.pairs) << c.name;
        EXPECT_EQ(log.lines().size(), c.skipLines) << c.name;
        if (c.skipLines) {
            EXPECT_EQ(log.lines()[0], (LogLine{LogLevel::info, "findMergeablePairs: Skipping a and b as both are permanent"}));
        }
    }
    auto manager = makeManager();
    manager.speakerThreshold = 0.1F;
    // Speakers are inserted out of id order on purpose: "3" goes in before "1", yet "1" is kept.
    // The voices 5° and 1° apart pair up, while the others are at least 85° apart, a distance of
    // about 0.91.
    for (const auto& [id, degrees] : std::vector<std::pair<std::string, double>>{{"3", 0}, {"1", 5}, {"2", 90}, {"4", 91}})
        manager.upsertSpeaker(known(id, degrees));
    EXPECT_EQ(manager.findMergeablePairs(), (std::vector<std::pair<std::string, std::string>>{{"3", "1"}, {"4", "2"}}));
}

TEST(SpeakerManager, RemovalsAndTheirLines)
{
    auto manager = makeManager();
    manager.upsertSpeaker(known("1", 0, true));
    manager.upsertSpeaker(known("2", 90));
    // Stays open for the whole test and filters by category, not by manager, so it also records
    // the managers created further down. Hence the clear() calls after their seeding.
    CategoryLines log("SpeakerManager");
    manager.removeSpeaker("1", true);
    manager.removeSpeaker("7", true);
    // The same speaker that was refused above goes once the keep flag is off.
    manager.removeSpeaker("1", false);
    EXPECT_EQ(log.lines(), (std::vector<LogLine>{{LogLevel::warning, "Failed to remove speaker: 1 (Speaker is permanent)"}, {LogLevel::warning, "Failed to remove speaker: 7 (Speaker not found)"}, {LogLevel::info, "Removing speaker: 1"}}));
    EXPECT_EQ(manager.speakerIds(), std::vector<std::string>{"2"});

    // Inactivity: updated exactly at the cut-off stays; permanent ones only with the flag off.
    for (const bool keep : {true, false}) {
        auto sweep = makeManager();
        // Sets updatedAt to a chosen number of seconds after the fixed start; the offset also
        // serves as the voice angle, which does not matter for the sweep.
        auto stamped = [](const std::string& id, int offset, bool permanent) {
            auto s = known(id, offset, permanent);
            s.updatedAt = kHistoryStart + seconds(offset);
            return s;
        };
        sweep.upsertSpeaker(stamped("a", 0, false));
        sweep.upsertSpeaker(stamped("b", 10, false));
        sweep.upsertSpeaker(stamped("c", 5, true));
        sweep.upsertSpeaker(stamped("d", 3, false));
        // Drops the insertion lines logged by the upserts, leaving just those of the sweep.
        log.clear();
        sweep.removeInactiveSpeakers(kHistoryStart + seconds(10), keep);
        EXPECT_EQ(sweep.speakerIds(), keep ? (std::vector<std::string>{"b", "c"}) : (std::vector<std::string>{"b"}));
        std::vector<LogLine> expected{{LogLevel::info, "Removing speaker a due to inactivity"}};
        if (!keep)
            expected.push_back({LogLevel::info, "Removing speaker c due to inactivity"});
        expected.push_back({LogLevel::info, "Removing speaker d due to inactivity"});
        EXPECT_EQ(log.lines(), expected);
    }
    auto aged = makeManager();
    aged.upsertSpeaker(known("old", 0));
    // Founded just now under id "1", since "old" adds no number. The sweep below takes an age in
    // seconds instead of a point in time: "old" dates from the fixed past and goes, while this one
    // is well within 60 s.
    aged.assignSpeaker(voice(90), 2);
    aged.removeInactiveSpeakers(60.0);
    EXPECT_EQ(aged.speakerIds(), std::vector<std::string>{"1"});
    // Ages beyond the clock's range: nothing is older, or everything is.
    const double inf = std::numeric_limits<double>::infinity();
    // The flag is off in this loop, so it is the age and not permanence that keeps the speaker. A
    // NaN age also removes nothing.
    for (const double age : {1e300, inf, std::numeric_limits<double>::quiet_NaN()}) {
        aged.removeInactiveSpeakers(age, false);
        EXPECT_EQ(aged.speakerCount(), 1) << age;
    }
    aged.markAsPermanent("1");
    // A negative age puts the cut-off in the future, where every speaker counts as inactive;
    // permanence alone saves this one until the call below turns the flag off.
    aged.removeInactiveSpeakers(-1e300);
    EXPECT_EQ(aged.speakerCount(), 1) << "kept as permanent";
    aged.removeInactiveSpeakers(-inf, false);
    EXPECT_EQ(aged.speakerCount(), 0);

    // The predicate sees every speaker once, permanent ones included.
    auto byPredicate = makeManager();
    byPredicate.upsertSpeaker(known("1", 0, true));
    byPredicate.upsertSpeaker(known("2", 30));
    byPredicate.upsertSpeaker(known("3", 60));
    std::vector<std::string> asked;
    log.clear();
    // The predicate says yes to "1" and "2", but "1" is permanent and stays under the default
    // flag. Being asked about a speaker thus does not mean that it can be removed.
    byPredicate.removeSpeakers([&](const Speaker& s) {
        asked.push_back(s.id());
        return s.id() != "3";
    });
    EXPECT_EQ(asked, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(byPredicate.speakerIds(), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(log.lines(), (std::vector<LogLine>{{LogLevel::info, "Removing speaker 2 based on predicate"}}));
    byPredicate.removeSpeakers([](const Speaker&) { return true; }, false);
    EXPECT_EQ(byPredicate.speakerCount(), 0);
}

TEST(SpeakerManager, UpsertReplacesFieldsButNeverClearsPermanence)
{
    auto manager = makeManager();
    // The four voices are at right angles to each other, so each founds a speaker and ids 1 to 4
    // are used up.
    manager.assignSpeaker(voice(0), 2);
    manager.assignSpeaker(voice(90), 2);
    manager.assignSpeaker(voice(0, 2, 3), 2);
    manager.assignSpeaker(voice(0, 4, 5), 2);
    ASSERT_EQ(manager.nextSpeakerId(), 5);
    manager.markAsPermanent("1");
    const auto created = manager.getSpeaker("1")->createdAt;

    CategoryLines log("SpeakerManager");
    // An update stores the embedding as given, neither normalised nor checked for 256 values. The
    // missing name leaves the old one, the creation time passed in is ignored, and `false` does
    // not lift permanence, which takes a call such as revokePermanence.
    manager.upsertSpeaker("1", std::nullopt, {3, 4}, 9, history(2, kHistoryStart), 7, kHistoryStart, std::nullopt, false);
    const auto updated = *manager.getSpeaker("1");
    EXPECT_EQ(updated.currentEmbedding, (std::vector<float>{3, 4}));
    EXPECT_EQ(updated.duration, 9);
    EXPECT_EQ(updated.updateCount, 7);
    EXPECT_EQ(updated.rawEmbeddings.size(), 2U);
    EXPECT_EQ(updated.createdAt, created);
    EXPECT_EQ(updated.name, "Speaker 1");
    EXPECT_TRUE(updated.isPermanent);

    // An insert, unlike an update, normalises: {3, 4} has length 5 and becomes {0.6, 0.8}. The
    // name falls back to the id, all 60 history entries are kept, and the numeric id lifts the
    // next one to 13.
    manager.upsertSpeaker("12", std::nullopt, {3, 4}, 1, history(60, kHistoryStart), 2, std::nullopt, std::nullopt, false);
    const auto inserted = *manager.getSpeaker("12");
    EXPECT_EQ(inserted.currentEmbedding, (std::vector<float>{0.6F, 0.8F}));
    EXPECT_EQ(inserted.name, "12");
    EXPECT_EQ(inserted.rawEmbeddings.size(), 60U);
    EXPECT_EQ(inserted.updateCount, 2);
    EXPECT_EQ(manager.nextSpeakerId(), 13);
    EXPECT_EQ(manager.highestSpeakerId(), 12);
    // "3x" is not a number and "3" lies below the highest, so neither moves the counters.
    manager.upsertSpeaker("3x", std::string("Three"), voice(0), 1, {}, 1, std::nullopt, std::nullopt, true);
    manager.upsertSpeaker(Speaker("3", "Three", voice(0), 1));
    EXPECT_EQ(manager.nextSpeakerId(), 13);
    EXPECT_EQ(manager.highestSpeakerId(), 12);
    EXPECT_EQ(log.lines(), (std::vector<LogLine>{{LogLevel::info, "Updated existing speaker: 1"}, {LogLevel::info, "Inserted new speaker: 12"}, {LogLevel::info, "Inserted new speaker: 3x"}, {LogLevel::info, "Updated existing speaker: 3"}}));
    EXPECT_EQ(manager.getSpeaker("3")->name, "Three");
}

TEST(SpeakerManager, QueriesAndPermanenceFlags)
{
    auto manager = makeManager();
    for (const auto& id : {"2", "10", "1", "b", "B"})
        manager.upsertSpeaker(known(id, 0));
    // Ids sort as text by character code, not as numbers: "10" comes before "2", and "B" before
    // "b".
    EXPECT_EQ(manager.speakerIds(), (std::vector<std::string>{"1", "10", "2", "B", "b"}));
    EXPECT_EQ(manager.sortedSpeakerIds(), manager.speakerIds());
    EXPECT_EQ(ids(manager.getAllSpeakers()), manager.speakerIds());
    EXPECT_TRUE(manager.hasSpeaker("10"));
    EXPECT_FALSE(manager.getSpeaker("3"));

    CategoryLines log("SpeakerManager");
    manager.markAsPermanent("2");
    manager.markAsPermanent("10");
    // An unknown id is warned about and creates nothing, here as in the revocation below.
    manager.markAsPermanent("3");
    manager.revokePermanence("10");
    manager.revokePermanence("3");
    EXPECT_EQ(manager.permanentSpeakerIds(), std::vector<std::string>{"2"});
    EXPECT_EQ(manager.speakerIds([](const Speaker& s) { return !s.isPermanent; }),
        (std::vector<std::string>{"1", "10", "B", "b"}));
    EXPECT_EQ(log.lines(), (std::vector<LogLine>{{LogLevel::info, "Marking speaker 2 as permanent."}, {LogLevel::info, "Marking speaker 10 as permanent."}, {LogLevel::warning, "Failed to mark speaker 3 as permanent (speaker not found)."}, {LogLevel::info, "Revoking permanence from speaker 10."}, {LogLevel::warning, "Failed to revoke permanence from speaker 3 (speaker not found)."}}));
    manager.clearPermanentFlags();
    EXPECT_TRUE(manager.permanentSpeakerIds().empty());

    // A copy is a database of its own.
    auto copy = manager;
    copy.removeSpeaker("1", false);
    copy.upsertSpeaker("2", std::string("Changed"), voice(0), 1, {}, 1, std::nullopt, std::nullopt, false);
    EXPECT_TRUE(manager.hasSpeaker("1"));
    EXPECT_EQ(manager.getSpeaker("2")->name, "Known 2");
}

TEST(SpeakerManager, ReassigningAHistoryEntry)
{
    auto manager = makeManager();
    auto a = known("1", 0);
    a.rawEmbeddings = history(3, kHistoryStart, 0);
    auto b = known("2", 90);
    b.rawEmbeddings = history(2, kHistoryStart, 10);
    manager.upsertSpeaker(a);
    manager.upsertSpeaker(b);
    // The id is taken from the local copy, so the test also relies on upsert keeping segment ids
    // as they were.
    const auto moved = a.rawEmbeddings[1].segmentId;
    const auto missing = platform::Uuid::random();

    CategoryLines log("SpeakerManager");
    // The speakers are checked before the segment, and an unknown one on either side gives the
    // same message. Each refusal returns false.
    EXPECT_FALSE(manager.reassignSegment(moved, "1", "9"));
    EXPECT_FALSE(manager.reassignSegment(moved, "9", "2"));
    EXPECT_FALSE(manager.reassignSegment(missing, "1", "2"));
    EXPECT_EQ(log.lines(), (std::vector<LogLine>{{LogLevel::warning, "One or both speakers not found: from=1, to=9"}, {LogLevel::warning, "One or both speakers not found: from=9, to=2"}, {LogLevel::warning, "Segment " + missing.toString() + " not found in speaker 1"}}));

    log.clear();
    const auto beforeA = *manager.getSpeaker("1");
    const auto beforeB = *manager.getSpeaker("2");
    // Moves the history entry alone: it is appended to the target, while both embeddings and the
    // target's updatedAt and update count stay as they were. Nothing is recomputed from the
    // changed history.
    EXPECT_TRUE(manager.reassignSegment(moved, "1", "2"));
    EXPECT_EQ(log.lines(), (std::vector<LogLine>{{LogLevel::info, "Reassigned segment " + moved.toString() + " from 1 to 2"}}));
    const auto afterA = *manager.getSpeaker("1");
    const auto afterB = *manager.getSpeaker("2");
    EXPECT_EQ(afterA.rawEmbeddings.size(), 2U);
    ASSERT_EQ(afterB.rawEmbeddings.size(), 3U);
    EXPECT_EQ(afterB.rawEmbeddings.back().segmentId, moved);
    EXPECT_EQ(afterA.currentEmbedding, beforeA.currentEmbedding);
    EXPECT_EQ(afterB.currentEmbedding, beforeB.currentEmbedding);
    EXPECT_EQ(afterB.updatedAt, beforeB.updatedAt);
    EXPECT_EQ(afterB.updateCount, beforeB.updateCount);

    // One speaker on both sides: the entry moves to the end, once.
    const auto first = afterB.rawEmbeddings[0].segmentId;
    // The history of 2 is now its own two entries followed by the moved one. Sending the first to
    // the end gives second, moved, first, which is why `moved` is found at index 1.
    EXPECT_TRUE(manager.reassignSegment(first, "2", "2"));
    const auto same = manager.getSpeaker("2")->rawEmbeddings;
    ASSERT_EQ(same.size(), 3U);
    EXPECT_EQ(same.back().segmentId, first);
    EXPECT_EQ(same[1].segmentId, moved);
}

TEST(SpeakerManager, GlobalStatistics)
{
    auto manager = makeManager();
    CategoryLines log("SpeakerManager");
    // An empty database gives zeros, with no average over zero speakers, and logs nothing.
    const auto empty = manager.globalStatistics();
    EXPECT_EQ(empty.speakerCount, 0);
    EXPECT_EQ(empty.totalDuration, 0);
    EXPECT_EQ(empty.averageConfidence, 0);
    EXPECT_EQ(empty.speakersWithHistory, 0);
    EXPECT_TRUE(log.lines().empty());

    struct Case {
        std::vector<std::tuple<int64_t, float, size_t>> speakers; // update count, duration, history
        float confidence;
        std::string line;
        int64_t withHistory;
    };
    // Confidence is the mean update count divided by 10, with the result capped at 1 but the log
    // line not. Row one: (5 + 35) / 2 = 20, so the line says 2.00 and the result is 1. Row three:
    // 1 / 3 / 10 = 1/30, and the duration of 0.75 s is printed as 0.8.
    const Case cases[] = {
        {{{5, 10.5F, 1}, {35, 3.0F, 0}}, 1.0F, "Global stats - Speakers: 2, Duration: 13.5s, Avg confidence: 2.00, With history: 1", 1},
        {{{1, 1, 0}, {1, 1, 2}, {1, 1, 0}}, 0.1F, "Global stats - Speakers: 3, Duration: 3.0s, Avg confidence: 0.10, With history: 1", 1},
        {{{1, 0.25F, 3}, {0, 0.5F, 2}, {0, 0, 0}}, 1.0F / 30, "Global stats - Speakers: 3, Duration: 0.8s, Avg confidence: 0.03, With history: 2", 2},
    };
    for (const Case& c : cases) {
        auto stats = makeManager();
        int index = 0;
        for (const auto& [count, duration, entries] : c.speakers) {
            // The speakers share one voice; separate ids are enough for upsert to keep them apart.
            auto s = known(std::to_string(++index), 0);
            s.updateCount = count;
            s.duration = duration;
            s.rawEmbeddings = history(entries, kHistoryStart);
            stats.upsertSpeaker(s);
        }
        log.clear();
        const auto result = stats.globalStatistics();
        EXPECT_EQ(result.speakerCount, static_cast<int64_t>(c.speakers.size()));
        EXPECT_NEAR(result.averageConfidence, c.confidence, 1e-6);
        EXPECT_EQ(result.speakersWithHistory, c.withHistory);
        EXPECT_EQ(log.lines(), (std::vector<LogLine>{{LogLevel::info, c.line}}));
    }
}
