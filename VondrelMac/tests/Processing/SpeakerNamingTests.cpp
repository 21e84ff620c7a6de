#include "VondrelMac/Processing/SpeakerNaming.h"

#include <gtest/gtest.h>

using namespace vondrel;
using platform::Uuid;

namespace {

LearnedSpeaker learned(std::string name, int64_t count)
{
    return {std::move(name), count, platform::dateFromSecondsSinceReferenceDate(0)};
}

TranscriptTurn turn(int64_t speaker, double start, std::string text)
{
    return {Uuid::random(), TranscriptTurn::speakerLabelFor(speaker), speaker, TranscriptTurn::timestampFor(start), start,
        std::move(text), false};
}

} // namespace

TEST(SpeakerNaming, LearnedNamesGoByHowOftenTheyWereConfirmed)
{
    const std::vector<LearnedSpeaker> counted = {
        learned("Five", 5), learned("One", 1), learned("Three", 3), learned("Two", 2)};
    const std::vector<LearnedSpeaker> tied = {learned("First", 2), learned("Second", 2), learned("Top", 4)};
    struct Case {
        const char* name;
        const std::vector<LearnedSpeaker>& speakers;
        int64_t speakerCount;
        SpeakerMap<std::string> expected;
    };
    const Case cases[] = {
        {"three of four; the one seen once never", counted, 3, {{0, "Five"}, {1, "Three"}, {2, "Two"}}},
        {"more speakers than names", counted, 6, {{0, "Five"}, {1, "Three"}, {2, "Two"}}},
        {"one speaker", counted, 1, {{0, "Five"}}},
        {"no speakers", counted, 0, {}},
        {"equal counts keep their order", tied, 3, {{0, "Top"}, {1, "First"}, {2, "Second"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpeakerNaming::learnedNames(c.speakers, c.speakerCount), c.expected) << c.name;
    EXPECT_TRUE(SpeakerNaming::learnedNames({learned("Once", 1)}, 2).empty());
    EXPECT_TRUE(SpeakerNaming::learnedNames({}, 2).empty());
}

TEST(SpeakerNaming, AttendeesNameOnlyTheSpeakersTheMapperFinds)
{
    std::vector<TranscriptTurn> turns = {
        turn(0, 1, "Hi everyone, this is Alice."), turn(1, 4, "Morning."), turn(2, 8, "I'm Carol, from sales.")};
    const auto original = turns;
    const auto named = SpeakerNaming::nameFromAttendees(
        turns, {"Alice Smith", "", "Carol White"}, SpeakerNameMapper::CaptureMode::mic, "Dana Scully");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->names, (SpeakerMap<std::string>{{0, "Alice Smith"}, {2, "Carol White"}}));
    EXPECT_EQ(named->confidences, (SpeakerMap<double>{{0, 0.85}, {2, 0.85}}));
    EXPECT_EQ(turns[0].speakerLabel, "Alice Smith");
    EXPECT_EQ(turns[1], original[1]);
    EXPECT_EQ(turns[2].speakerLabel, "Carol White");

    turns = original;
    EXPECT_FALSE(SpeakerNaming::nameFromAttendees(turns, {"Erin Gray"}, SpeakerNameMapper::CaptureMode::mic, "Dana Scully"));
    EXPECT_EQ(turns, original);
}
