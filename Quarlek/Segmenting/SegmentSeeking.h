#pragma once

#include "Quarlek/Records/DecodingOptions.h"
#include "Quarlek/Records/DecodingResult.h"
#include "Quarlek/Records/TranscriptionSegment.h"
#include "Quarlek/Records/TranscriptionTimings.h"
#include "Quarlek/Tokenizer/WhisperTokenizer.h"

#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace quarlek {

// Where the next window starts (a sample index) and the window's segments;
// no segments when the window was judged silent.
using SeekPointAndSegments = std::pair<int64_t, std::optional<std::vector<TranscriptionSegment>>>;

// Turns one window's decoding into timed segments and word timings.
class SegmentSeeking {
public:
    virtual ~SegmentSeeking() = default;

    // Segments from the timestamp tokens of `decodingResult`, their ids
    // continuing from `allSegmentsCount`, timed from `currentSeek`;
    // `segmentSize` samples is the window's real length. Does not throw.
    virtual SeekPointAndSegments findSeekPointAndSegments(const DecodingResult& decodingResult,
        const DecodingOptions& options, int64_t allSegmentsCount, int64_t currentSeek, int64_t segmentSize,
        int64_t sampleRate, int64_t timeToken, int64_t specialToken, const WhisperTokenizer& tokenizer) const
        = 0;

    // The segments with their words timed from the decoder's alignment
    // weights ([positions, frames] of 16-bit floats). The segments' tokens
    // are the window's tokens in order; the first of them sits at row
    // `firstTokenRow` of the weights (past the prompt tokens that preceded
    // it, see alignmentRowOfFirstToken). Throws WhisperError::segmentingFailed
    // when the weights do not hold those rows.
    virtual std::optional<std::vector<TranscriptionSegment>> addWordTimestamps(
        std::vector<TranscriptionSegment> segments, const platform::MultiArray& alignmentWeights,
        int64_t firstTokenRow, const WhisperTokenizer& tokenizer, int64_t seek, int64_t segmentSize,
        std::string_view prependPunctuations, std::string_view appendPunctuations, float lastSpeechTimestamp,
        const DecodingOptions& options, const TranscriptionTimings& timings) const
        = 0;
};

// The alignment row of a window's first token: the decoder writes one row
// per position of its whole sequence, and the window's tokens start at the
// start-of-transcript token of its prompt (0 when the prompt holds none).
int64_t alignmentRowOfFirstToken(const std::vector<int64_t>& initialPrompt, const SpecialTokens& specialTokens);

} // namespace quarlek
