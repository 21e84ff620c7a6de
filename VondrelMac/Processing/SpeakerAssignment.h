#pragma once

#include "VondrelCore/Diarization/NaiveDiarizer.h"
#include "VondrelCore/Engines/DiarizationSegment.h"

#include <cstdint>
#include <vector>

namespace vondrel {

// Maps a diarizer's speaker turns onto transcript segments by time overlap.
namespace SpeakerAssignment {

using Span = NaiveDiarizer::TimeRange;

// One speaker number per segment: the turn overlapping it most (the earlier
// turn on a tie; touching turns do not count). A segment no turn overlaps
// keeps the speaker of the segment before it, 0 for the first. `turns` must
// be sorted by start.
std::vector<int64_t> assignSpeakers(const std::vector<DiarizationSegment>& turns, const std::vector<Span>& segments);

} // namespace SpeakerAssignment

} // namespace vondrel
