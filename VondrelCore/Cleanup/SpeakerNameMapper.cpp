/*
 * Matches speakers to attendees in up to four passes that share one Assignments object: local
 * user, introductions, mentions, last pair. Each pass leaves speakers and names that are already
 * taken alone, so the order decides conflicts, not the confidence. A local-user match at 0.7
 * stands even if the same speaker later introduces themselves, which would have scored 0.85. The
 * last pass relies on the others having run, since it looks at what remains open.
 */
#include "VondrelCore/Cleanup/SpeakerNameMapper.h"

#include "Platform/Text/Regex.h"
#include "Platform/Text/TextCase.h"
#include "VondrelCore/Support/AccountName.h"

#include <algorithm>
#include <array>
#include <set>

namespace vondrel::SpeakerNameMapper {

using platform::equalIgnoringCase;
using platform::Regex;

namespace {

using AssignmentSource = SpeakerAssignment::Source;

constexpr double introductionWindowSec = 120.0;

// The name split at single spaces, first piece; the whole name when
// splitting yields nothing.
std::string firstWord(const std::string& name)
{
    size_t start = name.find_first_not_of(' ');
    if (start == std::string::npos)
        return name;
    // Without a second space, `find` gives npos and the length is larger than the rest of the
    // string; `substr` then stops at the end.
    return name.substr(start, name.find(' ', start) - start);
}

// A first name alone finds an attendee listed by full name, but a full name does not find an
// attendee listed by first name only.
bool matchesAttendee(std::string_view text, const std::string& attendee)
{
    return equalIgnoringCase(text, firstWord(attendee)) || equalIgnoringCase(text, attendee);
}

const std::vector<Regex>& introductionPatterns()
{
    static const std::vector<Regex> patterns = [] {
        std::vector<Regex> compiled;
        // Group 1 is the candidate name. Ignoring case lets [A-Z] match small letters too, so
        // "this is great" yields "great"; the comparison with the attendee list is what discards
        // such words.
        for (const char* pattern : {"this is ([A-Z][a-z]+)", "I'm ([A-Z][a-z]+)", "I am ([A-Z][a-z]+)",
                 "([A-Z][a-z]+) here", "hey it's ([A-Z][a-z]+)", "hi it's ([A-Z][a-z]+)"}) {
            if (auto regex = Regex::compile(pattern, {.caseInsensitive = true}))
                compiled.push_back(std::move(*regex));
        }
        return compiled;
    }();
    return patterns;
}

// Keeps the result and the set of used names in step. `give` does not check anything and would
// overwrite an earlier entry, so callers test hasSpeaker and isUsed first.
class Assignments {
public:
    bool hasSpeaker(int64_t speaker) const { return result_.contains(speaker); }
    bool isUsed(const std::string& name) const { return used_.contains(name); }
    void give(int64_t speaker, const std::string& name, double confidence, AssignmentSource source)
    {
        result_[speaker] = SpeakerAssignment{name, confidence, source};
        used_.insert(name);
    }
    std::map<int64_t, SpeakerAssignment> take() { return std::move(result_); }

private:
    std::map<int64_t, SpeakerAssignment> result_;
    std::set<std::string> used_;
};

// Gives the local user's attendee name to the speaker with the most turns, counted by turns and
// not by speaking time. `turns` must not be empty, because the busiest entry is dereferenced
// unchecked; `map` returns early in that case. This pass runs first, so it needs no check for
// taken names.
void assignLocalUser(std::span<const TurnEvidence> turns, const std::vector<std::string>& attendees,
    const std::optional<std::string>& userName, Assignments& assignments)
{
    std::string user = userName ? *userName : systemAccountFullName();
    if (user.empty())
        return;
    auto attendee = std::find_if(
        attendees.begin(), attendees.end(), [&](const std::string& name) { return matchesAttendee(user, name); });
    if (attendee == attendees.end())
        return;
    std::map<int64_t, int64_t> turnCounts;
    for (const auto& turn : turns)
        ++turnCounts[turn.speakerLocalID];
    // Ascending speaker order with a strict comparison: ties keep the lower number.
    auto busiest = std::max_element(
        turnCounts.begin(), turnCounts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    assignments.give(busiest->first, *attendee, 0.7, AssignmentSource::dominantSpeaker);
}

void assignIntroductions(std::span<const TurnEvidence> turns, const std::vector<std::string>& attendees,
    Assignments& assignments)
{
    for (const auto& turn : turns) {
        // The negated comparison also skips a start time that is NaN. A turn at exactly 120.0
        // seconds is already too late.
        if (!(turn.startSec < introductionWindowSec) || assignments.hasSpeaker(turn.speakerLocalID))
            continue;
        // A candidate that fits no free attendee does not end the search; the next pattern gets
        // its turn. Only the first match of each pattern in the turn is looked at.
        for (const auto& pattern : introductionPatterns()) {
            auto candidate = pattern.firstMatchGroup(turn.text, 1);
            if (!candidate)
                continue;
            auto attendee = std::find_if(attendees.begin(), attendees.end(), [&](const std::string& name) {
                return !assignments.isUsed(name) && matchesAttendee(*candidate, name);
            });
            if (attendee != attendees.end()) {
                assignments.give(turn.speakerLocalID, *attendee, 0.85, AssignmentSource::selfIdentification);
                break;
            }
        }
    }
}

double mentionConfidence(int64_t count)
{
    if (count >= 3)
        return 0.9;
    return count == 2 ? 0.7 : 0.5;
}

// Counts how often a speaker takes over right after someone says an attendee's name, then gives
// each open speaker the name counted most often.
void assignMentions(std::span<const TurnEvidence> turns, const std::vector<std::string>& attendees,
    Assignments& assignments)
{
    // A name is mentioned when its first word stands in the text as a whole
    // word: "Sam" is not in "same".
    std::vector<std::optional<Regex>> mentionPatterns;
    for (const auto& attendee : attendees) {
        auto word = firstWord(attendee);
        // An empty entry keeps this list parallel to `attendees`, which the loop below indexes
        // with the same number. One-byte first words are left out as too short to be good
        // evidence.
        if (assignments.isUsed(attendee) || word.size() <= 1)
            mentionPatterns.emplace_back();
        else
            mentionPatterns.push_back(
                Regex::compile("\\b" + Regex::escapedPattern(word) + "\\b", {.caseInsensitive = true}));
    }

    std::map<int64_t, std::map<std::string, int64_t>> answers;
    // If speaker 1 says "Sam, what do you think?" and speaker 2 has the next turn, speaker 2 gets
    // one count for Sam. The last turn has no successor, and writing the bound as `i + 1` avoids
    // wrapping below zero for an empty span.
    for (size_t i = 0; i + 1 < turns.size(); ++i) {
        const auto& next = turns[i + 1];
        if (next.speakerLocalID == turns[i].speakerLocalID)
            continue;
        for (size_t a = 0; a < attendees.size(); ++a) {
            // A turn counts once per attendee, however often the name occurs in it.
            if (mentionPatterns[a] && mentionPatterns[a]->search(turns[i].text))
                ++answers[next.speakerLocalID][attendees[a]];
        }
    }

    for (const auto& [speaker, counts] : answers) {
        if (assignments.hasSpeaker(speaker) || counts.empty())
            continue;
        const std::string* best = nullptr;
        int64_t bestCount = 0;
        // Walking the attendee list instead of the sorted `counts` map, with a strict comparison,
        // lets the earlier attendee win a tie.
        for (const auto& attendee : attendees) {
            auto found = counts.find(attendee);
            if (found != counts.end() && found->second > bestCount) {
                best = &attendee;
                bestCount = found->second;
            }
        }
        // A name may have gone to a lower-numbered speaker earlier in this loop. The present
        // speaker then stays open; the second-best name is not tried.
        if (best && !assignments.isUsed(*best))
            assignments.give(speaker, *best, mentionConfidence(bestCount), AssignmentSource::nameMention);
    }
}

void assignLastPair(const std::set<int64_t>& speakers, const std::vector<std::string>& attendees,
    Assignments& assignments)
{
    // Elimination only holds when both sides are equally many. With three speakers, three
    // attendees and two pairs settled, the third pair follows; with a fourth attendee, two names
    // would be left for one speaker.
    if (speakers.size() != attendees.size())
        return;
    std::vector<int64_t> openSpeakers;
    for (auto speaker : speakers) {
        if (!assignments.hasSpeaker(speaker))
            openSpeakers.push_back(speaker);
    }
    std::vector<const std::string*> openNames;
    for (const auto& attendee : attendees) {
        if (!assignments.isUsed(attendee))
            openNames.push_back(&attendee);
    }
    if (openSpeakers.size() == 1 && openNames.size() == 1)
        assignments.give(openSpeakers.front(), *openNames.front(), 0.6, AssignmentSource::countConstraint);
}

} // namespace

std::map<int64_t, SpeakerAssignment> map(std::span<const TurnEvidence> turns,
    const std::vector<std::string>& attendeeNames, CaptureMode captureMode, const std::optional<std::string>& userName)
{
    if (attendeeNames.empty() || turns.empty())
        return {};
    std::set<int64_t> speakers;
    for (const auto& turn : turns)
        speakers.insert(turn.speakerLocalID);

    Assignments assignments;
    // Only a microphone recording suggests that the busiest speaker is the local user.
    if (captureMode == CaptureMode::mic)
        assignLocalUser(turns, attendeeNames, userName, assignments);
    assignIntroductions(turns, attendeeNames, assignments);
    assignMentions(turns, attendeeNames, assignments);
    assignLastPair(speakers, attendeeNames, assignments);
    return assignments.take();
}

std::map<int64_t, SpeakerAssignment> map(const std::vector<TranscriptTurn>& turns,
    const std::vector<std::string>& attendeeNames, CaptureMode captureMode, const std::optional<std::string>& userName)
{
    std::vector<TurnEvidence> evidence;
    evidence.reserve(turns.size());
    // The text is passed as a view into `turns`, which outlives the call below.
    for (const auto& turn : turns)
        evidence.push_back({turn.speakerLocalID, turn.startSec, turn.text});
    return map(std::span<const TurnEvidence>(evidence), attendeeNames, captureMode, userName);
}

} // namespace vondrel::SpeakerNameMapper
