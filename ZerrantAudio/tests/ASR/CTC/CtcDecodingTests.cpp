/*
 * Checks the greedy and the prefix beam search CTC decoders on hand-made frames of log values,
 * small enough to work out on paper. Small builders turn probabilities or wanted ids into frames,
 * and a wrapper gives the beam search its usual settings. The first tests cover text joining,
 * blanks, ties, ragged rows and the language model. The last ones put frames into
 * multi-dimensional arrays of several layouts and expect the text that the plain rows give, so the
 * row decoders serve as the reference.
 */
#include "ZerrantAudio/ASR/CTC/ARPALanguageModel.h"
#include "ZerrantAudio/ASR/CTC/CtcDecoding.h"
#include "ZerrantAudio/Shared/ASRError.h"
#include "ZerrantAudio/tests/ASR/CTC/ARPAWorkedExample.h"

#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace zerrant;
using platform::MultiArray;
using platform::MultiArrayDataType;
using platform::testsupport::thrownError;
using Frames = std::vector<std::vector<float>>;

namespace {

constexpr float never = -std::numeric_limits<float>::infinity();

std::vector<float> logsOf(std::vector<float> probabilities)
{
    for (auto& p : probabilities)
        p = std::log(p);
    return probabilities;
}

// Frames whose best id is the given one (log 0.9 against log 0.05).
Frames framesPicking(const std::vector<int64_t>& ids, std::size_t width)
{
    Frames frames;
    for (const auto id : ids) {
        std::vector<float> row(width, std::log(0.05F));
        // Ids index the row directly, so they must lie in 0 to width - 1. With width 3 a row sums
        // to 0.9 + 2 * 0.05 = 1; wider rows sum to more, which leaves the best id the same.
        row[static_cast<std::size_t>(id)] = std::log(0.9F);
        frames.push_back(row);
    }
    return frames;
}

// The blank id comes before the beam width here but after it in ctcPrefixBeamSearch. Both are
// int64_t, so a swapped pair would compile.
std::string beamSearch(const Frames& frames, const CtcVocabulary& vocabulary, int64_t blankId, int64_t beamWidth = 8,
    int64_t candidates = 8, const ARPALanguageModel* languageModel = nullptr, float lmWeight = 1, float wordBonus = 0)
{
    return ctcPrefixBeamSearch(frames, vocabulary, languageModel, beamWidth, blankId, candidates, lmWeight, wordBonus);
}

// Id 2 has a text although many tests use it as the blank: a "c" in their results would show a
// blank taken for a token.
const CtcVocabulary letters{{0, "a"}, {1, "b"}, {2, "c"}};

} // namespace

TEST(CtcTokensToText, JoinsKnownPiecesAndTurnsWordMarksIntoSpaces)
{
    const CtcVocabulary vocabulary{{0, "\u2581he"}, {1, "llo"}, {2, "\u2581world"}, {3, "\t"}, {4, "\n"}};
    struct Case {
        std::vector<int64_t> ids;
        std::string text;
    };
    // The mark U+2581 becomes a space, and the one at the very start is trimmed, so ids 0, 1 give
    // "hello" without a leading space. After a line break the space stays, because the text then
    // starts with the break.
    const std::vector<Case> cases{
        {{0, 1}, "hello"},
        {{0, 1, 2}, "hello world"},
        {{9, 0, 9, 1, 3}, "hello"},   // unknown ids skipped, tabs trimmed
        {{4, 0, 1, 4}, "\n hello\n"}, // line breaks stay
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ctcTokensToText(c.ids, vocabulary), c.text) << ::testing::PrintToString(c.ids);
}

TEST(GreedyCtcDecode, TakesTheBestIdOfEachFrameAndCollapsesRuns)
{
    // The ids have gaps, so a decoder that took them as positions in the vocabulary would fail. 5
    // 5 collapses to x, the blank 8 ends that run, the next 5 gives a second x and 7 gives y.
    CtcVocabulary vocabulary{{5, "x"}, {7, "y"}};
    EXPECT_EQ(greedyCtcDecode(framesPicking({5, 5, 8, 5, 7}, 9), vocabulary, 8), "xxy");
    // The first of equal values wins; an empty frame keeps the run going.
    const Frames frames{{-1, -1, -2}, {}, {-1, -1, -2}, {-3, -1, -1}};
    // The best ids are 0, none, 0, 1. Were the empty frame to end the run, the result would be
    // "aab".
    EXPECT_EQ(greedyCtcDecode(frames, letters, 2), "ab");
}

TEST(CtcDecoding, RepeatsNeedABlankBetweenThemInBothDecoders)
{
    struct Case {
        std::vector<int64_t> best;
        std::string text;
    };
    const std::vector<Case> cases{
        {{0, 0}, "a"},
        {{0, 2, 0}, "aa"},
        {{0, 0, 2, 2, 0, 1, 1}, "aab"},
        {{2, 2}, ""},
    };
    for (const auto& c : cases) {
        // Width 3 leaves id 2 as the blank. In 0 0 2 2 0 1 1 the blanks part the two runs of 0,
        // while 0 and 1 need none between them: a, a, b.
        const auto frames = framesPicking(c.best, 3);
        EXPECT_EQ(greedyCtcDecode(frames, letters, 2), c.text) << ::testing::PrintToString(c.best);
        EXPECT_EQ(beamSearch(frames, letters, 2), c.text) << ::testing::PrintToString(c.best);
    }
}

TEST(CtcPrefixBeamSearch, WorkedOneFrameExamplePicksTheLikeliestToken)
{
    const CtcVocabulary vocabulary{{0, "\u2581yes"}, {1, "\u2581no"}};
    EXPECT_EQ(beamSearch({logsOf({0.6F, 0.3F, 0.1F})}, vocabulary, 2, 2, 2), "yes");
    EXPECT_EQ(beamSearch({logsOf({0.3F, 0.6F, 0.1F})}, vocabulary, 2, 2, 2), "no");
}

TEST(CtcPrefixBeamSearch, AlignmentsOfOnePrefixAddUp)
{
    // Each frame: a 0.4, blank 0.6. The best single path is blank, blank
    // (0.36), but "a" gathers a a, a blank and blank a (0.64).
    const Frames frames(2, logsOf({0.4F, 0.6F}));
    EXPECT_EQ(greedyCtcDecode(frames, letters, 1), "");
    EXPECT_EQ(beamSearch(frames, letters, 1), "a");
}

TEST(CtcPrefixBeamSearch, NoBeamsOrNoCandidatesGiveEmptyText)
{
    const auto frames = framesPicking({0, 1, 2, 0}, 3);
    struct Case {
        int64_t beamWidth;
        int64_t candidates;
    };
    for (const auto c : std::vector<Case>{{0, 8}, {8, 0}, {-1, 8}, {8, -3}, {0, 0}})
        EXPECT_EQ(beamSearch(frames, letters, 2, c.beamWidth, c.candidates), "") << c.beamWidth << " " << c.candidates;
    EXPECT_EQ(beamSearch(frames, letters, 2, 1, 1), "aba");
    EXPECT_EQ(beamSearch({}, letters, 2), "");
    // The empty first row makes every path impossible, and the full row after it can't bring one
    // back.
    EXPECT_EQ(beamSearch({{}, {-1, -2, -3}}, letters, 2), "");
}

TEST(CtcPrefixBeamSearch, BlankIdOutsideTheRowsMakesEveryIdAToken)
{
    // No blank paths: repeats always merge, and id 2 is a candidate.
    const auto frames = framesPicking({0, 0, 2, 1, 1}, 3);
    // Just past the row, below zero and far past it: none of these can serve as an index into a
    // row of 3.
    for (const int64_t blank : {3, -1, 100}) {
        EXPECT_EQ(beamSearch(frames, letters, blank), "acb") << blank;
        EXPECT_EQ(greedyCtcDecode(frames, letters, blank), "acb") << blank;
    }
}

TEST(CtcPrefixBeamSearch, EqualScoresResolveInTheOrderBeamsWereReached)
{
    // Tied candidates keep ascending id order, and a NaN ranks last.
    EXPECT_EQ(beamSearch({{-0.7F, -0.7F, -5}}, letters, 2, 1, 1), "a");
    // The NaN stands first, where a plain "greater than" scan would keep it as the best, since
    // comparisons with NaN are false.
    EXPECT_EQ(beamSearch({{std::nanf(""), -0.7F, -5}}, letters, 2, 1, 1), "b");
    EXPECT_EQ(beamSearch({{std::nanf(""), -0.7F, -5}}, letters, 2, 2, 2), "b");
}

TEST(CtcPrefixBeamSearch, EachCompletedWordAddsTheBonusWhenTheModelWeighsNothing)
{
    // "▁x ▁y" completes two words, "▁x z" one; acoustically z leads by
    // log(0.6 / 0.4) = 0.405. The model itself prefers "xz" by far.
    const CtcVocabulary vocabulary{{0, "\u2581x"}, {1, "\u2581y"}, {2, "z"}};
    // The first frame is certain of "▁x" (log 1 = 0). The second offers "▁y" or "z", so just two
    // texts are possible, apart by the gap given above.
    const Frames frames{{0, never, never, never}, {never, std::log(0.4F), std::log(0.6F), never}};
    ARPALanguageModel model;
    model.unigrams["xz"] = {0, 0};
    model.unigrams["x"] = {-40, 0};
    model.unigrams["y"] = {-40, 0};
    struct Case {
        const ARPALanguageModel* languageModel;
        float bonus;
        std::string text;
    };
    // The model's weight is 0, so its scores of -40 count for nothing and the one extra bonus
    // decides: 0.41 beats the gap of 0.405, 0.40 doesn't.
    const std::vector<Case> cases{
        {&model, 0.41F, "x y"},
        {&model, 0.40F, "xz"},
        {&model, 0, "xz"},
        {nullptr, 5, "xz"}, // no model, no bonus
    };
    for (const auto& c : cases)
        EXPECT_EQ(beamSearch(frames, vocabulary, 3, 8, 8, c.languageModel, 0, c.bonus), c.text) << c.bonus;
}

TEST(CtcPrefixBeamSearch, WorkedLanguageModelPicksTheWordGreedyDecodingMisses)
{
    platform::testsupport::TemporaryFolder folder;
    const auto model
        = ARPALanguageModel::load(testsupport::writeArpaFile(folder / "worked.arpa", testsupport::arpaWorkedExample));
    const CtcVocabulary vocabulary{{0, "\u2581hel"}, {1, "lo"}, {2, "\u2581wor"}, {3, "ld"}, {4, "d"}};
    // Acoustically "word" leads "world"; after "hello" the model knows only
    // "world". Both words are spelled from two pieces.
    const auto frame = [](int64_t id, float p) {
        std::vector<float> row(6, (1 - p) / 5);
        row[static_cast<std::size_t>(id)] = p;
        return logsOf(row);
    };
    // The fourth frame is the open one: "d" leads "ld" by log(0.5 / 0.4) = 0.223, which the
    // weighted model has to overcome.
    Frames frames{frame(0, 0.9F), frame(1, 0.9F), frame(2, 0.9F), logsOf({0.02F, 0.02F, 0.02F, 0.4F, 0.5F, 0.04F}), frame(5, 0.9F)};
    EXPECT_EQ(greedyCtcDecode(frames, vocabulary, 5), "hello word");
    EXPECT_EQ(beamSearch(frames, vocabulary, 5), "hello word");
    EXPECT_EQ(beamSearch(frames, vocabulary, 5, 8, 8, &model, 0.5F, 0), "hello world");
    // The last word is scored after the last frame: without the blank frame too.
    frames.pop_back();
    EXPECT_EQ(beamSearch(frames, vocabulary, 5, 8, 8, &model, 0.5F, 0), "hello world");
}

TEST(CtcPrefixBeamSearch, RaggedRowsReadAsMinusInfinityPastTheirEnd)
{
    // Frame 1 offers only a, frame 2 no blank; an empty row leaves every path impossible.
    const Frames ragged{{-1, -0.1F, -2}, {-0.5F}, {-3, -0.2F}, {-0.1F, -3, -3}};
    Frames withEmptyRow = ragged;
    withEmptyRow.insert(withEmptyRow.begin() + 2, std::vector<float>{});
    for (const auto& frames : {ragged, withEmptyRow}) {
        Frames padded = frames;
        for (auto& row : padded)
            row.resize(3, never);
        // Id 0 is in every row that isn't empty, while id 2 is missing from two of them, so a
        // blank that is present and one that is cut off are both covered.
        for (const int64_t blank : {0, 2}) {
            EXPECT_EQ(beamSearch(frames, letters, blank), beamSearch(padded, letters, blank)) << blank;
            EXPECT_EQ(beamSearch(frames, letters, blank, 2, 1), beamSearch(padded, letters, blank, 2, 1)) << blank;
        }
    }
    EXPECT_EQ(beamSearch(ragged, letters, 2), "baba");
    EXPECT_EQ(greedyCtcDecode(ragged, letters, 2), "baba");
}

namespace {

// The frames of the multi-array tests: whole numbers, so every element type
// holds them exactly, with ties.
Frames wholeNumberFrames(int64_t count, int64_t width)
{
    Frames frames(static_cast<std::size_t>(count), std::vector<float>(static_cast<std::size_t>(width)));
    // Values run from 0 down to -8. Frame 0 is 0, -3, -6, 0, -3, -6, so ids 0 and 3 tie for the
    // best.
    for (int64_t t = 0; t < count; ++t)
        for (int64_t v = 0; v < width; ++v)
            frames[t][v] = -static_cast<float>((t * 7 + v * 3 + (t * v) % 5) % 9);
    return frames;
}

struct Layout {
    std::string name;
    std::vector<int64_t> shape; // dimension 1 frames, dimension 2 tokens
    MultiArrayDataType type;
    std::vector<int64_t> strides; // empty: dense
};

// Entries are addressed by their number in index order, not by their place in memory, so one
// formula serves dense and strided layouts. The noise is 50 to 60 and the frames are at most 0, so
// a noise entry read by mistake would win its frame.
MultiArray arrayOf(const Frames& frames, const Layout& layout)
{
    MultiArray array = layout.strides.empty() ? MultiArray(layout.shape, layout.type)
                                              : MultiArray(layout.shape, layout.type, layout.strides);
    // Entries outside the first of the other dimensions hold noise that must not be read.
    for (int64_t i = 0; i < array.count(); ++i)
        array.setValue(i, 50.0 + static_cast<double>(i % 11));
    // Entries per frame and token, from the dimensions past the third. Shape {1, 40, 6, 2} gives
    // 480 / 240 = 2, so frame 1, token 2 goes to entry (6 + 2) * 2 = 16. With {2, 40, 6} it is 1,
    // and the frames fill the first batch entry.
    const int64_t rest = array.count() / (layout.shape[0] * layout.shape[1] * layout.shape[2]);
    for (std::size_t t = 0; t < frames.size(); ++t)
        for (std::size_t v = 0; v < frames[t].size(); ++v)
            array.setValue(static_cast<int64_t>((t * frames[t].size() + v)) * rest, frames[t][v]);
    return array;
}

} // namespace

TEST(CtcDecodingMultiArray, EveryLayoutAndElementTypeDecodesLikeTheRows)
{
    constexpr int64_t T = 40;
    constexpr int64_t V = 6;
    const auto frames = wholeNumberFrames(T, V);
    const CtcVocabulary vocabulary{{0, "\u2581hello"}, {1, "\u2581world"}, {2, "lo"}, {3, "\u2581word"}, {4, "s"}};
    ARPALanguageModel model;
    model.unigrams["hello"] = {-1, -0.5F};
    model.unigrams["world"] = {-2, 0};
    model.bigrams["hello"]["world"] = {-0.3F, 0};
    const auto expectedBeam = ctcPrefixBeamSearch(frames, vocabulary, &model, 4, 5, 3, 0.8F, 0.5F);
    const auto expectedGreedy = greedyCtcDecode(frames, vocabulary, 5);
    // Two empty texts would compare equal and prove nothing.
    ASSERT_FALSE(expectedBeam.empty());
    ASSERT_FALSE(expectedGreedy.empty());

    // Strides count elements. Frame 1, token 2 lies at 1 + 2 * 40 = 81 when transposed, and at 8 +
    // 2 = 10 in the padded rows, where 2 of every 8 places are gaps.
    const std::vector<Layout> layouts{
        {"dense float32", {1, T, V}, MultiArrayDataType::float32, {}},
        {"transposed float32", {1, T, V}, MultiArrayDataType::float32, {T * V, 1, T}},
        {"padded rows", {1, T, V}, MultiArrayDataType::float32, {T * 8, 8, 1}},
        {"float16", {1, T, V}, MultiArrayDataType::float16, {}},
        {"transposed float64", {1, T, V}, MultiArrayDataType::float64, {T * V, 1, T}},
        {"int32", {1, T, V}, MultiArrayDataType::int32, {}},
        {"second batch entry", {2, T, V}, MultiArrayDataType::float32, {}},
        {"fourth dimension", {1, T, V, 2}, MultiArrayDataType::float32, {}},
    };
    for (const auto& layout : layouts) {
        const auto array = arrayOf(frames, layout);
        EXPECT_EQ(ctcPrefixBeamSearch(array, vocabulary, &model, 4, 5, 3, 0.8F, 0.5F), expectedBeam) << layout.name;
        EXPECT_EQ(greedyCtcDecode(array, vocabulary, 5), expectedGreedy) << layout.name;
    }
}

TEST(CtcDecodingMultiArray, FewerThanThreeDimensionsAreRefusedAndEmptyOnesDecodeToNothing)
{
    for (const auto& shape : std::vector<std::vector<int64_t>>{{4, 3}, {12}, {}}) {
        const MultiArray array(shape, MultiArrayDataType::float32);
        for (const auto& decode : {std::function<void()>([&] { greedyCtcDecode(array, letters, 2); }),
                 std::function<void()>([&] { ctcPrefixBeamSearch(array, letters, nullptr, 8, 2, 8, 1, 0); })}) {
            const auto error = thrownError<ASRError>(decode);
            ASSERT_TRUE(error) << platform::shapeText(shape);
            EXPECT_EQ(error->kind(), ASRErrorKind::processingFailed);
        }
    }
    const MultiArray noFrames({1, 0, 3}, MultiArrayDataType::float32);
    const MultiArray noBatch({0, 4, 3}, MultiArrayDataType::float32);
    for (const auto* array : {&noFrames, &noBatch}) {
        EXPECT_EQ(greedyCtcDecode(*array, letters, 2), "");
        EXPECT_EQ(ctcPrefixBeamSearch(*array, letters, nullptr, 8, 2, 8, 1, 0), "");
    }
    // No tokens per frame: greedy decoding reads id 0, beam search nothing.
    const MultiArray noTokens({1, 4, 0}, MultiArrayDataType::float32);
    // Four frames of id 0 are one run, hence a single "a".
    EXPECT_EQ(greedyCtcDecode(noTokens, letters, 2), "a");
    EXPECT_EQ(ctcPrefixBeamSearch(noTokens, letters, nullptr, 8, 2, 8, 1, 0), "");
}
