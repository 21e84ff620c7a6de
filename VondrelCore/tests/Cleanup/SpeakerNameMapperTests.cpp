/*
 * Checks how speaker numbers in a transcript are matched to attendee names. Evidence comes from
 * several rules, each with its own source and confidence: the busiest microphone speaker,
 * introductions, who answers when a name is called, and the one name left over. A name given by
 * one rule is not given again by another, so the attendee lists are chosen to let the rule under
 * test work alone; an extra attendee keeps the leftover rule out.
 */
#include "VondrelCore/Cleanup/SpeakerNameMapper.h"

#include <gtest/gtest.h>

using namespace vondrel;
using namespace vondrel::SpeakerNameMapper;
using Source = SpeakerAssignment::Source;
using Turns = std::vector<TurnEvidence>;

namespace {

const std::vector<std::string> danaAndSam = {"Dana Lee", "Sam Ortiz"};

std::map<int64_t, SpeakerAssignment> mapped(const Turns& turns, const std::vector<std::string>& attendees,
    CaptureMode mode = CaptureMode::systemAudio, std::optional<std::string> user = std::string())
{
    return SpeakerNameMapper::map(turns, attendees, mode, user);
}

} // namespace

TEST(SpeakerNameMapper, NamesAScriptedMeetingAndIgnoresDecoys)
{
    // Speaker 0 introduces himself as Dana. Speaker 2 answers both times Sam is called, which
    // gives 0.7. "same" and "sample" only contain the name and count nothing. That leaves one
    // speaker and one attendee, so speaker 1 becomes Lee Chen.
    const Turns turns = {
        {0, 5, "Hi everyone, this is Dana from sales."},
        {0, 10, "Is the same plan still on?"},
        {1, 15, "Yes, here's the sample deck."},
        {0, 20, "Sam, what do you think?"},
        {2, 25, "I think it works."},
        {0, 30, "Any risks, SAM?"},
        {2, 35, "None that I see."},
        {1, 40, "I'm done."},
    };
    auto result = mapped(turns, {"Dana Lee", "Sam Ortiz", "Lee Chen"});
    std::map<int64_t, SpeakerAssignment> expected = {
        {0, {"Dana Lee", 0.85, Source::selfIdentification}},
        {1, {"Lee Chen", 0.6, Source::countConstraint}},
        {2, {"Sam Ortiz", 0.7, Source::nameMention}},
    };
    EXPECT_EQ(result, expected);
}

TEST(SpeakerNameMapper, GivesNothingWithoutAttendeesOrTurns)
{
    EXPECT_TRUE(mapped({}, danaAndSam).empty());
    EXPECT_TRUE(mapped({{0, 1, "this is Dana"}}, {}).empty());
}

TEST(SpeakerNameMapper, TakesTheBusiestMicrophoneSpeakerAsTheLocalUser)
{
    const Turns turns = {{1, 0, "a"}, {2, 1, "b"}, {2, 2, "c"}, {1, 3, "d"}, {2, 4, "e"}};
    // Speaker 2 has three turns against two and takes the user's name, which matches "Dana Lee" by
    // first name and in any case.
    auto mic = mapped(turns, danaAndSam, CaptureMode::mic, "dana");
    ASSERT_TRUE(mic.contains(2));
    EXPECT_EQ(mic.at(2), (SpeakerAssignment{"Dana Lee", 0.7, Source::dominantSpeaker}));
    // Two speakers, two attendees, one named: the last pair follows.
    EXPECT_EQ(mic.at(1), (SpeakerAssignment{"Sam Ortiz", 0.6, Source::countConstraint}));

    // With system audio the busiest speaker means nothing, and two speakers without names are too
    // many for the leftover rule.
    auto system = mapped(turns, danaAndSam, CaptureMode::systemAudio, "Dana");
    EXPECT_TRUE(system.empty());
    // Tied turn counts go to the lower speaker number.
    auto tied = mapped({{4, 0, "a"}, {3, 1, "b"}}, {"Dana Lee", "Sam Ortiz", "Kim"}, CaptureMode::mic, "Dana Lee");
    // Three attendees for two speakers rule out the leftover rule, so the tie alone decides.
    EXPECT_EQ(tied.at(3).name, "Dana Lee");
}

TEST(SpeakerNameMapper, TakesIntroductionsInTheFirstTwoMinutesOnly)
{
    EXPECT_EQ(mapped({{2, 30, "hi, this is Dana from sales."}}, danaAndSam),
        (std::map<int64_t, SpeakerAssignment>{{2, {"Dana Lee", 0.85, Source::selfIdentification}}}));
    // 125 seconds is past the 120 in which an introduction counts.
    EXPECT_TRUE(mapped({{2, 125, "hi, this is Dana from sales."}}, danaAndSam).empty());
    EXPECT_EQ(mapped({{5, 0, "OK, Sam here."}}, danaAndSam).at(5).name, "Sam Ortiz");
    EXPECT_EQ(mapped({{5, 0, "Hi it's sam ortiz"}}, danaAndSam).at(5).name, "Sam Ortiz");

    // A name already given is skipped for the next attendee it matches.
    auto twoDanas = mapped({{1, 0, "x"}, {1, 1, "y"}, {2, 2, "I am Dana."}}, {"Dana Lee", "Dana Park", "Kim"},
        CaptureMode::mic, "Dana Lee");
    EXPECT_EQ(twoDanas.at(1).name, "Dana Lee");
    EXPECT_EQ(twoDanas.at(2), (SpeakerAssignment{"Dana Park", 0.85, Source::selfIdentification}));
}

TEST(SpeakerNameMapper, CountsWhoAnswersAName)
{
    const std::vector<std::string> attendees = {"Dana Lee", "Sam Ortiz", "Kim Wu"};
    Turns threeExchanges;
    // Starting at 200 seconds keeps introductions out. Confidence grows with the number of
    // answers: 0.5 for one, 0.7 for two as in the scripted meeting, 0.9 for three.
    for (int i = 0; i < 3; ++i) {
        threeExchanges.push_back({1, 200.0 + 10 * i, "What about you, Sam?"});
        threeExchanges.push_back({2, 205.0 + 10 * i, "Fine."});
    }
    EXPECT_EQ(mapped(threeExchanges, attendees).at(2), (SpeakerAssignment{"Sam Ortiz", 0.9, Source::nameMention}));

    const Turns oneExchange = {{1, 200, "What about you, Sam?"}, {2, 205, "Fine."}};
    EXPECT_EQ(mapped(oneExchange, attendees).at(2).confidence, 0.5);

    // The same speaker going on, a mention in the last turn, a word that only
    // contains the name, and a one-letter first name all count nothing.
    EXPECT_TRUE(mapped({{1, 200, "Sam?"}, {1, 205, "Anyone?"}, {2, 210, "Sam!"}}, attendees).empty());
    EXPECT_TRUE(mapped({{1, 200, "Samuel, same again?"}, {2, 205, "Sure."}}, attendees).empty());
    EXPECT_TRUE(mapped({{1, 200, "J, are you there?"}, {2, 205, "Yes."}}, {"J Smith", "Dana Lee", "Kim Wu"}).empty());
}

TEST(SpeakerNameMapper, GivesTheLastNameOnlyWhenSpeakersAndAttendeesAreEqualInNumber)
{
    const Turns turns = {{0, 1, "this is Dana"}, {1, 2, "I'm Sam"}, {2, 3, "hello"}};
    // Two of three speakers introduce themselves, so Kim Wu is the only name left for speaker 2.
    // With a fourth attendee there would be two candidates, and no guess is made.
    EXPECT_EQ(mapped(turns, {"Dana Lee", "Sam Ortiz", "Kim Wu"}).at(2),
        (SpeakerAssignment{"Kim Wu", 0.6, Source::countConstraint}));
    EXPECT_FALSE(mapped(turns, {"Dana Lee", "Sam Ortiz", "Kim Wu", "Ann Bo"}).contains(2));
}

TEST(SpeakerNameMapper, SourcesHaveRawValues)
{
    for (auto source : {Source::nameMention, Source::selfIdentification, Source::countConstraint, Source::dominantSpeaker})
        EXPECT_EQ(platform::fromRawValue<Source>(rawValue(source)), source);
    EXPECT_EQ(rawValue(Source::countConstraint), "countConstraint");
    // Raw values are matched by exact case, and an unknown one gives nullopt.
    EXPECT_EQ(platform::fromRawValue<Source>("NameMention"), std::nullopt);
}

TEST(SpeakerNameMapper, ReadsTranscriptTurns)
{
    // The result is keyed by the speaker number, 0 and 1 here, not by the label "Speaker 1".
    std::vector<TranscriptTurn> turns = {
        {platform::Uuid::random(), "Speaker 1", 0, "00:05", 5, "Hi, I'm Sam.", false},
        {platform::Uuid::random(), "Speaker 2", 1, "00:09", 9, "Dana here.", false},
    };
    auto result = SpeakerNameMapper::map(turns, danaAndSam, CaptureMode::systemAudio, std::string());
    EXPECT_EQ(result.at(0).name, "Sam Ortiz");
    EXPECT_EQ(result.at(1).name, "Dana Lee");
}
