/*
 * Combines the results of several transcription runs into one and offers helpers for shifting,
 * printing and comparing what they hold. Merging collects the text, then walks the results once
 * for segments, timings and language, and hands the timings to a field-by-field merge. The prefix
 * and suffix functions share one length, so for the same inputs their outputs joined give back
 * `words2`. Inputs are left unchanged: work happens on copies.
 */
#include "Quarlek/Results/TranscriptionUtilities.h"

#include "Quarlek/Results/TextUtilities.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace quarlek::TranscriptionUtilities {
namespace {

using Field = double TranscriptionTimings::*;

// Fields whose merge is a sum over the results.
constexpr Field summedFields[] = {
    &TranscriptionTimings::inputAudioSeconds,
    &TranscriptionTimings::audioLoading,
    &TranscriptionTimings::audioProcessing,
    &TranscriptionTimings::logmels,
    &TranscriptionTimings::encoding,
    &TranscriptionTimings::decodingInit,
    &TranscriptionTimings::decodingLoop,
    &TranscriptionTimings::decodingPredictions,
    &TranscriptionTimings::decodingFiltering,
    &TranscriptionTimings::decodingSampling,
    &TranscriptionTimings::decodingFallback,
    &TranscriptionTimings::decodingWindowing,
    &TranscriptionTimings::decodingKvCaching,
    &TranscriptionTimings::decodingWordTimestamps,
    &TranscriptionTimings::decodingNonPrediction,
    &TranscriptionTimings::totalAudioProcessingRuns,
    &TranscriptionTimings::totalLogmelRuns,
    &TranscriptionTimings::totalEncodingRuns,
    &TranscriptionTimings::totalDecodingLoops,
    &TranscriptionTimings::totalKVUpdateRuns,
    &TranscriptionTimings::totalTimestampAlignmentRuns,
    &TranscriptionTimings::totalDecodingFallbacks,
    &TranscriptionTimings::totalDecodingWindows,
};
// Fields that take the largest value: load times of models loaded once for all.
constexpr Field largestFields[] = {
    &TranscriptionTimings::modelLoading,
    &TranscriptionTimings::prewarmLoadTime,
    &TranscriptionTimings::encoderLoadTime,
    &TranscriptionTimings::decoderLoadTime,
    &TranscriptionTimings::tokenizerLoadTime,
};
// Fields that take the smallest value: the earliest moments.
constexpr Field smallestFields[] = {
    &TranscriptionTimings::pipelineStart,
    &TranscriptionTimings::firstTokenTime,
};

TranscriptionTimings mergedTimings(const std::vector<TranscriptionTimings>& all)
{
    TranscriptionTimings merged;
    // The fold starts from the first entry and not from `none`, since a minimum started at 0 would
    // give 0 for positive time stamps. `none` is the answer for an empty list.
    const auto combine = [&all](Field field, auto pick, double none) {
        if (all.empty())
            return none;
        double value = all.front().*field;
        for (std::size_t i = 1; i < all.size(); ++i)
            value = pick(value, all[i].*field);
        return value;
    };
    const auto sum = [](double a, double b) { return a + b; };
    const auto smaller = [](double a, double b) { return std::min(a, b); };
    const auto larger = [](double a, double b) { return std::max(a, b); };
    // A field of `TranscriptionTimings` that is in none of the three lists and not set below keeps
    // its default in the merged record, so a new field needs a place in one of them.
    for (const Field field : summedFields)
        merged.*field = combine(field, sum, 0);
    for (const Field field : largestFields)
        merged.*field = combine(field, larger, 0);
    for (const Field field : smallestFields)
        merged.*field = combine(field, smaller, 0);
    // Specialization times are not carried over: a merged record holds 0 for both, whatever the
    // inputs held.
    merged.encoderSpecializationTime = 0;
    merged.decoderSpecializationTime = 0;

    // Runs that overlapped in time count once.
    double latestEnd = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const double end = all[i].pipelineStart + all[i].fullPipeline;
        latestEnd = i == 0 ? end : std::max(latestEnd, end);
    }
    // The smaller of summed time and elapsed span wins, and `pipelineStart` must already be merged
    // for the span. Runs from 100 to 105 and 102 to 106 sum to 9 but span 6, giving 6. Runs from
    // 100 to 102 and 110 to 113 span 13 but sum to 5, giving 5, so idle gaps do not count.
    merged.fullPipeline = std::min(combine(&TranscriptionTimings::fullPipeline, sum, 0), latestEnd - merged.pipelineStart);
    return merged;
}

std::size_t commonPrefixLength(const std::vector<WordTiming>& words1, const std::vector<WordTiming>& words2)
{
    const std::size_t limit = std::min(words1.size(), words2.size());
    std::size_t length = 0;
    // Words compare in normalised form, so "Hello," matches "hello". For (the, cat, sat) and (The,
    // cat, ran, off) the length is 2. The bound is tested first, which keeps both indexes in
    // range.
    while (length < limit
        && TextUtilities::normalized(words1[length].word) == TextUtilities::normalized(words2[length].word))
        ++length;
    return length;
}

} // namespace

std::shared_ptr<TranscriptionResult> mergeTranscriptionResults(
    const std::vector<std::shared_ptr<TranscriptionResult>>& results,
    const std::optional<std::vector<WordTiming>>& confirmedWords)
{
    std::string text;
    if (confirmedWords) {
        // The words are joined without a separator, so any spacing has to be part of the words. A
        // list that is present but empty gives an empty text and does not fall back to the
        // results' texts.
        for (const auto& word : *confirmedWords)
            text += word.word;
    } else {
        // An absent result still gets its separator: "a", null, "b" give "a", two spaces, "b".
        for (std::size_t i = 0; i < results.size(); ++i)
            text += (i > 0 ? " " : "") + (results[i] ? results[i]->text.get() : std::string());
    }

    std::vector<TranscriptionSegment> segments;
    std::vector<TranscriptionTimings> timings;
    std::optional<std::string> language;
    int64_t position = 0;
    for (const auto& result : results) {
        if (!result)
            continue;
        // `auto` makes this a copy, so renumbering and moving the segments out leaves the source
        // result as it was.
        auto own = result->segments.get();
        for (std::size_t s = 0; s < own.size(); ++s) {
            // Absent results do not advance `position`. With null, A and B, A's segments count
            // from 0 and B's from 1, so ids of different results can coincide and do not identify
            // a segment in the merged list.
            own[s].id = position + int64_t(s);
            segments.push_back(std::move(own[s]));
        }
        timings.push_back(result->timings.get());
        if (!language)
            language = result->language.get();
        ++position;
    }
    return std::make_shared<TranscriptionResult>(std::move(text), std::move(segments), language.value_or("en"),
        mergedTimings(timings), std::nullopt);
}

TranscriptionSegment updateSegmentTimings(TranscriptionSegment segment, float seekTime)
{
    // `seek` counts samples while the other times are seconds, hence the 16 kHz factor: 1.5 s adds
    // 24000. The cast drops any fraction of a sample.
    segment.seek += int64_t(seekTime * 16000.0f);
    segment.start += seekTime;
    segment.end += seekTime;
    if (segment.words) {
        for (auto& word : *segment.words) {
            word.start += seekTime;
            word.end += seekTime;
        }
    }
    return segment;
}

std::vector<std::string> formatSegments(const std::vector<TranscriptionSegment>& segments, bool withTimestamps)
{
    std::vector<std::string> lines;
    for (const auto& segment : segments) {
        if (!withTimestamps) {
            lines.push_back(segment.text);
            continue;
        }
        // Room for the widest finite values: a float takes up to 43 characters here with sign and
        // two decimals, so two of them, the 8 fixed characters and the terminator need 95 bytes.
        char times[96];
        std::snprintf(times, sizeof times, "[%.2f --> %.2f] ", double(segment.start), double(segment.end));
        lines.push_back(times + segment.text);
    }
    return lines;
}

std::vector<WordTiming> findLongestCommonPrefix(const std::vector<WordTiming>& words1,
    const std::vector<WordTiming>& words2)
{
    return {words2.begin(), words2.begin() + std::ptrdiff_t(commonPrefixLength(words1, words2))};
}

std::vector<WordTiming> findLongestDifferentSuffix(const std::vector<WordTiming>& words1,
    const std::vector<WordTiming>& words2)
{
    return {words2.begin() + std::ptrdiff_t(commonPrefixLength(words1, words2)), words2.end()};
}

std::vector<std::optional<std::vector<std::shared_ptr<TranscriptionResult>>>> optionalResultLists(
    const std::vector<ChunkTranscription>& outcomes)
{
    std::vector<std::optional<std::vector<std::shared_ptr<TranscriptionResult>>>> lists;
    for (const auto& outcome : outcomes) {
        // An error takes precedence over results the outcome may also hold. An outcome without
        // error but with no results gives an empty list, which differs from nothing. Entries keep
        // the order of `outcomes`, so indexes match.
        if (outcome.error)
            lists.emplace_back(std::nullopt);
        else
            lists.emplace_back(outcome.results);
    }
    return lists;
}

} // namespace quarlek::TranscriptionUtilities
