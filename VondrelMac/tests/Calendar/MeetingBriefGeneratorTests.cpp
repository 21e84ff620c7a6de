/*
 * Checks the steps that turn an event and a library of past recordings into the text for a meeting
 * brief. Recordings are first ranked by shared attendees and title, then those found by topic are
 * added, and the resulting candidates are written out with their transcripts and notes within
 * fixed limits. The functions work on plain values, so each test feeds one step by hand and needs
 * no program state. Data is looked up by recording id, not by title.
 */
#include "VondrelMac/Calendar/MeetingBriefGenerator.h"

#include <gtest/gtest.h>

using namespace vondrel;
namespace brief = vondrel::MeetingBriefGenerator;

namespace {

// A date a whole number of days after the epoch. The formatter used for the past meetings text
// divides by 24 hours and gets the number back: day 3 is 72 hours, and 72 / 24 is 3.
platform::Date dayNumber(int n)
{
    return platform::Date{} + std::chrono::hours(24 * n);
}

// Each recording gets a random id, so recordings made here stay apart in the maps even when their
// titles differ only in case.
RecordingDisplay pastRecording(const std::string& title, int date)
{
    return {platform::Uuid::random(), title, RecordingSource::macSystem, "", "", std::nullopt, {}, dayNumber(date)};
}

CalendarEvent briefEvent(const std::string& title, std::vector<std::string> attendees)
{
    CalendarEvent event;
    event.id = "work/1";
    event.title = title;
    event.attendeeNames = std::move(attendees);
    return event;
}

// Reduces candidates to title and score, leaving the random ids out of the comparison.
std::vector<std::pair<std::string, int64_t>> overlaps(const std::vector<brief::Candidate>& candidates)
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
    // In the third case it is the recording's ten characters, "budget q3 " with its space, that
    // are found in the event's title. The last case needs lower-casing beyond ASCII, since "Ü"
    // must equal "ü".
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
    const auto twoSpeakers = pastRecording("Roadmap", 1);
    const auto sameNameTwice = pastRecording("Standup", 5);
    const auto titleOnly = pastRecording("budget review notes", 9);
    // Its first ten characters, "recording ", do occur in the event's title, yet it is missing
    // from the expected list. A title beginning with "Recording " counts only when an attendee was
    // there too, whereas the lower-case one is treated as an ordinary title.
    const auto untitled = pastRecording("Recording 10:00", 8);
    const auto untitledWithAttendee = pastRecording("Recording budget", 2);
    const auto lowerUntitled = pastRecording("recording budget", 3);
    const auto stranger = pastRecording("Lunch", 7);
    const std::vector<RecordingDisplay> library{
        twoSpeakers, sameNameTwice, titleOnly, untitled, untitledWithAttendee, lowerUntitled, stranger};

    // Names are compared without case, and one attendee counts once per recording: "Ana" and "ana"
    // give 1. "ANA" and "bo" give 2, and "Cy" adds nothing because the event doesn't list that
    // name.
    brief::ByRecording<SpeakerMap<std::string>> names{
        {twoSpeakers.id, {{0, "ANA"}, {1, "bo"}, {2, "Cy"}}},
        {sameNameTwice.id, {{0, "Ana"}, {1, "ana"}}},
        {untitledWithAttendee.id, {{0, "Bo"}}},
        {stranger.id, {{0, "Dee"}}},
    };
    // "Recording budget": the title matches through "recording " in the
    // event title, and an attendee adds one.
    const auto event = briefEvent("Budget review recording budget", {"Ana", "Bo"});
    const auto candidates = brief::peopleAndTitleCandidates(event, library, names);
    // Equal scores are ordered from newest to oldest: day 2 before day 1 among the twos, then days
    // 9, 5 and 3 among the ones.
    EXPECT_EQ(overlaps(candidates), (std::vector<std::pair<std::string, int64_t>>{
                                      {"Recording budget", 2},
                                      {"Roadmap", 2},
                                      {"budget review notes", 1},
                                      {"Standup", 1},
                                      {"recording budget", 1},
                                  }));
}

TEST(MeetingBriefGenerator, TopicMatchesFollowAndSkipKnownOrDeletedRecordings)
{
    const auto people = pastRecording("Roadmap", 1);
    const auto olderTopic = pastRecording("Pricing", 2);
    const auto newerTopic = pastRecording("Hiring", 30);
    std::vector<brief::Candidate> candidates{{people, 1}};
    const auto deleted = platform::Uuid::random();
    // Topic matches go behind the existing candidates with a score of 0, newest first whatever the
    // order of the ids, so day 30 comes before day 2. An id that is already a candidate keeps its
    // score, and one not in the library is dropped.
    brief::addTopicMatches(candidates, {olderTopic.id, people.id, deleted, newerTopic.id}, {people, olderTopic, newerTopic});
    EXPECT_EQ(overlaps(candidates),
        (std::vector<std::pair<std::string, int64_t>>{{"Roadmap", 1}, {"Hiring", 0}, {"Pricing", 0}}));
}

TEST(MeetingBriefGenerator, QueryIsTheTitleAndTheAttendees)
{
    EXPECT_EQ(brief::retrievalQuery(briefEvent("Sync", {"Ana", "Bo Li"})), "Sync Ana Bo Li");
    // The space after the title stays even when there are no attendees.
    EXPECT_EQ(brief::retrievalQuery(briefEvent("Sync", {})), "Sync ");
}

TEST(MeetingBriefGenerator, PastMeetingsTextCutsTranscriptsAtWholeLinesAndNotesAnywhere)
{
    const auto first = pastRecording("Roadmap", 1);
    const auto second = pastRecording("Pricing", 2);
    const auto third = pastRecording("Hiring", 3);
    const auto fourth = pastRecording("Offsite", 4);
    const auto turn = [](int64_t speaker, const std::string& label, const std::string& text) {
        return TranscriptTurn{platform::Uuid::random(), label, speaker, "00:05", 5, text, false};
    };
    // 40 lines of "[00:05] Ana: " + 36 characters + "\n" = 50 characters each:
    // exactly 2000, so the forty-first line is dropped.
    std::vector<TranscriptTurn> many(41, turn(0, "Speaker 1", std::string(35, 'x') + "é"));
    // The second transcript's first line is too long on its own, and the short one after it is
    // left out as well: the text ends at the first line that doesn't fit. An empty transcript
    // loses its heading too.
    brief::ByRecording<std::vector<TranscriptTurn>> transcripts{
        {first.id, many},
        {second.id, {turn(0, "Speaker 1", std::string(2000, 'y')), turn(1, "Speaker 2", "short")}},
        {third.id, {turn(3, "Speaker 4", "named by label")}},
        {fourth.id, {}},
    };
    // Only the first recording has a name for its speaker, so the third falls back to the label of
    // the turn.
    brief::ByRecording<SpeakerMap<std::string>> names{{first.id, {{0, "Ana"}}}};
    // The second field replaces the typed text whenever it is set, even with nothing in it, so the
    // first meeting prints no notes. The third is cut from 1500 to 1000 characters without regard
    // to lines.
    brief::ByRecording<NotesContent> notes{
        {first.id, {"typed", std::string(""), std::nullopt}},
        {second.id, {"typed wins without enhanced", std::nullopt, std::nullopt}},
        {third.id, {"", std::string(1500, 'n'), std::nullopt}},
    };
    // Any score above 0 is labelled as an attendee match and 0 as a topic match. The meetings are
    // numbered in the order given, and the date format is passed in, so the expected text depends
    // on no locale.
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
