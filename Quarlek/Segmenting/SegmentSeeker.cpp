/*
 * Cuts one decoded window into timed segments and decides where the next window starts. A window
 * judged silent is skipped whole. Otherwise adjacent timestamp tokens mark the cuts, the way the
 * token list ends decides what happens to its tail, and the last timestamp used sets the next
 * position. Positions are in samples, segment times in seconds, and timestamp tokens count steps
 * of 0.02 s from `timeToken`.
 */
#include "Quarlek/Segmenting/SegmentSeeker.h"

#include <algorithm>

namespace quarlek {
namespace {

// Seconds of a timestamp token from the window start.
float timestampSeconds(int64_t token, int64_t timeToken) { return float(token - timeToken) * 0.02f; }

bool isSilent(const DecodingResult& result, const DecodingOptions& options)
{
    if (!options.noSpeechThreshold || !(result.noSpeechProb > *options.noSpeechThreshold))
        return false;
    // A confident decoding overrides the silence measure: with thresholds 0.6 and -1.0, a
    // no-speech probability of 0.8 is silent at an average of -1.5 but not at -0.5. Without a
    // log-probability threshold nothing overrides it.
    const bool confident = options.logProbThreshold && result.avgLogProb > *options.logProbThreshold;
    return !confident;
}

std::string segmentText(std::vector<int64_t> tokens, const DecodingOptions& options, const WhisperTokenizer& tokenizer)
{
    if (options.skipSpecialTokens) {
        const int64_t specialBegin = tokenizer.specialTokens().specialTokenBegin;
        // `tokens` is the function's own copy, so special tokens vanish from the text but stay in
        // the segment's token list.
        std::erase_if(tokens, [specialBegin](int64_t token) { return token >= specialBegin; });
    }
    return tokenizer.decode(tokens);
}

TranscriptionSegment makeSegment(const DecodingResult& result, int64_t id, int64_t seek, float start, float end,
    std::vector<int64_t> tokens, std::vector<std::map<int64_t, float>> tokenLogProbs, std::string text)
{
    TranscriptionSegment segment;
    segment.id = id;
    segment.seek = seek;
    segment.start = start;
    segment.end = end;
    segment.text = std::move(text);
    segment.tokens = std::move(tokens);
    segment.tokenLogProbs = std::move(tokenLogProbs);
    segment.temperature = result.temperature;
    segment.avgLogprob = result.avgLogProb;
    segment.compressionRatio = result.compressionRatio;
    segment.noSpeechProb = result.noSpeechProb;
    return segment;
}

template <typename T>
std::vector<T> slice(const std::vector<T>& values, std::size_t begin, std::size_t end)
{
    // `begin` is limited first because `std::clamp` needs its lower bound not to exceed the upper
    // one. Log-probabilities may be fewer than the tokens; their slice then comes out shorter or
    // empty instead of reading past the end.
    begin = std::min(begin, values.size());
    end = std::clamp(end, begin, values.size());
    return {values.begin() + std::ptrdiff_t(begin), values.begin() + std::ptrdiff_t(end)};
}

} // namespace

int64_t alignmentRowOfFirstToken(const std::vector<int64_t>& initialPrompt, const SpecialTokens& specialTokens)
{
    const auto found = std::find(initialPrompt.begin(), initialPrompt.end(), specialTokens.startOfTranscriptToken);
    // A prompt without the start token gives 0, the same as one that begins with it.
    return found == initialPrompt.end() ? 0 : int64_t(found - initialPrompt.begin());
}

SeekPointAndSegments SegmentSeeker::findSeekPointAndSegments(const DecodingResult& decodingResult,
    const DecodingOptions& options, int64_t allSegmentsCount, int64_t currentSeek, int64_t segmentSize,
    int64_t sampleRate, int64_t timeToken, int64_t /*specialToken*/, const WhisperTokenizer& tokenizer) const
{
    if (isSilent(decodingResult, options))
        return {currentSeek + segmentSize, std::nullopt};

    const auto& tokens = decodingResult.tokens;
    const std::size_t count = tokens.size();
    std::vector<bool> isTimestamp(count);
    for (std::size_t i = 0; i < count; ++i)
        isTimestamp[i] = tokens[i] >= timeToken;

    bool singleTimestampEnding = false, noTimestampEnding = false;
    // The flags describe the last three tokens; shorter lists leave both false. They also stay
    // false for endings such as (timestamp, timestamp, text), where the tokens after the last cut
    // join no segment and the next window starts at that cut's timestamp.
    if (count >= 3) {
        const bool a = isTimestamp[count - 3], b = isTimestamp[count - 2], c = isTimestamp[count - 1];
        singleTimestampEnding = !a && b && !c;
        noTimestampEnding = !a && !b && !c;
    }

    std::vector<std::size_t> cuts;
    // Of two adjacent timestamps the first closes a segment and the second opens the next, so the
    // cut lies between them.
    for (std::size_t i = 1; i < count; ++i)
        if (isTimestamp[i] && isTimestamp[i - 1])
            cuts.push_back(i);

    const float timeOffset = float(currentSeek) / float(sampleRate);
    // A short last window is padded to the model's length, and a model may
    // place a timestamp in the padding: no time goes past the window's sound.
    const float windowEnd = timeOffset + float(segmentSize) / float(sampleRate);
    const auto inWindow = [windowEnd](float time) { return std::min(time, windowEnd); };

    if (cuts.empty()) {
        float duration = float(segmentSize) / float(sampleRate);
        // The search runs from the end and skips the zero timestamp, which would give an empty
        // span. A last timestamp 100 steps in gives 2 s; without one the segment lasts the whole
        // window. The next position is a full window on in either case.
        const auto lastTimestamp
            = std::find_if(tokens.rbegin(), tokens.rend(), [timeToken](int64_t token) { return token > timeToken; });
        if (lastTimestamp != tokens.rend())
            duration = timestampSeconds(*lastTimestamp, timeToken);
        auto segment = makeSegment(decodingResult, allSegmentsCount, currentSeek, timeOffset, inWindow(timeOffset + duration),
            tokens, decodingResult.tokenLogProbs, segmentText(tokens, options, tokenizer));
        return {currentSeek + segmentSize, std::vector<TranscriptionSegment>{std::move(segment)}};
    }

    if (singleTimestampEnding) {
        // The ending is (text, timestamp, text): the timestamp closes the last segment.
        cuts.push_back(count - 1);
    } else if (noTimestampEnding) {
        cuts.push_back(count);
    }

    std::vector<TranscriptionSegment> segments;
    std::size_t sliceStart = 0;
    for (const std::size_t cut : cuts) {
        auto sliced = slice(tokens, sliceStart, cut);
        std::vector<int64_t> timestamps;
        std::copy_if(sliced.begin(), sliced.end(), std::back_inserter(timestamps),
            [timeToken](int64_t token) { return token >= timeToken; });
        // Every slice holds a timestamp: it starts or ends with one.
        const float start = timestamps.empty() ? timeOffset : timeOffset + timestampSeconds(timestamps.front(), timeToken);
        // A slice with a single timestamp gets the same start and end.
        const float end = timestamps.empty() ? timeOffset : timeOffset + timestampSeconds(timestamps.back(), timeToken);
        // The text must be made before the next statement, which moves `sliced` away.
        auto text = segmentText(sliced, options, tokenizer);
        segments.push_back(makeSegment(decodingResult, allSegmentsCount + int64_t(segments.size()), currentSeek, inWindow(start),
            inWindow(end), std::move(sliced), slice(decodingResult.tokenLogProbs, sliceStart, cut), std::move(text)));
        sliceStart = cut;
    }

    int64_t nextSeek = currentSeek + segmentSize;
    // After an ending without timestamps `cuts.back()` equals the token count, so indexing with it
    // would read past the end; the whole window is consumed instead.
    if (!noTimestampEnding) {
        const std::size_t last = singleTimestampEnding ? cuts.back() - 1 : cuts.back();
        // In the example above the closing 4.00 moves the position 64000 samples on at 16 kHz. The
        // minimum keeps a timestamp in the padding from skipping sound after this window.
        nextSeek = std::min(nextSeek, currentSeek + int64_t(timestampSeconds(tokens[last], timeToken) * float(sampleRate)));
    }
    return {nextSeek, std::move(segments)};
}

} // namespace quarlek
