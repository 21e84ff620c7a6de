/*
 * Checks how SegmentSeeker gives words their times. The single steps come first: time warping,
 * duration limits, cutting long words, joining punctuation and handing words to segments; then
 * addWordTimestamps goes from alignment weights to finished segments. vocabulary() supplies token
 * text, word() builds timings and bands() builds weight matrices whose peaks decide the path. Word
 * times go into updateSegmentsWithWordTimings relative to the window's start and come out relative
 * to the recording's, so expected values there are the input plus the window offset.
 */
#include "ScriptedTokenizer.h"

#include "Quarlek/Models/Constants.h"
#include "Quarlek/Segmenting/SegmentSeeker.h"
#include "Quarlek/Support/WhisperError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace quarlek {
// Failures show the word, its times and its probability.
void PrintTo(const WordTiming& word, std::ostream* out)
{
    *out << "\"" << word.word << "\" " << word.start << "-" << word.end << " p" << word.probability << " ("
         << word.tokens.size() << " tokens)";
}
} // namespace quarlek

using namespace quarlek;
using platform::MultiArray;
using platform::MultiArrayDataType;
using testsupport::ScriptedTokenizer;

namespace {

// Stop is a one-character punctuation piece, so the tokenizer splits it off as a word of its own;
// the other two begin with a space and start words.
constexpr int64_t Hello = 1, World = 2, Stop = 3;

const ScriptedTokenizer& vocabulary()
{
    static const ScriptedTokenizer tokenizer({{Hello, " Hello"}, {World, " world"}, {Stop, "."}});
    return tokenizer;
}

// Times come before tokens here, unlike in WordTiming, so that tests concerned with times alone
// can leave out the rest.
WordTiming word(std::string text, float start, float end, std::vector<int64_t> tokens = {}, float probability = 1)
{
    return WordTiming{std::move(text), std::move(tokens), start, end, probability};
}

std::vector<std::string> texts(const std::vector<WordTiming>& words)
{
    std::vector<std::string> result;
    for (const auto& w : words)
        result.push_back(w.word);
    return result;
}

// [rows, frames] float16 weights: -0.5 everywhere but 1 on each row's band
// of frames [from, to); rows without a band stay at the background.
MultiArray bands(int64_t rows, int64_t frames, const std::vector<std::tuple<int64_t, int64_t, int64_t>>& rowBands)
{
    // The values lie row by row: frame f of a row is at row * frames + f. Both -0.5 and 1 are
    // exact in float16, so the conversion changes nothing.
    std::vector<float> values(std::size_t(rows * frames), -0.5f);
    for (const auto& [row, from, to] : rowBands)
        for (int64_t f = from; f < to; ++f)
            values[std::size_t(row * frames + f)] = 1.0f;
    return MultiArray::fromValues({rows, frames}, values, MultiArrayDataType::float16);
}

} // namespace

TEST(WordTimestamps, TimeWarpingFollowsTheWeights)
{
    const SegmentSeeker seeker;
    using Path = SegmentSeeker::WarpPath;
    // A path is two lists of equal length, token rows and frames, read in step. With a single row,
    // each frame falls to token 0.
    EXPECT_EQ(seeker.timeWarpPath(bands(1, 1, {})), (Path{{0}, {0}}));
    EXPECT_EQ(seeker.timeWarpPath(bands(1, 3, {})), (Path{{0, 0, 0}, {0, 1, 2}}));
    // Token 0 holds frames 0-1, token 1 frames 2-4, token 2 frame 5.
    EXPECT_EQ(seeker.timeWarpPath(bands(3, 6, {{0, 0, 2}, {1, 2, 5}, {2, 5, 6}})),
        (Path{{0, 0, 1, 1, 1, 2}, {0, 1, 2, 3, 4, 5}}));

    // Both shapes hold six values, as a valid 2 by 3 matrix would, so it is the number of
    // dimensions that has to be refused.
    for (const auto& shape : std::vector<std::vector<int64_t>>{{6}, {1, 2, 3}}) {
        try {
            seeker.timeWarpPath(MultiArray(shape, MultiArrayDataType::float16));
            // Reached only when nothing was thrown. An exception of another type passes the catch
            // below and fails the test by itself.
            ADD_FAILURE() << "no error";
        } catch (const WhisperError& error) {
            EXPECT_EQ(error, WhisperError::segmentingFailed("Invalid alignment matrix shape"));
        }
    }
}

TEST(WordTimestamps, DurationLimitsComeFromTheMedianWord)
{
    struct Case {
        std::vector<float> durations;
        float median;
        float max;
    };
    // With an even count the upper middle value is taken: 0.1, 0.2, 0.3, 0.4 gives 0.3, and the
    // maximum is twice that. In the second row the middle value 0.9 is capped at 0.7, so the
    // maximum is 1.4. Zero and negative durations, like an empty list, give limits of zero.
    const std::vector<Case> cases{
        {{0.1f, 0.3f, 0.2f, 0.4f}, 0.3f, 0.6f},
        {{0.8f, 0.9f, 1.0f}, 0.7f, 1.4f},
        {{0.0f, -0.2f}, 0.0f, 0.0f},
        {{}, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        std::vector<WordTiming> words;
        for (const float duration : c.durations)
            words.push_back(word("w", 1.0f, 1.0f + duration));
        const auto limits = SegmentSeeker().calculateWordDurationConstraints(words);
        // The durations are recovered by subtracting 1.0 from a rounded sum, so they may differ
        // from the table in the last digits.
        EXPECT_NEAR(limits.median, c.median, 1e-6f);
        EXPECT_NEAR(limits.max, c.max, 1e-6f);
    }
}

TEST(WordTimestamps, LongWordsAreCutAtSentenceEnds)
{
    // The limit is 0.6 s. The second full stop lasts 1 s and ends at 2.0 + 0.6 = 2.6, while
    // "Next", also 1 s, starts at 4.0 - 0.6 = 3.4: each is cut on the side that faces the sentence
    // break. "long" follows an ordinary word and is left alone.
    const auto cut = SegmentSeeker().truncateLongWordsAtSentenceBoundaries(
        {word(".", 0.0f, 1.0f), word("Hi", 1.0f, 1.5f), word(".", 2.0f, 3.0f), word("Next", 3.0f, 4.0f),
            word("long", 4.0f, 5.0f)},
        0.6f);
    EXPECT_FLOAT_EQ(cut[0].end, 1.0f) << "the first word never changes";
    EXPECT_FLOAT_EQ(cut[1].end, 1.5f) << "within the limit";
    EXPECT_FLOAT_EQ(cut[2].start, 2.0f);
    EXPECT_FLOAT_EQ(cut[2].end, 2.6f) << "a sentence end keeps its start";
    EXPECT_FLOAT_EQ(cut[3].start, 3.4f) << "the word after one keeps its end";
    EXPECT_FLOAT_EQ(cut[3].end, 4.0f);
    EXPECT_FLOAT_EQ(cut[4].start, 4.0f) << "elsewhere long words stay";
}

TEST(WordTimestamps, PunctuationJoinsItsWord)
{
    const auto prepend = Constants::defaultPrependPunctuations;
    const auto append = Constants::defaultAppendPunctuations;
    struct Case {
        const char* name;
        std::vector<WordTiming> words;
        std::vector<std::string> merged;
    };
    // An opening mark joins the next word only if it has a leading space; without one it is
    // dropped from the result. A closing mark joins the word before it unless that word ends in a
    // space, and then it is dropped too. Marks with no word to join leave an empty list.
    const std::vector<Case> cases{
        {"opening bracket", {word(" (", 0, 1, {10}), word("word", 2, 3, {11})}, {" (word"}},
        {"two opening brackets", {word(" (", 0, 1), word(" [", 1, 2), word("word", 2, 3)}, {" ( [word"}},
        {"comma", {word("word", 2, 3), word(",", 3, 4)}, {"word,"}},
        {"comma and full stop", {word("word", 2, 3), word(",", 3, 4), word(".", 4, 5)}, {"word,."}},
        {"not after a space", {word("word ", 2, 3), word(",", 3, 4)}, {"word "}},
        {"opening without a space is dropped", {word("(", 0, 1), word("word", 2, 3)}, {"word"}},
        {"only punctuation", {word(" (", 0, 1)}, {}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        const auto merged = SegmentSeeker().mergePunctuationWords(c.words, prepend, append);
        EXPECT_EQ(texts(merged), c.merged) << c.name;
    }
    // The joined word takes the times of the word, not of its punctuation.
    const auto opened = SegmentSeeker().mergePunctuationWords(
        {word(" (", 0, 1, {10}, 0.5f), word("word", 2, 3, {11}, 0.9f)}, prepend, append);
    // Text and tokens are joined in spoken order, 10 before 11, but times and probability come
    // from the word alone: 2 to 3 and 0.9, not the bracket's 0 to 1 and 0.5.
    EXPECT_EQ(opened[0], word(" (word", 2, 3, {10, 11}, 0.9f));
    const auto closed = SegmentSeeker().mergePunctuationWords(
        {word("word", 2, 3, {11}, 0.9f), word(",", 3, 4, {12}, 0.5f)}, prepend, append);
    EXPECT_EQ(closed[0], word("word,", 2, 3, {11, 12}, 0.9f));
}

TEST(WordTimestamps, WordsAreHandedToTheSegmentsInOrder)
{
    const SegmentSeeker seeker;
    const auto& special = vocabulary().specialTokens();
    const int64_t t0 = vocabulary().timestamp(0);

    // Window start 32000 samples: times move by 2 s. A word of only a
    // timestamp is dropped; one holding a special token is decoded again.
    TranscriptionSegment first;
    first.start = 2.0f;
    first.end = 3.0f;
    first.tokens = {t0, Hello, World, Stop};
    TranscriptionSegment second;
    second.start = 3.0f;
    second.end = 4.0f;
    second.tokens = {Hello, World};
    TranscriptionSegment third = second;
    // The words are used up from front to back, each segment taking as many as its tokens call
    // for, so the order of both lists matters. The first segment takes the words up to the full
    // stop, which leaves a single " Hello" for the other two.
    const auto segments = seeker.updateSegmentsWithWordTimings({first, second, third},
        {word("<|0.00|>", 0.0f, 0.5f, {t0}), word(" Hello", 0.5f, 0.9f, {Hello}, 0.912f),
            word("<|en|> world", 0.9f, 1.0f, {special.englishToken, World}, 0.5f),
            word(".", 1.0f, 1.1f, {Stop}), word(" Hello", 1.2f, 1.5f, {Hello})},
        32000, 2.0f, 0.3f, 0.6f, vocabulary());
    ASSERT_EQ(segments.size(), 3u);
    // The offset of 2 s turns 0.5 into 2.5, and the probability 0.912 is rounded to 0.91. The
    // language token is gone from both the text and the tokens of " world".
    EXPECT_EQ(*segments[0].words, (std::vector<WordTiming>{word(" Hello", 2.5f, 2.9f, {Hello}, 0.91f),
                                      word(" world", 2.9f, 3.0f, {World}, 0.5f), word(".", 3.0f, 3.1f, {Stop})}));
    EXPECT_FLOAT_EQ(segments[0].start, 2.5f) << "the segment starts with its first word";
    EXPECT_FLOAT_EQ(segments[0].end, 3.1f) << "and ends with its last";
    // The second segment needs two tokens and gets the one left; the third gets none.
    EXPECT_EQ(texts(*segments[1].words), std::vector<std::string>{" Hello"});
    // A segment that gets no words has an empty list, not an unset one, and keeps its start
    // because there is no word to take it from.
    ASSERT_TRUE(segments[2].words);
    EXPECT_TRUE(segments[2].words->empty());
    EXPECT_FLOAT_EQ(segments[2].start, 3.0f);
}

TEST(WordTimestamps, ATooShortWordStartsEarlier)
{
    TranscriptionSegment segment;
    segment.start = 0.0f;
    segment.end = 2.0f;
    segment.tokens = {Hello, World};
    struct Case {
        float previousEnd;
        float start;
    };
    // " world" lasts only 0.05 s. With the word before it ending at 1.0 there is room to move its
    // start from 1.30 back to 1.1; with that word ending at 1.25 the start stops there, so the two
    // do not overlap.
    for (const auto& c : std::vector<Case>{{1.0f, 1.1f}, {1.25f, 1.25f}}) {
        const auto segments = SegmentSeeker().updateSegmentsWithWordTimings({segment},
            {word(" Hello", 0.9f, c.previousEnd, {Hello}), word(" world", 1.30f, 1.35f, {World})}, 0, 0.0f, 0.4f,
            0.8f, vocabulary());
        EXPECT_NEAR((*segments[0].words)[1].start, c.start, 1e-6f) << c.previousEnd;
    }
}

TEST(WordTimestamps, AlignmentRowsStartAtTheWindowsFirstToken)
{
    const auto& special = vocabulary().specialTokens();
    const int64_t sot = special.startOfTranscriptToken;
    const int64_t t0 = vocabulary().timestamp(0), t1 = vocabulary().timestamp(1);
    // A previous-text prompt of three tokens precedes the window's tokens.
    const std::vector<int64_t> prompt{special.startOfPreviousToken, Hello, World, sot};
    // The row is the index of the start-of-transcript token, here 3 after the three prompt tokens.
    // It is 0 when that token comes first, and also for an empty prompt.
    const int64_t firstRow = alignmentRowOfFirstToken(prompt, special);
    EXPECT_EQ(firstRow, 3);
    EXPECT_EQ(alignmentRowOfFirstToken({sot, special.englishToken}, special), 0);
    EXPECT_EQ(alignmentRowOfFirstToken({}, special), 0);

    TranscriptionSegment segment;
    segment.start = 2.0f;
    segment.end = 3.0f;
    segment.tokens = {sot, t0, Hello, World, Stop, t1};
    // The word probabilities expected below are 0.9 and 0.8, so their logarithms are stored here.
    // " world" gets a value of its own to show which token a joined word takes its probability
    // from.
    for (const int64_t token : segment.tokens)
        segment.tokenLogProbs.push_back({{token, token == World ? std::log(0.8f) : std::log(0.9f)}});

    // The window's tokens sit on rows 3 to 8, each peaking on its own frames;
    // the prompt's rows and the stale rows after them point elsewhere.
    const auto weights = bands(12, 50,
        {{0, 40, 50}, {1, 40, 50}, {2, 40, 50}, {3, 0, 1}, {4, 1, 10}, {5, 10, 20}, {6, 20, 40}, {7, 40, 45},
            {8, 45, 50}, {9, 0, 25}, {10, 0, 25}, {11, 0, 25}});
    // Ten frames make 0.2 s and the window starts at 32000 samples, 2 s. " Hello" on frames 10 to
    // 20 therefore runs from 2.2 to 2.4 and " world" on frames 20 to 40 from 2.4 to 2.8. The full
    // stop's frames 40 to 45 do not lengthen the joined word. Reading from row 0 instead of
    // firstRow would time the words by the prompt's bands.
    const auto segments = SegmentSeeker().addWordTimestamps({segment}, weights, firstRow, vocabulary(), 32000, 480000,
        Constants::defaultPrependPunctuations, Constants::defaultAppendPunctuations, 2.0f, {}, {});
    ASSERT_TRUE(segments);
    ASSERT_EQ(segments->size(), 1u);
    EXPECT_EQ(*(*segments)[0].words, (std::vector<WordTiming>{word(" Hello", 2.2f, 2.4f, {Hello}, 0.9f),
                                         word(" world.", 2.4f, 2.8f, {World, Stop}, 0.8f)}));
    EXPECT_FLOAT_EQ((*segments)[0].start, 2.2f);
    EXPECT_FLOAT_EQ((*segments)[0].end, 2.8f);

    // Rows past the weights are refused rather than read.
    for (const int64_t row : {int64_t(7), int64_t(-1)}) {
        // The segment has six tokens and the weights have rows 0 to 11. Starting at row 7 would
        // need row 12, one too many; row 6 would be the last that fits. A negative row is refused
        // with the same error.
        try {
            SegmentSeeker().addWordTimestamps({segment}, weights, row, vocabulary(), 32000, 480000, "", "", 2.0f, {}, {});
            ADD_FAILURE() << "no error";
        } catch (const WhisperError& error) {
            EXPECT_EQ(error, WhisperError::segmentingFailed("Invalid shape in alignmentWeights")) << row;
        }
    }
}

TEST(WordTimestamps, FewerThanTwoWordsLeaveTheSegmentsAsTheyWere)
{
    TranscriptionSegment segment;
    segment.start = 1.0f;
    segment.end = 2.0f;
    segment.tokens = {Hello};
    segment.tokenLogProbs = {{{Hello, -0.1f}}};
    // One token makes one word, too few to align. The segment still gets a word list, an empty
    // one, and its times stay at 1.0 and 2.0 although the band covers all the frames.
    const auto segments = SegmentSeeker().addWordTimestamps({segment}, bands(1, 50, {{0, 0, 50}}), 0, vocabulary(), 0,
        480000, "", "", 0.0f, {}, {});
    ASSERT_TRUE((*segments)[0].words);
    EXPECT_TRUE((*segments)[0].words->empty());
    EXPECT_FLOAT_EQ((*segments)[0].start, 1.0f);
    EXPECT_FLOAT_EQ((*segments)[0].end, 2.0f);

    // The shape is checked even when there are too few words: the same one-word segment now throws
    // because the weights have no dimensions.
    try {
        SegmentSeeker().addWordTimestamps({segment}, MultiArray(std::vector<int64_t>{}, MultiArrayDataType::float16), 0,
            vocabulary(), 0, 480000, "", "", 0.0f, {}, {});
        ADD_FAILURE() << "no error";
    } catch (const WhisperError& error) {
        EXPECT_EQ(error, WhisperError::segmentingFailed("Invalid shape in alignmentWeights"));
    }
}
