/*
 * Gives names to speaker numbers in two independent ways. One filters the name mapper's answer and
 * writes the names into the turns as labels. The other scores each learned voice against each new
 * voice and hands out names greedily, best match first, leaving any relabelling to the caller.
 */
#include "VondrelMac/Processing/SpeakerNaming.h"

#include "Platform/Text/TextCase.h"

#include <algorithm>
#include <set>

namespace vondrel::SpeakerNaming {

std::optional<AttendeeNames> nameFromAttendees(std::vector<TranscriptTurn>& turns,
    const std::vector<std::string>& attendeeNames, SpeakerNameMapper::CaptureMode captureMode,
    const std::optional<std::string>& userName)
{
    // Blank attendee names still count towards the number of attendees, but
    // a speaker is never given an empty name.
    auto assignments = SpeakerNameMapper::map(turns, attendeeNames, captureMode, userName);
    // This runs before the emptiness test, so a mapping made up only of blank names also counts as
    // naming nobody.
    std::erase_if(assignments, [](const auto& entry) { return entry.second.name.empty(); });
    if (assignments.empty())
        return std::nullopt;
    AttendeeNames result;
    for (const auto& [speaker, assignment] : assignments) {
        result.names[speaker] = assignment.name;
        result.confidences[speaker] = assignment.confidence;
    }
    // Turns whose speaker got no name keep the label they had.
    for (auto& turn : turns)
        if (const auto found = assignments.find(turn.speakerLocalID); found != assignments.end())
            turn.speakerLabel = found->second.name;
    return result;
}

SpeakerMap<std::string> learnedNames(
    const std::vector<LearnedSpeaker>& learned, const SpeakerMap<std::vector<double>>& voices)
{
    // A candidate match; known is an index into learned, which stays unchanged while the pairs
    // exist.
    struct Pair {
        double similarity;
        int64_t speaker;
        size_t known;
    };
    std::vector<Pair> pairs;
    for (size_t known = 0; known < learned.size(); ++known) {
        if (learned[known].recordingCount < 2)
            continue;
        for (const auto& [speaker, voice] : voices)
            if (const double similarity = voiceSimilarity(voice, learned[known].voice); similarity > kSameVoiceSimilarity)
                pairs.push_back({similarity, speaker, known});
    }
    // Equal similarities keep the order of the list and of the speakers.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.similarity > b.similarity; });
    SpeakerMap<std::string> names;
    std::set<std::string> given;
    for (const auto& pair : pairs) {
        const auto& name = learned[pair.known].name;
        // Names are compared in lower case, so "Anna" and "anna" are one name. With speaker 1 and
        // Anna at 0.9, speaker 2 and Anna at 0.8, speaker 2 and Ben at 0.7, speaker 1 becomes Anna
        // and speaker 2 falls through to Ben.
        if (names.contains(pair.speaker) || given.contains(platform::lowercased(name)))
            continue;
        names[pair.speaker] = name;
        given.insert(platform::lowercased(name));
    }
    return names;
}

} // namespace vondrel::SpeakerNaming
