// The word-timing half of SegmentSeeker.
#include "Quarlek/Segmenting/SegmentSeeker.h"

#include "Quarlek/Support/Logging.h"
#include "Quarlek/Support/WhisperError.h"

#include "Platform/Text/TextCase.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace quarlek {
namespace {

// Turns a frame index of the alignment matrix into seconds from the window's start: frame 150 lies
// at 3.0 s.
constexpr float secondsPerFrame = 0.02f;

float round2(float value) { return std::round(value * 100.0f) / 100.0f; }

// Where a punctuation set is its characters written one after the other.
bool countsAs(std::string_view text, std::string_view set)
{
    // Empty text is ruled out first because find would report it at position 0 of every set. Text
    // of several characters counts only if the set holds them side by side in that order.
    return !text.empty() && set.find(text) != std::string_view::npos;
}

// Tab and the Unicode space separators, as trimming sees them.
bool startsWithHorizontalWhitespace(const std::string& text)
{
    // The appended x shields trailing space from the trim, so a change in length can only come
    // from the front: " a" goes in as 3 characters with the x and comes out as 2, while "a " keeps
    // all 3.
    return !text.empty() && platform::trimmingHorizontalWhitespace(text + "x").size() != text.size() + 1;
}

std::vector<int64_t> joined(std::vector<int64_t> first, const std::vector<int64_t>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Walks the directions back from the last cell to the first.
SegmentSeeker::WarpPath traceBack(const std::vector<std::vector<int>>& directions)
{
    // The table has one row and one column more than the matrix, so cell (i, j) stands for token i
    // - 1 and frame j - 1. Each cell is recorded before the walk leaves it, which is how the last
    // token and frame get in.
    int64_t i = int64_t(directions.size()) - 1;
    int64_t j = int64_t(directions.front().size()) - 1;
    std::vector<int64_t> tokenIndexes, frameIndexes;
    while (i > 0 || j > 0) {
        tokenIndexes.push_back(i - 1);
        frameIndexes.push_back(j - 1);
        switch (directions[std::size_t(i)][std::size_t(j)]) {
        case 0: --i, --j; break;
        case 1: --i; break;
        default: --j; break;
        }
        // Only non-finite weights lead off the table's edges.
        if (i < 0 || j < 0)
            break;
    }
    // The walk ran backwards; alignWords needs ascending indexes to see where each token is first
    // reached.
    std::reverse(tokenIndexes.begin(), tokenIndexes.end());
    std::reverse(frameIndexes.begin(), frameIndexes.end());
    return {std::move(tokenIndexes), std::move(frameIndexes)};
}

// The rows of the window's tokens, [rows, frames] in the weights' element type.
platform::MultiArray selectRows(const platform::MultiArray& weights, int64_t firstRow, int64_t rowCount)
{
    // All dimensions before the last count as rows, so a [1, 224, 1500] array offers 336000 / 1500
    // = 224. An array with zero frames offers none, which also avoids dividing by zero.
    const auto& shape = weights.shape();
    const int64_t frames = shape.back();
    const int64_t availableRows = frames == 0 ? 0 : weights.count() / frames;
    if (firstRow < 0 || firstRow + rowCount > availableRows)
        throw WhisperError::segmentingFailed("Invalid shape in alignmentWeights");
    platform::MultiArray rows({rowCount, frames}, weights.dataType());
    if (weights.dataType() == platform::MultiArrayDataType::float16) {
        const auto* source = weights.data<platform::Float16>();
        auto* target = rows.data<platform::Float16>();
        // The source need not be packed, so each row's start comes from storageOffset and its
        // columns follow at the last stride. The pointer reads have no bounds check of their own
        // and rely on the row check above.
        const int64_t columnStride = weights.strides().back();
        for (int64_t row = 0; row < rowCount; ++row) {
            const platform::Float16* from = source + weights.storageOffset((firstRow + row) * frames);
            for (int64_t column = 0; column < frames; ++column)
                target[row * frames + column] = from[column * columnStride];
        }
    } else {
        for (int64_t row = 0; row < rowCount; ++row)
            for (int64_t column = 0; column < frames; ++column)
                rows.setValue(row * frames + column, weights.value((firstRow + row) * frames + column));
    }
    return rows;
}

} // namespace

std::optional<std::vector<TranscriptionSegment>> SegmentSeeker::addWordTimestamps(
    std::vector<TranscriptionSegment> segments, const platform::MultiArray& alignmentWeights, int64_t firstTokenRow,
    const WhisperTokenizer& tokenizer, int64_t seek, int64_t /*segmentSize*/, std::string_view prependPunctuations,
    std::string_view appendPunctuations, float lastSpeechTimestamp, const DecodingOptions& /*options*/,
    const TranscriptionTimings& /*timings*/) const
{
    // One list over all segments, special tokens included, because each token has its own row in
    // the weights.
    std::vector<int64_t> tokens;
    std::vector<float> logProbs;
    for (const auto& segment : segments) {
        for (std::size_t i = 0; i < segment.tokens.size(); ++i) {
            const int64_t token = segment.tokens[i];
            tokens.push_back(token);
            if (i < segment.tokenLogProbs.size()) {
                const auto entry = segment.tokenLogProbs[i].find(token);
                if (entry != segment.tokenLogProbs[i].end())
                    logProbs.push_back(entry->second);
            }
        }
    }

    // selectRows reads the last dimension of the shape, so there must be one.
    if (alignmentWeights.shape().empty())
        throw WhisperError::segmentingFailed("Invalid shape in alignmentWeights");
    const auto rows = selectRows(alignmentWeights, firstTokenRow, int64_t(tokens.size()));
    Logging::debug("Alignment weights shape: ", platform::shapeText(rows.shape()));

    // Nothing to warp: no tokens, or no frames.
    std::vector<WordTiming> words;
    if (rows.count() > 0)
        words = alignWords(tokens, rows, logProbs, tokenizer);
    // The order of these steps matters. The limits are measured on the words as aligned, and the
    // sentence-end test compares a word's whole text, so it must run while "." is still a word of
    // its own; once merged into "end." it would no longer match.
    const auto [median, maximum] = calculateWordDurationConstraints(words);
    words = truncateLongWordsAtSentenceBoundaries(std::move(words), maximum);
    if (!words.empty())
        words = mergePunctuationWords(words, prependPunctuations, appendPunctuations);
    // Runs for an empty word list too: each segment then gets an empty list and keeps its times.
    return updateSegmentsWithWordTimings(std::move(segments), words, seek, lastSpeechTimestamp, median, maximum,
        tokenizer);
}

SegmentSeeker::WarpPath SegmentSeeker::timeWarpPath(const platform::MultiArray& matrix) const
{
    const auto& shape = matrix.shape();
    if (shape.size() != 2)
        throw WhisperError::segmentingFailed("Invalid alignment matrix shape");
    const auto n = std::size_t(shape[0]), m = std::size_t(shape[1]);
    const auto weights = matrix.toVector<double>();

    constexpr double infinity = std::numeric_limits<double>::infinity();
    // Row 0 and column 0 form a border of infinite cost around a free corner, which makes a path
    // over finite weights begin at token 0 and frame 0.
    std::vector<std::vector<double>> cost(n + 1, std::vector<double>(m + 1, infinity));
    std::vector<std::vector<int>> directions(n + 1, std::vector<int>(m + 1, -1));
    cost[0][0] = 0;
    for (std::size_t j = 1; j <= m; ++j)
        directions[0][j] = 2;
    for (std::size_t i = 1; i <= n; ++i)
        directions[i][0] = 1;

    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            // Each step adds the negated weight to one of three predecessors: direction 0 advances
            // token and frame, 1 only the token, 2 only the frame. With weights [[3, 0], [1, 2]]
            // the last cell compares -5, -5 and -6 and takes direction 2, so the path is (0, 0),
            // (1, 0), (1, 1).
            const double x = weights[(i - 1) * m + (j - 1)];
            const double c0 = cost[i - 1][j - 1] - x;
            const double c1 = cost[i - 1][j] - x;
            const double c2 = cost[i][j - 1] - x;
            if (c0 < c1 && c0 < c2) {
                cost[i][j] = c0;
                directions[i][j] = 0;
            } else if (c1 < c0 && c1 < c2) {
                cost[i][j] = c1;
                directions[i][j] = 1;
            } else {
                cost[i][j] = c2;
                directions[i][j] = 2;
            }
        }
    }
    return traceBack(directions);
}

std::vector<WordTiming> SegmentSeeker::alignWords(const std::vector<int64_t>& tokens,
    const platform::MultiArray& weights, const std::vector<float>& logProbs, const WhisperTokenizer& tokenizer) const
{
    const auto [tokenIndexes, frameIndexes] = timeWarpPath(weights);
    const auto split = tokenizer.splitToWordTokens(tokens);
    if (split.words.size() < 2)
        return {};

    // Token t starts where the path first reaches it and ends where t + 1 starts.
    std::vector<float> startTimes{0.0f}, endTimes;
    // A path over finite weights visits the tokens one after the other, so each change of index
    // adds one start and one end, and both lists line up with the tokens. Path tokens 0, 0, 1, 1
    // over frames 0 to 3 give starts 0 and 0.04, ends 0.04 and 0.06.
    if (!tokenIndexes.empty()) {
        int64_t current = tokenIndexes.front();
        for (std::size_t k = 0; k < tokenIndexes.size(); ++k) {
            if (tokenIndexes[k] != current) {
                current = tokenIndexes[k];
                const float time = float(frameIndexes[k]) * secondsPerFrame;
                startTimes.push_back(time);
                endTimes.push_back(time);
            }
        }
    }
    // The last token has no successor to end it, so it ends at the path's last frame. An empty
    // path falls back on frame 1500, which is 30 s.
    endTimes.push_back(float(frameIndexes.empty() ? 1500 : frameIndexes.back()) * secondsPerFrame);

    std::vector<WordTiming> words;
    // Index in `tokens` of the current word's first token. It advances by each word's length, so
    // the split has to return the tokens in order and without gaps.
    std::size_t position = 0;
    for (std::size_t w = 0; w < split.words.size(); ++w) {
        const auto& wordTokens = split.wordTokens[w];
        const std::size_t k = wordTokens.size();
        if (k == 0)
            continue;
        const std::size_t last = position + k - 1;
        // Averaging logarithms gives the geometric mean: tokens of probability 0.5 and 0.125 make
        // a word of 0.25.
        float sum = 0;
        for (std::size_t p = position; p <= last; ++p)
            sum += p < logProbs.size() ? logProbs[p] : 0.0f;
        WordTiming word;
        word.word = split.words[w];
        word.tokens = wordTokens;
        // The min keeps both lookups inside the lists if the path yielded fewer times than there
        // are tokens.
        word.start = startTimes[std::min(position, startTimes.size() - 1)];
        word.end = endTimes[std::min(last, endTimes.size() - 1)];
        word.probability = std::exp(sum / float(k));
        words.push_back(std::move(word));
        position += k;
    }
    return words;
}

SegmentSeeker::DurationConstraints SegmentSeeker::calculateWordDurationConstraints(
    const std::vector<WordTiming>& alignment) const
{
    std::vector<float> durations;
    // Words without length are left out, as they would pull the median towards zero.
    for (const auto& word : alignment)
        if (const float duration = word.end - word.start; duration > 0)
            durations.push_back(duration);
    float median = 0;
    if (!durations.empty()) {
        std::sort(durations.begin(), durations.end());
        // With 0.1, 0.2, 0.4 and 0.5, index 4 / 2 picks 0.4 and the maximum becomes 0.8. The cap
        // below keeps the maximum at 1.4 or less; without any durations both values are 0.
        median = durations[durations.size() / 2];
    }
    median = std::min(median, 0.7f);
    return {median, median * 2};
}

std::vector<WordTiming> SegmentSeeker::truncateLongWordsAtSentenceBoundaries(std::vector<WordTiming> words,
    float maxDuration) const
{
    const auto isSentenceEnd = [](const std::string& text) {
        return std::find(sentenceEndMarks.begin(), sentenceEndMarks.end(), text) != sentenceEndMarks.end();
    };
    // With a limit of 0.8, a "." from 3.0 to 5.0 ends at 3.8, and a word from 5.0 to 7.0 after it
    // starts at 6.2. A mark that follows another mark is cut at its end, since its own rule is
    // tested first.
    for (std::size_t i = 1; i < words.size(); ++i) {
        auto& word = words[i];
        if (!(word.end - word.start > maxDuration))
            continue;
        if (isSentenceEnd(word.word))
            word.end = word.start + maxDuration;
        else if (isSentenceEnd(words[i - 1].word))
            word.start = word.end - maxDuration;
    }
    return words;
}

std::vector<WordTiming> SegmentSeeker::mergePunctuationWords(const std::vector<WordTiming>& words,
    std::string_view prependPunctuations, std::string_view appendPunctuations) const
{
    if (words.empty())
        return {};
    const auto isPrepend = [&](std::string_view text) { return countsAs(text, prependPunctuations); };
    const auto isAppend = [&](std::string_view text) { return countsAs(text, appendPunctuations); };
    const auto trimmed = [](const std::string& text) { return platform::trimmingHorizontalWhitespace(text); };

    // Opening punctuation (after a space) joins the word that follows it.
    std::vector<WordTiming> opened;
    // A leading opening mark is held back; the loop then builds the first merged word from
    // `previous`.
    if (!isPrepend(trimmed(words.front().word)))
        opened.push_back(words.front());
    for (std::size_t i = 1; i < words.size(); ++i) {
        const auto& previous = words[i - 1];
        const auto& word = words[i];
        // `previous` is the word as it came in, while the head is what has been gathered so far,
        // so opening marks pile up: " (", " [" and "a" become " ( [a" if both marks are in the
        // set.
        if (startsWithHorizontalWhitespace(previous.word) && isPrepend(trimmed(previous.word))) {
            const WordTiming& head = opened.empty() ? previous : opened.back();
            // Text and tokens are joined, but times and probability are those of the word, not of
            // the mark. The merged word is complete before opened.back() is replaced, because
            // `head` may refer to that element.
            WordTiming merged{head.word + word.word, joined(head.tokens, word.tokens), word.start, word.end,
                word.probability};
            if (opened.empty())
                opened.push_back(std::move(merged));
            else
                opened.back() = std::move(merged);
        } else {
            opened.push_back(word);
        }
    }
    if (opened.empty())
        return {};

    // Closing punctuation joins the word before it, unless that ends with a space.
    std::vector<WordTiming> closed{opened.front()};
    for (std::size_t i = 1; i < opened.size(); ++i) {
        const auto& previous = opened[i - 1];
        const auto& word = opened[i];
        // The test looks at the unmerged neighbour, so several closing marks in a row all end up
        // in the same tail, which keeps its own times and probability.
        if (!previous.word.ends_with(' ') && isAppend(trimmed(word.word))) {
            auto& tail = closed.back();
            tail.word += word.word;
            tail.tokens = joined(std::move(tail.tokens), word.tokens);
        } else {
            closed.push_back(word);
        }
    }

    // The closing pass keeps its first word unconditionally, so a closing mark that opens the
    // window is still here to be dropped.
    std::vector<WordTiming> result;
    for (auto& word : closed)
        if (!word.word.empty() && !isAppend(word.word) && !isPrepend(word.word))
            result.push_back(std::move(word));
    return result;
}

std::vector<TranscriptionSegment> SegmentSeeker::updateSegmentsWithWordTimings(
    std::vector<TranscriptionSegment> segments, const std::vector<WordTiming>& mergedAlignment, int64_t seek,
    float lastSpeechTimestamp, float constrainedMedianDuration, float maxDuration,
    const WhisperTokenizer& tokenizer) const
{
    const float median = constrainedMedianDuration;
    const float maximum = maxDuration;
    const int64_t specialBegin = tokenizer.specialTokens().specialTokenBegin;
    // Word times count from the window's start and `seek` is in samples: a seek of 480000 adds 30
    // s.
    const float offset = float(seek) / 16000.0f;
    float speechEnd = lastSpeechTimestamp;
    // Runs on across the segments, so each one continues where the one before stopped and no word
    // is given out twice.
    std::size_t wordIndex = 0;
    std::optional<float> previousSegmentEnd;

    for (auto& segment : segments) {
        const auto textTokenCount = std::size_t(std::count_if(segment.tokens.begin(), segment.tokens.end(),
            [specialBegin](int64_t token) { return token < specialBegin; }));
        std::vector<WordTiming> words;
        std::size_t takenTokens = 0;
        // Words are handed over whole, so the count can overshoot: a segment of 3 text tokens
        // takes two words of 2 tokens each.
        while (takenTokens < textTokenCount && wordIndex < mergedAlignment.size()) {
            const auto& aligned = mergedAlignment[wordIndex++];
            std::vector<int64_t> kept;
            std::copy_if(aligned.tokens.begin(), aligned.tokens.end(), std::back_inserter(kept),
                [specialBegin](int64_t token) { return token < specialBegin; });
            if (kept.empty())
                continue;
            WordTiming word;
            // The aligned text may still contain what the removed special tokens spell, so the
            // remaining tokens are decoded afresh.
            word.word = kept.size() == aligned.tokens.size() ? aligned.word : tokenizer.decode(kept);
            word.start = round2(offset + aligned.start);
            word.end = round2(offset + aligned.end);
            // A very short word is stretched back into the pause before it, by at most half the
            // median and not past the previous end. With a median of 0.4, a word from 5.00 to 5.02
            // after an end at 4.70 starts at 4.80. The very first word has no previous end and
            // stays as it is.
            if (word.end - word.start < 0.25f * median) {
                const std::optional<float> previousEnd = words.empty() ? previousSegmentEnd : words.back().end;
                if (previousEnd && *previousEnd < word.start)
                    word.start = round2(word.start - std::min(word.start - *previousEnd, 0.5f * median));
            }
            word.probability = round2(aligned.probability);
            takenTokens += kept.size();
            word.tokens = std::move(kept);
            words.push_back(std::move(word));
        }

        if (!words.empty()) {
            auto& first = words.front();
            // A long first word after a long pause has probably absorbed silence, so its start is
            // drawn in. With a median of 0.4, a maximum of 0.8 and speech ending at 10.0, a word
            // from 10.5 to 13.0 has a gap of 3.0 and a length of 2.5, and starts at 12.2.
            const float gap = first.end - speechEnd;
            const float length = first.end - first.start;
            if (words.size() == 1) {
                if (gap > 4 * median && length > maximum)
                    first.start = std::max(speechEnd, first.end - maximum);
            } else {
                auto& second = words[1];
                if (gap > 4 * median && (length > maximum || second.end - first.start > 2 * maximum)) {
                    if (second.end - second.start > maximum) {
                        // The two words meet at the new boundary. A second word ending at 14.0
                        // with a maximum of 0.8 gives max(7.0, 13.2) = 13.2, and the first word
                        // then starts at 12.4 or at the end of speech, if that is later.
                        const float boundary = std::max(second.end * 0.5f, second.end - maximum);
                        first.end = boundary;
                        second.start = boundary;
                    }
                    first.start = std::max(speechEnd, first.end - maximum);
                }
            }

            // Word and segment settle on one edge. A word starting over 0.5 s before the segment
            // gives way if it also ends after the segment's start; otherwise the segment takes the
            // word's start. Segment start 5.0, word 4.2 to 5.2 and median 0.4 give min(4.8, 5.0) =
            // 4.8.
            if (segment.start < first.end && segment.start - 0.5f > first.start)
                first.start = std::max(0.0f, std::min(first.end - median, segment.start));
            else
                segment.start = first.start;

            // The same at the other edge: segment end 8.0, word 7.8 to 9.0 and median 0.4 give
            // max(8.0, 8.2) = 8.2. In a segment of one word this is the word whose start was just
            // settled.
            auto& last = words.back();
            if (last.start < segment.end && segment.end + 0.5f < last.end)
                last.end = std::max(segment.end, last.start + median);
            else
                segment.end = last.end;
            // The next segment's pause is measured from here. A segment without words leaves this
            // value alone, but its end still serves as the previous end for short words.
            speechEnd = segment.end;
        }
        segment.words = std::move(words);
        previousSegmentEnd = segment.end;
    }
    return segments;
}

} // namespace quarlek
