/*
 * For each segment the turns are scanned from the start, and the single turn with the longest
 * overlap gives the speaker.
 */
#include "VondrelMac/Processing/SpeakerAssignment.h"

#include <algorithm>

namespace vondrel::SpeakerAssignment {

std::vector<int64_t> assignSpeakers(const std::vector<DiarizationSegment>& turns, const std::vector<Span>& segments)
{
    std::vector<int64_t> speakers;
    speakers.reserve(segments.size());
    // Carried across segments on purpose: a segment in a gap belongs to whoever spoke last.
    int64_t current = 0;
    for (const auto& segment : segments) {
        double best = 0;
        for (const auto& turn : turns) {
            // Turns are sorted by start, so no later one can reach this segment either.
            if (turn.startSec > segment.end)
                break;
            if (turn.endSec < segment.start)
                continue;
            // For segment 2 to 5, turn 0 to 3 overlaps by 1 and turn 3 to 6 by 2, so the second
            // wins.
            const double overlap = std::min(turn.endSec, segment.end) - std::max(segment.start, turn.startSec);
            if (overlap > best) {
                best = overlap;
                current = turn.speakerLocalID;
            }
        }
        speakers.push_back(current);
    }
    return speakers;
}

} // namespace vondrel::SpeakerAssignment
