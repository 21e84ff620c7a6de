#pragma once

#include "Platform/Values/Uuid.h"
#include "VondrelCore/Calendar/CalendarEvent.h"
#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Records/SpeakerMap.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vondrel {

// The rules of the pre-meeting brief: which earlier recordings it draws on
// and the prompt text it makes of them. Pure; the application state runs
// them around its retrieval and generation calls.
namespace MeetingBriefGenerator {

template <typename Value>
using ByRecording = std::map<platform::Uuid, Value>;

inline constexpr std::string_view noAttendeesNotice = "No attendee information available for this meeting.";
inline constexpr std::string_view noMeetingsNotice = "No previous meetings found with these attendees or related topics.";
inline constexpr std::string_view failureNotice = "Brief generation failed. Check your AI model configuration.";
inline constexpr std::string_view systemPrompt = "You are a concise meeting preparation assistant.";
inline constexpr int maxTokens = 1024;
inline constexpr size_t maxMeetings = 5;
inline constexpr int64_t retrievalTopK = 10;
inline constexpr size_t retrievalChunksPerSource = 3;

// A recording and its overlap: the attendees among its speakers, plus 1
// for a title match; 0 when only retrieval found it.
using Candidate = std::pair<RecordingDisplay, int64_t>;

// Lower-cased titles match when either holds the other's first ten
// characters; an empty title matches nothing.
bool titlesMatch(std::string_view eventTitle, std::string_view recordingTitle);

// Recordings whose speakers include attendees (names compared lower-cased,
// whole) or whose title matches, best first, newest first among equals. A
// title-only match whose title starts with "Recording" (the untitled
// default) does not count.
std::vector<Candidate> peopleAndTitleCandidates(const CalendarEvent& event, const std::vector<RecordingDisplay>& recordings,
    const ByRecording<SpeakerMap<std::string>>& speakerNames);

// Adds the recordings retrieval named (not yet candidates, still in the
// library) with overlap 0 and sorts again, so they follow every people or
// title match.
void addTopicMatches(std::vector<Candidate>& candidates, const std::vector<platform::Uuid>& retrievedIDs,
    const std::vector<RecordingDisplay>& recordings);

// The retrieval query: the title and the attendee names.
std::string retrievalQuery(const CalendarEvent& event);

// What the prompt says of the selected meetings: for each a header, up to
// 2000 characters of whole transcript lines and the first 1000 characters
// of its notes. `formatDate` writes a recording's date.
std::string pastMeetingsText(const std::vector<Candidate>& selected,
    const ByRecording<std::vector<TranscriptTurn>>& transcripts, const ByRecording<SpeakerMap<std::string>>& speakerNames,
    const ByRecording<NotesContent>& notes, const std::function<std::string(platform::Date)>& formatDate);

} // namespace MeetingBriefGenerator

} // namespace vondrel
