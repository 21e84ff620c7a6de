#pragma once

#include "Quarlek/Records/ChunkTranscription.h"
#include "Quarlek/Records/TranscriptionResult.h"
#include "Quarlek/Records/TranscriptionSegment.h"
#include "Quarlek/Records/WordTiming.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarlek::TranscriptionUtilities {

// One result of several (a null entry stands for an absent result). The
// text is the confirmed words joined, or else every result's text joined
// with single spaces (absent ones as empty texts). Segments are copied in
// order with id = result position + segment position, unshifted; the
// language is the first result's ("en" without one); timings are combined
// field by field, overlapping runs counting once in fullPipeline; no seek time.
std::shared_ptr<TranscriptionResult> mergeTranscriptionResults(
    const std::vector<std::shared_ptr<TranscriptionResult>>& results,
    const std::optional<std::vector<WordTiming>>& confirmedWords = std::nullopt);

// The segment moved `seekTime` seconds later: seek, start, end and its words.
TranscriptionSegment updateSegmentTimings(TranscriptionSegment segment, float seekTime);

// "[0.00 --> 2.40] text", or the text alone without timestamps.
std::vector<std::string> formatSegments(const std::vector<TranscriptionSegment>& segments, bool withTimestamps);

// The words of `words2` up to the first one whose normalised text differs
// from its counterpart in `words1`.
std::vector<WordTiming> findLongestCommonPrefix(const std::vector<WordTiming>& words1,
    const std::vector<WordTiming>& words2);
// The rest of `words2` after that common prefix.
std::vector<WordTiming> findLongestDifferentSuffix(const std::vector<WordTiming>& words1,
    const std::vector<WordTiming>& words2);

// Per batch item: its result list, or nothing for an item that failed.
std::vector<std::optional<std::vector<std::shared_ptr<TranscriptionResult>>>> optionalResultLists(
    const std::vector<ChunkTranscription>& outcomes);

} // namespace quarlek::TranscriptionUtilities
