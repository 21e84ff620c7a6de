/*
 * Selects earlier recordings for a meeting brief and writes the prompt text about them. Candidates
 * come first from shared attendees and titles, then addTopicMatches appends what retrieval found
 * for the text of retrievalQuery, and both steps end in the same sort. pastMeetingsText then
 * formats a selection in the order it is given, reading transcripts, speaker names and notes from
 * maps keyed by recording id. The functions keep no state between calls.
 */
#include "VondrelMac/Calendar/MeetingBriefGenerator.h"

#include "Platform/Text/TextCase.h"
#include "VondrelCore/AI/AIText.h"
#include "VondrelMac/Records/DisplayUtilities.h"

#include <algorithm>
#include <set>

namespace vondrel::MeetingBriefGenerator {

namespace {

constexpr size_t kTitlePrefix = 10;
constexpr size_t kTranscriptCharacters = 2000;
constexpr size_t kNotesCharacters = 1000;


} // namespace

bool titlesMatch(std::string_view eventTitle, std::string_view recordingTitle)
{
    // Without this check an empty title would match everything, because an empty prefix is found
    // at position 0 of any string.
    if (eventTitle.empty() || recordingTitle.empty())
        return false;
    const std::string event = platform::lowercased(eventTitle);
    const std::string recording = platform::lowercased(recordingTitle);
    // Both directions are tried since either title may be the longer one. "Weekly Sync with Ana"
    // matches "weekly sync" because "weekly syn" occurs in the event title. A title shorter than
    // ten characters is searched for whole.
    return event.find(aitext::characterPrefix(recording, kTitlePrefix)) != std::string::npos
        || recording.find(aitext::characterPrefix(event, kTitlePrefix)) != std::string::npos;
}

std::vector<Candidate> peopleAndTitleCandidates(const CalendarEvent& event, const std::vector<RecordingDisplay>& recordings,
    const ByRecording<SpeakerMap<std::string>>& speakerNames)
{
    // Attendee and speaker names are both held lower-cased in sets, so a name carried by two
    // speaker labels counts once.
    std::set<std::string> attendees;
    for (const std::string& name : event.attendeeNames)
        attendees.insert(platform::lowercased(name));

    std::vector<Candidate> candidates;
    for (const RecordingDisplay& recording : recordings) {
        std::set<std::string> speakers;
        // A recording without named speakers keeps an empty set and can then qualify by its title
        // alone.
        if (const auto names = speakerNames.find(recording.id); names != speakerNames.end())
            for (const auto& [speaker, name] : names->second)
                speakers.insert(platform::lowercased(name));
        const auto shared = std::count_if(
            speakers.begin(), speakers.end(), [&attendees](const std::string& name) { return attendees.contains(name); });
        const bool titleMatch = titlesMatch(event.title, recording.title);
        // Two shared attendees and a matching title give an overlap of 3, the title alone gives 1.
        // The "Recording" test sits only in the second branch, so a recording with shared
        // attendees keeps its title point whatever its title is.
        if (shared > 0)
            candidates.push_back({recording, shared + (titleMatch ? 1 : 0)});
        else if (titleMatch && !recording.title.starts_with("Recording"))
            candidates.push_back({recording, 1});
    }
    return sortedForBrief(std::move(candidates));
}

void addTopicMatches(std::vector<Candidate>& candidates, const std::vector<platform::Uuid>& retrievedIDs,
    const std::vector<RecordingDisplay>& recordings)
{
    for (const platform::Uuid& id : retrievedIDs) {
        const auto known = [&id](const auto& item) { return item.id == id; };
        // The check runs against the growing list, so an id retrieved twice, as when several
        // chunks come from one recording, is added only once.
        if (std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& c) { return known(c.first); }))
            continue;
        // Ids with no entry in recordings are passed over silently.
        if (const auto found = std::find_if(recordings.begin(), recordings.end(), known); found != recordings.end())
            candidates.push_back({*found, 0});
    }
    candidates = sortedForBrief(std::move(candidates));
}

std::string retrievalQuery(const CalendarEvent& event)
{
    return event.title + " " + aitext::joined(event.attendeeNames, " ");
}

std::string pastMeetingsText(const std::vector<Candidate>& selected,
    const ByRecording<std::vector<TranscriptTurn>>& transcripts, const ByRecording<SpeakerMap<std::string>>& speakerNames,
    const ByRecording<NotesContent>& notes, const std::function<std::string(platform::Date)>& formatDate)
{
    std::string text;
    for (size_t index = 0; index < selected.size(); ++index) {
        const auto& [recording, overlap] = selected[index];
        // Numbering starts at 1 and follows the order of the selection. An overlap above 0 is
        // labelled "attendee match" even when it came from the title alone.
        text += "--- Meeting " + std::to_string(index + 1) + ": \"" + recording.title + "\" (" + formatDate(recording.date)
            + ") [" + (overlap > 0 ? "attendee match" : "topic match") + "] ---\n";

        if (const auto turns = transcripts.find(recording.id); turns != transcripts.end() && !turns->second.empty()) {
            const auto names = speakerNames.find(recording.id);
            std::string gathered;
            size_t count = 0;
            for (const TranscriptTurn& turn : turns->second) {
                // The turn's own label is the fallback; a name stored for its local speaker id
                // replaces it.
                std::string speaker = turn.speakerLabel;
                if (names != speakerNames.end())
                    if (const auto name = names->second.find(turn.speakerLocalID); name != names->second.end())
                        speaker = name->second;
                const std::string line = "[" + turn.timestamp + "] " + speaker + ": " + turn.text + "\n";
                const size_t lineCount = aitext::characterCount(line);
                // The limit counts the whole line with timestamp, speaker and line end. With 1950
                // characters gathered, a line of 60 would make 2010, so gathering stops there;
                // shorter later lines are not tried, which keeps the excerpt an unbroken start of
                // the transcript.
                if (count + lineCount > kTranscriptCharacters)
                    break;
                gathered += line;
                count += lineCount;
            }
            text += "Transcript:\n" + gathered + "\n";
        }

        if (const auto note = notes.find(recording.id); note != notes.end()) {
            // Enhanced notes take the place of the typed ones when they are set; the two are never
            // combined.
            const std::string& body = note->second.enhanced ? *note->second.enhanced : note->second.typed;
            if (!body.empty())
                text += "Notes:\n" + aitext::characterPrefix(body, kNotesCharacters) + "\n";
        }
        text += "\n";
    }
    return text;
}

} // namespace vondrel::MeetingBriefGenerator
