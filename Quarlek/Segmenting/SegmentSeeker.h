#pragma once

#include "Quarlek/Records/WordTiming.h"
#include "Quarlek/Segmenting/SegmentSeeking.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace quarlek {

// The recogniser's segment seeker. Holds no state: one instance serves
// every window, from any thread.
class SegmentSeeker : public SegmentSeeking {
public:
    // A window whose no-speech probability passes the threshold (unless its
    // average log-probability beats the log-probability threshold) is
    // silent: (currentSeek + segmentSize, nothing). Otherwise each pair of
    // consecutive timestamp tokens cuts a segment; without any pair the
    // window is one segment. Tokens after the last cut are left for the next
    // window, which starts at the last timestamp.
    SeekPointAndSegments findSeekPointAndSegments(const DecodingResult& decodingResult,
        const DecodingOptions& options, int64_t allSegmentsCount, int64_t currentSeek, int64_t segmentSize,
        int64_t sampleRate, int64_t timeToken, int64_t specialToken, const WhisperTokenizer& tokenizer) const override;

    // Aligns tokens to frames by time warping over the negated weights,
    // splits them into words, bounds over-long words, merges punctuation
    // into its neighbours and hands the words to the segments in order.
    // With fewer than two words every segment gets an empty word list.
    std::optional<std::vector<TranscriptionSegment>> addWordTimestamps(std::vector<TranscriptionSegment> segments,
        const platform::MultiArray& alignmentWeights, int64_t firstTokenRow, const WhisperTokenizer& tokenizer,
        int64_t seek, int64_t segmentSize, std::string_view prependPunctuations, std::string_view appendPunctuations,
        float lastSpeechTimestamp, const DecodingOptions& options, const TranscriptionTimings& timings) const override;

    // (median, maximum) word duration: the median of the positive durations
    // (the upper middle one), at most 0.7 s; the maximum is twice it.
    struct DurationConstraints {
        float median = 0;
        float max = 0;
    };
    virtual DurationConstraints calculateWordDurationConstraints(const std::vector<WordTiming>& alignment) const;
    // A sentence-end word longer than `maxDuration` ends `maxDuration` after
    // its start; a word after one starts `maxDuration` before its end. The
    // first word never changes.
    virtual std::vector<WordTiming> truncateLongWordsAtSentenceBoundaries(std::vector<WordTiming> words,
        float maxDuration) const;
    // Hands the words to the segments, each taking words until it has as
    // many text tokens as it holds; times become absolute (seek ÷ 16000 on),
    // rounded to 0.01, with the boundary rules for short words, pauses and
    // segment edges.
    virtual std::vector<TranscriptionSegment> updateSegmentsWithWordTimings(std::vector<TranscriptionSegment> segments,
        const std::vector<WordTiming>& mergedAlignment, int64_t seek, float lastSpeechTimestamp,
        float constrainedMedianDuration, float maxDuration, const WhisperTokenizer& tokenizer) const;

    // The cheapest monotone path through a [tokens, frames] matrix, where
    // each cell costs minus its weight: (token indexes, frame indexes), from
    // (0, 0) to the last cell. Throws WhisperError::segmentingFailed for a
    // matrix that is not two-dimensional.
    using WarpPath = std::pair<std::vector<int64_t>, std::vector<int64_t>>;
    WarpPath timeWarpPath(const platform::MultiArray& matrix) const;
    // Words of the tokens with window-relative times from the warp path and
    // the mean probability of their tokens; empty below two words.
    std::vector<WordTiming> alignWords(const std::vector<int64_t>& tokens, const platform::MultiArray& weights,
        const std::vector<float>& logProbs, const WhisperTokenizer& tokenizer) const;
    // Opening punctuation joins the word after it, closing punctuation the
    // word before it; punctuation left on its own is dropped.
    std::vector<WordTiming> mergePunctuationWords(const std::vector<WordTiming>& words,
        std::string_view prependPunctuations, std::string_view appendPunctuations) const;

    static constexpr std::array<std::string_view, 6> sentenceEndMarks{".", "\u3002", "!", "\uFF01", "?", "\uFF1F"};
};

} // namespace quarlek
