#include "VondrelMac/Processing/SpeakerNaming.h"

#include <algorithm>

namespace vondrel::SpeakerNaming {

std::optional<AttendeeNames> nameFromAttendees(std::vector<TranscriptTurn>& turns,
    const std::vector<std::string>& attendeeNames, SpeakerNameMapper::CaptureMode captureMode,
    const std::optional<std::string>& userName)
{
    // Blank attendee names still count towards the number of attendees, but
    // a speaker is never given an empty name.
    auto assignments = SpeakerNameMapper::map(turns, attendeeNames, captureMode, userName);
    std::erase_if(assignments, [](const auto& entry) { return entry.second.name.empty(); });
    if (assignments.empty())
        return std::nullopt;
    AttendeeNames result;
    for (const auto& [speaker, assignment] : assignments) {
        result.names[speaker] = assignment.name;
        result.confidences[speaker] = assignment.confidence;
    }
    for (auto& turn : turns)
        if (const auto found = assignments.find(turn.speakerLocalID); found != assignments.end())
            turn.speakerLabel = found->second.name;
    return result;
}

SpeakerMap<std::string> learnedNames(const std::vector<LearnedSpeaker>& learned, int64_t speakerCount)
{
    std::vector<const LearnedSpeaker*> ranked;
    for (const auto& speaker : learned)
        if (speaker.recordingCount >= 2)
            ranked.push_back(&speaker);
    std::stable_sort(ranked.begin(), ranked.end(),
        [](const LearnedSpeaker* a, const LearnedSpeaker* b) { return a->recordingCount > b->recordingCount; });
    SpeakerMap<std::string> names;
    for (int64_t speaker = 0; speaker < speakerCount && speaker < static_cast<int64_t>(ranked.size()); ++speaker)
        names[speaker] = ranked[static_cast<size_t>(speaker)]->name;
    return names;
}

} // namespace vondrel::SpeakerNaming
