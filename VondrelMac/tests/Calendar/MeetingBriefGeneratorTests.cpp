#include "VondrelMac/Calendar/MeetingBriefGenerator.h"

#include <gtest/gtest.h>

using namespace vondrel;
namespace brief = vondrel::MeetingBriefGenerator;

namespace {

platform::Date day(int n)
{
    return platform::Date{} + std::chrono::hours(24 * n);
}

RecordingDisplay recording(const std::string& title, int date)
{
    return {platform::Uuid::random(), title, RecordingSource::macSystem, "", "", std::nullopt, {}, day(date)};
}

CalendarEvent meeting(const std::string& title, std::vector<std::string> attendees)
{
    CalendarEvent event;
    event.id = "work/1";
    event.title = title;
    event.attendeeNames = std::move(attendees);
    return event;
}

std::vector<std::pair<std::string, int64_t>> scores(const std::vector<brief::Candidate>& candidates)
{
    std::vector<std::pair<std::string, int64_t>> result;
    for (const auto& c : candidates)
        result.emplace_back(c.first.title, c.second);
    return result;
}

} // namespace

TEST(MeetingBriefGenerator, TitlesMatchOnTheFirstTenCharactersEitherWay)
{
    struct Case {
        const char* event;
        const char* recording;
        bool match;
    };
    const std::vector<Case> cases{
        {"Weekly sync with design", "WEEKLY SYNC notes", true}, // "weekly syn" in the event title
        {"Q3", "Budget Q3 review", true}, // a short title is taken whole
        {"Budget Q3 review and planning", "Budget Q3 ", true},
        {"Planning", "Budget", false},
        {"", "Budget", false},
        {"Budget", "", false},
        {"Überblick Q3 Zahlen", "überblick q3 des Jahres", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(brief::titlesMatch(c.event, c.recording), c.match) << c.event << " / " << c.recording;
}

TEST(MeetingBriefGenerator, CandidatesCountAttendeesOnceAndRankByOverlapThenDate)
{
    const auto twoSpeakers = recording("Roadmap", 1);
    const auto sameNameTwice = recording("Standup", 5);
    const auto titleOnly = recording("budget review notes", 9);
    const auto untitled = recording("Recording 10:00", 8);
    const auto untitledWithAttendee = recording("Recording budget", 2);
    const auto lowerUntitled = recording("recording budget", 3);
    const auto stranger = recording("Lunch", 7);
    const std::vector<RecordingDisplay> library{
        twoSpeakers, sameNameTwice, titleOnly, untitled, untitledWithAttendee, lowerUntitled, stranger};

    brief::ByRecording<SpeakerMap<std::string>> names{
        {twoSpeakers.id, {{0, "ANA"}, {1, "bo"}, {2, "Cy"}}},
        {sameNameTwice.id, {{0, "Ana"}, {1, "ana"}}},
        {untitledWithAttendee.id, {{0, "Bo"}}},
        {stranger.id, {{0, "Dee"}}},
    };
    // "Recording budget": the title matches through "recording " in the
    // event title, and an attendee adds one.
    const auto event = meeting("Budget review recording budget", {"Ana", "Bo"});
    const auto candidates = brief::peopleAndTitleCandidates(event, library, names);
    EXPECT_EQ(scores(candidates), (std::vector<std::pair<std::string, int64_t>>{
                                      {"Recording budget", 2},
                                      {"Roadmap", 2},
                                      {"budget review notes", 1},
                                      {"Standup", 1},
                                      {"recording budget", 1},
                                  }));
}

TEST(MeetingBriefGenerator, TopicMatchesFollowAndSkipKnownOrDeletedRecordings)
{
    const auto people = recording("Roadmap", 1);
    const auto olderTopic = recording("Pricing", 2);
    const auto newerTopic = recording("Hiring", 30);
    std::vector<brief::Candidate> candidates{{people, 1}};
    const auto deleted = platform::Uuid::random();
    brief::addTopicMatches(candidates, {olderTopic.id, people.id, deleted, newerTopic.id}, {people, olderTopic, newerTopic});
    EXPECT_EQ(scores(candidates),
        (std::vector<std::pair<std::string, int64_t>>{{"Roadmap", 1}, {"Hiring", 0}, {"Pricing", 0}}));
}

TEST(MeetingBriefGenerator, QueryIsTheTitleAndTheAttendees)
{
    EXPECT_EQ(brief::retrievalQuery(meeting("Sync", {"Ana", "Bo Li"})), "Sync Ana Bo Li");
    EXPECT_EQ(brief::retrievalQuery(meeting("Sync", {})), "Sync ");
}

TEST(MeetingBriefGenerator, PastMeetingsTextCutsTranscriptsAtWholeLinesAndNotesAnywhere)
{
    const auto first = recording("Roadmap", 1);
    const auto second = recording("Pricing", 2);
    const auto third = recording("Hiring", 3);
    const auto fourth = recording("Offsite", 4);
    const auto turn = [](int64_t speaker, const std::string& label, const std::string& text) {
        return TranscriptTurn{platform::Uuid::random(), label, speaker, "00:05", 5, text, false};
    };
    // 40 lines of "[00:05] Ana: " + 36 characters + "\n" = 50 characters each:
    // exactly 2000, so the forty-first line is dropped.
    std::vector<TranscriptTurn> many(41, turn(0, "Speaker 1", std::string(35, 'x') + "é"));
    brief::ByRecording<std::vector<TranscriptTurn>> transcripts{
        {first.id, many},
        {second.id, {turn(0, "Speaker 1", std::string(2000, 'y')), turn(1, "Speaker 2", "short")}},
        {third.id, {turn(3, "Speaker 4", "named by label")}},
        {fourth.id, {}},
    };
    brief::ByRecording<SpeakerMap<std::string>> names{{first.id, {{0, "Ana"}}}};
    brief::ByRecording<NotesContent> notes{
        {first.id, {"typed", std::string(""), std::nullopt}},
        {second.id, {"typed wins without enhanced", std::nullopt, std::nullopt}},
        {third.id, {"", std::string(1500, 'n'), std::nullopt}},
    };
    const auto text = brief::pastMeetingsText({{first, 2}, {second, 1}, {third, 0}, {fourth, 0}}, transcripts, names, notes,
        [](platform::Date date) { return "day " + std::to_string(date.time_since_epoch() / std::chrono::hours(24)); });

    std::string expected = "--- Meeting 1: \"Roadmap\" (day 1) [attendee match] ---\nTranscript:\n";
    for (int i = 0; i < 40; ++i)
        expected += "[00:05] Ana: " + std::string(35, 'x') + "é\n";
    expected += "\n\n";
    expected += "--- Meeting 2: \"Pricing\" (day 2) [attendee match] ---\nTranscript:\n\n"
                "Notes:\ntyped wins without enhanced\n\n";
    expected += "--- Meeting 3: \"Hiring\" (day 3) [topic match] ---\nTranscript:\n[00:05] Speaker 4: named by label\n\n"
                "Notes:\n"
        + std::string(1000, 'n') + "\n\n";
    expected += "--- Meeting 4: \"Offsite\" (day 4) [topic match] ---\n\n";
    EXPECT_EQ(text, expected);
}
