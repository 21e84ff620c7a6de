/*
 * Checks two ways a speaker number gets a name: by comparing voices with learned ones, and by
 * matching a list of attendees against what the turns say. The first only returns a map, so a
 * table of inputs covers it. The second also rewrites the labels in the turns it is handed, so its
 * test keeps an untouched copy to compare with.
 */
#include "VondrelMac/Processing/SpeakerNaming.h"

#include <gtest/gtest.h>

using namespace vondrel;
using platform::Uuid;

namespace {

// The date is the same for every learned speaker, so no row can depend on who was learned last.
// Leaving out the voice gives an empty vector.
LearnedSpeaker learned(std::string name, int64_t count, std::vector<double> voice = {})
{
    return {std::move(name), count, platform::dateFromSecondsSinceReferenceDate(0), std::move(voice)};
}

TranscriptTurn turn(int64_t speaker, double start, std::string text)
{
    return {Uuid::random(), TranscriptTurn::speakerLabelFor(speaker), speaker, TranscriptTurn::timestampFor(start), start,
        std::move(text), false};
}

} // namespace

// A learned name goes only to a speaker whose voice matches the learned
// one, never by rank.
TEST(SpeakerNaming, LearnedNamesGoOnlyToTheVoicesTheyMatch)
{
    // Taken as directions, annaAgain is nearer to anna (cosine about 0.95) than annaFarther (about
    // 0.90), while carol is at a right angle to it (0).
    const std::vector<double> anna = {1, 0, 0, 0};
    const std::vector<double> annaAgain = {0.95, 0.3, 0.05, 0};
    const std::vector<double> annaFarther = {0.9, 0.42, 0.1, 0};
    const std::vector<double> bob = {0, 0, 1, 0};
    const std::vector<double> bobAgain = {0.05, 0, 0.97, 0.2};
    const std::vector<double> carol = {0, 0.2, 0, 1};
    struct Case {
        const char* name;
        std::vector<LearnedSpeaker> learned;
        SpeakerMap<std::vector<double>> voices;
        SpeakerMap<std::string> expected;
    };
    const Case cases[] = {
        {"another voice gets no name", {learned("Anna", 5, anna)}, {{0, carol}}, {}},
        {"the same voice as the second speaker", {learned("Anna", 2, anna)}, {{0, carol}, {1, annaAgain}}, {{1, "Anna"}}},
        {"each to its own voice, whatever the counts", {learned("Anna", 9, anna), learned("Bob", 2, bob)},
            {{0, bobAgain}, {1, annaAgain}, {2, carol}}, {{0, "Bob"}, {1, "Anna"}}},
        {"one name once: the closer voice wins", {learned("Anna", 2, anna)}, {{0, annaFarther}, {1, annaAgain}},
            {{1, "Anna"}}},
        {"a learned speaker without a voice names nobody", {learned("Anna", 5)}, {{0, anna}, {1, bob}}, {}},
        {"a voice of other speaker models", {learned("Anna", 3, {1, 0, 0})}, {{0, anna}}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpeakerNaming::learnedNames(c.learned, c.voices), c.expected) << c.name;
    // As before voices: a name confirmed once is not given yet.
    EXPECT_TRUE(SpeakerNaming::learnedNames({learned("Anna", 1, anna)}, {{0, anna}}).empty());
}

TEST(SpeakerNaming, AttendeesNameOnlyTheSpeakersTheMapperFinds)
{
    std::vector<TranscriptTurn> turns = {
        turn(0, 1, "Hi everyone, this is Alice."), turn(1, 4, "Morning."), turn(2, 8, "I'm Carol, from sales.")};
    // nameFromAttendees changes the turns in place, so the copy has to be made before the call.
    const auto original = turns;
    const auto named = SpeakerNaming::nameFromAttendees(
        turns, {"Alice Smith", "", "Carol White"}, SpeakerNameMapper::CaptureMode::mic, "Dana Scully");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->names, (SpeakerMap<std::string>{{0, "Alice Smith"}, {2, "Carol White"}}));
    EXPECT_EQ(named->confidences, (SpeakerMap<double>{{0, 0.85}, {2, 0.85}}));
    EXPECT_EQ(turns[0].speakerLabel, "Alice Smith");
    // The whole turn is compared, not just its label: a speaker who gives no name is left entirely
    // as it was.
    EXPECT_EQ(turns[1], original[1]);
    EXPECT_EQ(turns[2].speakerLabel, "Carol White");

    // The first call has relabelled two turns. Starting again from the copy lets the last check
    // show that a call without a match changes nothing.
    turns = original;
    EXPECT_FALSE(SpeakerNaming::nameFromAttendees(turns, {"Erin Gray"}, SpeakerNameMapper::CaptureMode::mic, "Dana Scully"));
    EXPECT_EQ(turns, original);
}
