/*
 * Runs TdtDecoderV3 against tiny models whose answers are written out in advance, so that each
 * path through the decoding loop has a result that can be worked out by hand. A script gives one
 * row per frame, the encoder output carries the row number as its level, and the joint model
 * answers with that row's tokens or blank. The prediction network counts its runs in the hidden
 * state and leaves the last token fed in the cell state, which lets the tests see what was fed and
 * not only what was emitted. The decoder state passes from one window to the next and is changed
 * in place.
 */
#include "ZerrantAudio/ASR/Parakeet/TdtDecoderV3.h"
#include "ZerrantAudio/Shared/ASRError.h"
#include "ZerrantAudio/Testing/ParakeetDecoderTinyModels.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/ML/CompiledModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace zerrant {
namespace {

namespace parakeetTiny = testsupport::ParakeetDecoderTinyModels;
using platform::CompiledModel;
using parakeetTiny::ScriptedFrame;
using parakeetTiny::ScriptedToken;

// A script of `frames` rows, blank (bin 1) except where given.
std::vector<ScriptedFrame> script(int64_t frames, const std::map<int64_t, ScriptedFrame>& rows)
{
    // Row numbers in the map must lie below the frame count, as the assignment below does not
    // check them.
    std::vector<ScriptedFrame> result(static_cast<size_t>(frames));
    for (const auto& [row, frame] : rows)
        result[static_cast<size_t>(row)] = frame;
    return result;
}

ScriptedFrame tokens(std::vector<ScriptedToken> list) { return {std::move(list), 1}; }
ScriptedFrame blankFor(int bin) { return {{}, bin}; }

// Describes one decode call. The defaults stand for a first window that is not the last, without
// offset, language hint or forced start.
struct Window {
    int64_t firstRow = 0; // frame f reads script row firstRow + f
    int64_t frames = 0;
    int64_t actualFrames = -1; // the frame count when negative
    int64_t contextFrameAdjustment = 0;
    bool isLastChunk = false;
    int64_t globalFrameOffset = 0;
    std::optional<Language> language;
    std::optional<int64_t> minEmitGlobalFrame;
    std::optional<int64_t> startFrameOverride;
};

// The order of the fields matters, because the cases fill them by position.
struct Expected {
    std::vector<int64_t> tokens;
    std::vector<int64_t> timestamps;
    std::vector<int64_t> durations; // not checked when empty and tokens are not
    // The first run primes the network, so a window with two tokens fed counts 3.
    int64_t predictionSteps = 0;    // prediction-network runs since the state was zeroed
    std::optional<int64_t> timeJump;
    // False when the window is the last chunk, or when it returns before the network has run.
    bool keepsProjection = true;
};

class TdtDecoding : public ::testing::Test {
protected:
    // The prediction network is the same for most tests, so it is written and loaded once for the
    // suite. The folder has to exist first, and teardown goes the other way round.
    static void SetUpTestSuite()
    {
        folder = new platform::TemporaryFolder("tdt-decoder-");
        predictor = new CompiledModel(CompiledModel::load(parakeetTiny::writePredictionNetwork(folder->path())));
    }
    static void TearDownTestSuite()
    {
        delete predictor;
        delete folder;
    }

    CompiledModel joint(const std::vector<ScriptedFrame>& rows, parakeetTiny::Joint variant = parakeetTiny::Joint::standard)
    {
        // The counter gives each joint of one test its own folder, so that two models in use
        // together, as in the script filter test, do not share files. It starts again with each
        // test, since the fixture is built anew.
        const auto sub = folder->path() / ("joint" + std::to_string(++joints));
        std::filesystem::create_directories(sub);
        return CompiledModel::load(parakeetTiny::writeJoint(sub, rows, variant));
    }

    static platform::MultiArray encoder(const Window& window, parakeetTiny::EncoderLayout layout = parakeetTiny::EncoderLayout::hiddenFirst)
    {
        std::vector<float> levels;
        // With firstRow = 10, frame 3 gets level 13 and so reads script row 13. This is how a
        // later window continues in the same script.
        for (int64_t f = 0; f < window.frames; ++f)
            levels.push_back(static_cast<float>(window.firstRow + f));
        return parakeetTiny::encoderOutput(levels, layout);
    }

    static TdtHypothesis run(const TdtDecoderV3& decoder, const CompiledModel& jointModel, TdtDecoderState& state, const Window& w,
        const TdtDecoderV3::Vocabulary* vocabulary = nullptr, const CompiledModel* decoderModel = nullptr,
        parakeetTiny::EncoderLayout layout = parakeetTiny::EncoderLayout::hiddenFirst)
    {
        // A negative actualFrames means that all encoder frames are backed by audio. Without a
        // model of its own the call uses the suite's prediction network. The state is passed by
        // reference and keeps the changes.
        return decoder.decode(encoder(w, layout), w.frames, w.actualFrames < 0 ? w.frames : w.actualFrames,
            decoderModel ? *decoderModel : *predictor, jointModel, state, w.contextFrameAdjustment, w.isLastChunk, w.globalFrameOffset,
            w.language, vocabulary, w.minEmitGlobalFrame, w.startFrameOverride);
    }

    static platform::TemporaryFolder* folder;
    static CompiledModel* predictor;
    int joints = 0;
};

platform::TemporaryFolder* TdtDecoding::folder = nullptr;
CompiledModel* TdtDecoding::predictor = nullptr;

// Tokens alternating between two ids, one per frame with duration 1, on frames [from, to).
std::map<int64_t, ScriptedFrame> everyFrame(int64_t from, int64_t to)
{
    std::map<int64_t, ScriptedFrame> rows;
    // Uses the same parity rule as alternating(), so the expected ids for a range of frames come
    // from calling that function with the same bounds.
    for (int64_t f = from; f < to; ++f)
        rows[f] = tokens({{f % 2 ? 201 : 200, 1}});
    return rows;
}

std::vector<int64_t> range(int64_t from, int64_t to)
{
    std::vector<int64_t> values;
    for (int64_t v = from; v < to; ++v)
        values.push_back(v);
    return values;
}

std::vector<int64_t> alternating(int64_t from, int64_t to)
{
    std::vector<int64_t> values;
    for (int64_t v = from; v < to; ++v)
        values.push_back(v % 2 ? 201 : 200);
    return values;
}

TEST_F(TdtDecoding, WorkedCases)
{
    // configure runs before the decoder is built and prepare runs on the fresh state, so a case
    // can change limits or pretend that an earlier window left a time jump.
    struct Case {
        std::string name;
        std::vector<ScriptedFrame> rows;
        Window window;
        Expected expected;
        std::function<void(TdtConfig&)> configure = {};
        std::function<void(TdtDecoderState&)> prepare = {};
    };
    // Frame 0 is blank and moves on by one; token 101 at frame 1 lasts two frames, so row 2 is
    // never read and 102 follows at frame 3.
    const auto blanksThenToken = script(10, {{0, blankFor(1)}, {1, tokens({{101, 2}})}, {3, tokens({{102, 1}})}});
    // Ranges expected from this script stop at 28: the token of frame 29 would end at 30, the
    // window's end, and is then neither kept nor fed unless a flush follows.
    const auto fromEveryFrame = script(30, everyFrame(0, 30));
    // The start frame is the time jump plus the context adjustment, never below 0: 3 + 2 gives 5
    // and 3 - 10 gives 0. An override goes before both, and a jump of 0 without adjustment starts
    // at 25. The time jump left behind is the frame reached minus the usable frames. With 160
    // frames and a stop at the 151st token it is 151 - 160 = -9; that last token moves the frame
    // on but is neither kept nor fed.
    const std::vector<Case> cases{
        {"a blank advances one frame, a token its duration", blanksThenToken, {.frames = 10},
            {{101, 102}, {1, 3}, {2, 1}, 3, 0}},
        {"a blank of bin 3 advances three frames",
            script(6, {{0, blankFor(3)}, {1, tokens({{150, 1}})}, {3, tokens({{103, 1}})}, {4, blankFor(0)}}), {.frames = 6},
            {{103}, {3}, {1}, 2, 0}},
        {"a fresh state starts at the context adjustment", fromEveryFrame, {.frames = 30, .contextFrameAdjustment = 5},
            {alternating(5, 29), range(5, 29), {}, 1 + 24, 0}},
        {"a time jump of 0 without adjustment restarts at frame 25", fromEveryFrame, {.frames = 30},
            {alternating(25, 29), range(25, 29), {}, 1 + 4, 0}, {}, [](TdtDecoderState& s) { s.timeJump = 0; }},
        {"a time jump of 3 with adjustment -10 starts at 0", fromEveryFrame, {.frames = 30, .contextFrameAdjustment = -10},
            {alternating(0, 29), range(0, 29), {}, 1 + 29, 0}, {}, [](TdtDecoderState& s) { s.timeJump = 3; }},
        {"a time jump of 3 with adjustment 2 starts at 5", fromEveryFrame, {.frames = 30, .contextFrameAdjustment = 2},
            {alternating(5, 29), range(5, 29), {}, 1 + 24, 0}, {}, [](TdtDecoderState& s) { s.timeJump = 3; }},
        {"a start frame override wins", fromEveryFrame, {.frames = 30, .startFrameOverride = 0},
            {alternating(0, 29), range(0, 29), {}, 1 + 29, 0}, {}, [](TdtDecoderState& s) { s.timeJump = 0; }},
        {"a negative adjustment on a fresh state starts at 0", fromEveryFrame, {.frames = 30, .contextFrameAdjustment = -4},
            {alternating(0, 29), range(0, 29), {}, 1 + 29, 0}},
        {"a negative override starts at 0", fromEveryFrame, {.frames = 30, .startFrameOverride = -2},
            {alternating(0, 29), range(0, 29), {}, 1 + 29, 0}},
        {"a start at the usable end returns without priming", fromEveryFrame, {.frames = 30, .actualFrames = 12, .contextFrameAdjustment = 12},
            {{}, {}, {}, 0, std::nullopt, false}},
        {"an encoder length of 1 returns without priming", fromEveryFrame, {.frames = 1, .isLastChunk = true},
            {{}, {}, {}, 0, std::nullopt, false}},
        {"two tokens per frame with durations of 0", script(6, {{2, tokens({{110, 0}, {111, 0}, {112, 0}})}}), {.frames = 6},
            {{110, 111}, {2, 2}, {0, 1}, 3, 0}},
        {"one symbol per step moves past the token's end", script(8, {{1, tokens({{120, 1}})}, {2, tokens({{121, 1}})}, {3, tokens({{122, 1}})}}),
            {.frames = 8}, {{120, 122}, {1, 3}, {1, 1}, 3, 0}, [](TdtConfig& c) { c.maxSymbolsPerStep = 1; }},
        {"a token reaching past the end is neither kept nor fed", script(6, {{4, tokens({{130, 2}})}}), {.frames = 6},
            {{}, {}, {}, 1, 0}},
        {"the 151st token stops the window early", script(160, everyFrame(0, 160)), {.frames = 160},
            {alternating(0, 150), range(0, 150), {}, 1 + 150, 151 - 160}},
        {"tokens before the first emitted frame are fed, not kept", script(10, everyFrame(0, 10)),
            {.frames = 10, .globalFrameOffset = 100, .minEmitGlobalFrame = 107}, {alternating(7, 9), {107, 108}, {1, 1}, 1 + 9, 0}},
        {"the flush visits tf, L-1 and L-2 and stamps min(L-1, tf)",
            script(10, {{2, tokens({{500, 1}})}, {3, tokens({{501, 1}})}, {8, tokens({{503, 1}})}, {9, tokens({{502, 1}})}}),
            {.frames = 10, .isLastChunk = true, .globalFrameOffset = 40}, {{500, 502, 503}, {42, 45, 46}, {1, 1, 1}, 4, std::nullopt, false},
            [](TdtConfig& c) {
                // The limit of one token ends the main loop at 501, with tf at 4. The flush reads
                // frame 4, a blank, which moves tf to 5. It then reads frame 9 and stamps 502 with
                // 5, and frame 8 and stamps 503 with 6. With the offset of 40 these become 45 and
                // 46.
                c.maxTokensPerChunk = 1;
                c.maxSymbolsPerStep = 4;
                c.consecutiveBlankLimit = 2;
            }},
        {"the flush emits the token that ran past the end", script(6, {{5, tokens({{600, 1}})}}), {.frames = 6, .isLastChunk = true},
            {{600}, {5}, {1}, 2, std::nullopt, false}},
        {"audio frames bound the usable frames", script(10, {{3, tokens({{610, 1}})}, {7, tokens({{611, 1}})}}),
            {.frames = 10, .actualFrames = 6}, {{610}, {3}, {1}, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TdtConfig config;
        if (c.configure)
            c.configure(config);
        const TdtDecoderV3 decoder(config, parakeetTiny::defaultEncoderHiddenSize);
        TdtDecoderState state(2);
        if (c.prepare)
            c.prepare(state);
        // A window that returns early must leave the time jump as it was, so the value from before
        // the call is needed for the comparison below.
        const auto timeJumpBefore = state.timeJump;
        const auto hidden = state.hiddenState;
        const auto cell = state.cellState;
        const auto model = joint(c.rows);
        const auto h = run(decoder, model, state, c.window);
        EXPECT_EQ(h.ySequence, c.expected.tokens);
        EXPECT_EQ(h.timestamps, c.expected.timestamps);
        // Cases with many tokens leave the durations out, which means that each one is 1. If no
        // token is expected either, the empty list is compared as it stands.
        if (!c.expected.durations.empty() || c.expected.tokens.empty())
            EXPECT_EQ(h.tokenDurations, c.expected.durations);
        else
            EXPECT_EQ(h.tokenDurations, std::vector<int64_t>(c.expected.tokens.size(), 1));
        ASSERT_EQ(h.tokenConfidences.size(), h.ySequence.size());
        for (float confidence : h.tokenConfidences)
            EXPECT_FLOAT_EQ(confidence, 0.9f);
        // The score is the sum of the confidences, and the tokens of these scripts all have 0.9.
        EXPECT_NEAR(h.score, 0.9f * static_cast<float>(h.ySequence.size()), 1e-3);
        // The counter is read at the first and the last element, to show that the whole tensor of
        // both layers was updated.
        EXPECT_EQ(state.hiddenState.value(0), c.expected.predictionSteps);
        EXPECT_EQ(state.hiddenState.value(state.hiddenState.count() - 1), c.expected.predictionSteps);
        const bool returnedEarly = c.expected.predictionSteps == 0;
        EXPECT_EQ(state.timeJump, returnedEarly ? timeJumpBefore : c.expected.timeJump);
        EXPECT_EQ(state.predictorOutput.has_value(), c.expected.keepsProjection);
        EXPECT_TRUE(state.hiddenState.isSameArray(hidden) && state.cellState.isSameArray(cell)) << "written in place";
        // A window without kept tokens may still have fed some, so the last tokens are compared
        // only when something was emitted.
        if (!h.ySequence.empty()) {
            EXPECT_EQ(state.lastToken, h.lastToken);
        }
    }
}

TEST_F(TdtDecoding, TheScriptFilterTakesTheBestCandidateInTheHintsScript)
{
    // 700 is Cyrillic with a Latin second choice; 702 is digits and
    // punctuation; 703 is only the word marker; 704 is Latin with a Cyrillic
    // second choice.
    const TdtDecoderV3::Vocabulary vocabulary{
        {700, "\u2581\u043f\u0440\u0438"}, {701, "\u2581pri"}, {702, "12,"}, {703, "\u2581"}, {704, "\u2581da"}, {705, "\u0434\u0430"}};
    // The fields of a token are its id, its duration, its confidence and its second choice. The
    // second choice 706 is not in the vocabulary, so 702 must stand on its own.
    const auto rows = script(8, {{1, tokens({{700, 1, 0.9f, 701}})}, {2, tokens({{702, 1, 0.9f, 706}})}, {3, tokens({{703, 1, 0.9f, 701}})}, {4, tokens({{704, 1, 0.9f, 705}})}});
    const auto model = joint(rows);
    const TdtDecoderV3 decoder(TdtConfig{}, parakeetTiny::defaultEncoderHiddenSize);
    // Logits 3 and 1: the second choice's softmax probability.
    const float second = std::exp(-2.0f) / (1.0f + std::exp(-2.0f));
    // The filter needs both a language and a vocabulary. A first choice in the wrong script gives
    // way to the second, which brings its own probability of about 0.12 instead of 0.9. Digits,
    // punctuation and a bare word marker fit either language and stay.
    const struct {
        std::optional<Language> language;
        const TdtDecoderV3::Vocabulary* vocabulary;
        std::vector<int64_t> tokens;
        std::vector<float> confidences;
    } cases[] = {
        {std::nullopt, &vocabulary, {700, 702, 703, 704}, {0.9f, 0.9f, 0.9f, 0.9f}},
        {Language::english, nullptr, {700, 702, 703, 704}, {0.9f, 0.9f, 0.9f, 0.9f}},
        {Language::english, &vocabulary, {701, 702, 703, 704}, {second, 0.9f, 0.9f, 0.9f}},
        {Language::russian, &vocabulary, {700, 702, 703, 705}, {0.9f, 0.9f, 0.9f, second}},
    };
    // A joint model without top-K outputs has no second choice to offer, so the language hint
    // changes nothing and the tokens equal those of the first row.
    const auto withoutTopK = joint(rows, parakeetTiny::Joint::noTopK);
    TdtDecoderState plain(2);
    EXPECT_EQ(run(decoder, withoutTopK, plain, {.frames = 8, .language = Language::english}, &vocabulary).ySequence, cases[0].tokens);
    for (const auto& c : cases) {
        TdtDecoderState state(2);
        const auto h = run(decoder, model, state, {.frames = 8, .language = c.language}, c.vocabulary);
        EXPECT_EQ(h.ySequence, c.tokens);
        ASSERT_EQ(h.tokenConfidences.size(), c.confidences.size());
        for (size_t i = 0; i < c.confidences.size(); ++i)
            EXPECT_FLOAT_EQ(h.tokenConfidences[i], c.confidences[i]) << i;
    }
}

TEST_F(TdtDecoding, ConfidencesAreClampedToTheUnitRange)
{
    // 1.5 comes down to 1 and -0.5 goes up to 0. NaN has to become 0 as well, or the sum in the
    // score would be NaN. The tokens themselves are kept whatever their confidence.
    const auto rows = script(6, {{1, tokens({{100, 1, 1.5f}})}, {2, tokens({{101, 1, std::nanf("")}})}, {3, tokens({{102, 1, -0.5f}})}});
    TdtDecoderState state(2);
    const auto h = run(TdtDecoderV3(TdtConfig{}, parakeetTiny::defaultEncoderHiddenSize), joint(rows), state, {.frames = 6});
    EXPECT_EQ(h.ySequence, (std::vector<int64_t>{100, 101, 102}));
    EXPECT_EQ(h.tokenConfidences, (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(h.score, 1);
}

TEST_F(TdtDecoding, EveryLayoutOfThePredictionNetworkAndTheEncoderGivesTheSameResult)
{
    // Covers a duration of 0, a token that skips a frame and a blank that skips two, so a layout
    // read along the wrong axis is likely to show.
    const auto rows = script(12, {{1, tokens({{100, 0}, {101, 2}})}, {4, tokens({{102, 1}})}, {6, blankFor(3)}, {9, tokens({{103, 1}})}});
    const auto model = joint(rows);
    const TdtDecoderV3 decoder(TdtConfig{}, parakeetTiny::defaultEncoderHiddenSize);
    const Window window{.frames = 12, .isLastChunk = true, .globalFrameOffset = 3};
    TdtDecoderState reference(2);
    const auto expected = run(decoder, model, reference, window);
    // Fixes the reference to known tokens; otherwise all the layouts could agree on the same wrong
    // result.
    ASSERT_EQ(expected.ySequence, (std::vector<int64_t>{100, 101, 102, 103}));
    // Two layer counts, two predictor layouts and two encoder layouts make eight combinations. The
    // state must be created with the layer count of the prediction network it is used with.
    for (int64_t layers : {1, 2}) {
        for (auto predictorLayout : {parakeetTiny::PredictorLayout::channelsFirst, parakeetTiny::PredictorLayout::channelsLast}) {
            const auto sub = folder->path() / ("predictor" + std::to_string(layers) + std::to_string(static_cast<int>(predictorLayout)));
            std::filesystem::create_directories(sub);
            const auto predictorModel = CompiledModel::load(parakeetTiny::writePredictionNetwork(sub, layers, predictorLayout));
            for (auto encoderLayout : {parakeetTiny::EncoderLayout::hiddenFirst, parakeetTiny::EncoderLayout::timeFirst}) {
                TdtDecoderState state(layers);
                const auto h = run(decoder, model, state, window, nullptr, &predictorModel, encoderLayout);
                EXPECT_EQ(h.ySequence, expected.ySequence);
                EXPECT_EQ(h.timestamps, expected.timestamps);
                EXPECT_EQ(h.tokenDurations, expected.tokenDurations);
                EXPECT_EQ(state.hiddenState.value(0), reference.hiddenState.value(0));
                EXPECT_EQ(state.cellState.value(0), 103) << "the state holds the last token fed";
            }
        }
    }
}

TEST_F(TdtDecoding, LastTokensThatDropTheProjectionAreFedAgainByTheNextWindow)
{
    const TdtDecoderV3 decoder(TdtConfig{}, parakeetTiny::defaultEncoderHiddenSize);
    // The first three ids make the decoder drop the stored projection at the end of a window; 7000
    // is the control that keeps it.
    for (int64_t token : {int64_t{7952}, int64_t{7883}, int64_t{7948}, int64_t{7000}}) {
        const bool drops = token != 7000;
        const auto model = joint(script(8, {{1, tokens({{token, 1}})}}));
        TdtDecoderState state(2);
        run(decoder, model, state, {.frames = 4});
        EXPECT_EQ(state.lastToken, token);
        EXPECT_EQ(state.predictorOutput.has_value(), !drops) << token;
        // One run for the priming and one for the token.
        EXPECT_EQ(state.hiddenState.value(0), 2);
        // Rows 4 to 7 are blank: the next window feeds only what lost its projection.
        const auto next = run(decoder, model, state, {.firstRow = 4, .frames = 4, .isLastChunk = true, .startFrameOverride = 0});
        EXPECT_TRUE(next.ySequence.empty());
        // Without a stored projection the next window has to run the network on lastToken again,
        // which makes 3 runs. With one it goes on directly and the count stays at 2.
        EXPECT_EQ(state.hiddenState.value(0), drops ? 3 : 2) << token;
        EXPECT_EQ(state.cellState.value(0), token);
        // The last chunk clears the projection and the time jump but leaves the last token in
        // place.
        EXPECT_FALSE(state.predictorOutput || state.timeJump);
        EXPECT_EQ(state.lastToken, token);
    }
}

TEST_F(TdtDecoding, TwoWindowsThroughOneStateFollowTheTimeJump)
{
    // Window 1 reads rows 0-9, window 2 rows 10-19. A blank of bin 3 at frame
    // 8 runs one frame past window 1; with a context adjustment of 2,
    // window 2 starts at its frame 3, skipping the token of its frame 2.
    const auto model = joint(script(20, {{2, tokens({{800, 1}})}, {8, blankFor(3)}, {12, tokens({{802, 1}})}, {13, tokens({{801, 1}})}, {16, tokens({{803, 3}})}}));
    const TdtDecoderV3 decoder(TdtConfig{}, parakeetTiny::defaultEncoderHiddenSize);
    TdtDecoderState state(2);
    const auto first = run(decoder, model, state, {.frames = 10});
    EXPECT_EQ(first.ySequence, (std::vector<int64_t>{800}));
    // The blank takes frame 8 to 11, which is one past the 10 frames of the window.
    EXPECT_EQ(state.timeJump, 1);
    // The start is 1 + 2 = 3, which is row 13 of the script. Adding the global offset of 10 turns
    // frames 3 and 6 into the timestamps 13 and 16.
    const auto second = run(decoder, model, state, {.firstRow = 10, .frames = 10, .contextFrameAdjustment = 2, .isLastChunk = true, .globalFrameOffset = 10});
    EXPECT_EQ(second.ySequence, (std::vector<int64_t>{801, 803}));
    EXPECT_EQ(second.timestamps, (std::vector<int64_t>{13, 16}));
    EXPECT_EQ(second.tokenDurations, (std::vector<int64_t>{1, 3}));
    ASSERT_TRUE(second.decState);
    EXPECT_TRUE(second.decState->hiddenState.isSameArray(state.hiddenState));
    // One priming run and the tokens 800, 801 and 803. The second window adds no priming of its
    // own, because the first one left its projection in the state.
    EXPECT_EQ(state.hiddenState.value(0), 4);
    EXPECT_FALSE(state.timeJump);
}

TEST_F(TdtDecoding, ACancelledTaskStopsBeforeItsFirstStepAndWritesNothingBack)
{
    const auto model = joint(script(6, {{1, tokens({{100, 1}})}}));
    const TdtDecoderV3 decoder(TdtConfig{}, parakeetTiny::defaultEncoderHiddenSize);
    TdtDecoderState state(2);
    state.timeJump = 2;
    platform::CancellationToken token;
    token.cancel();
    // The decoder takes no token as an argument; it finds the cancelled one through this scope,
    // which must therefore be open during the call.
    platform::ScopedCancellationToken scope(token);
    EXPECT_THROW(run(decoder, model, state, {.frames = 6}), platform::CancellationError);
    EXPECT_EQ(state.timeJump, 2);
    EXPECT_FALSE(state.lastToken);
    // The tensor is written in place, so the priming shows even though the call threw. The time
    // jump and the last token are set later and stay as they were.
    EXPECT_EQ(state.hiddenState.value(0), 1) << "only the priming ran";
}

TEST_F(TdtDecoding, ASpelledScriptComesOutTokenByTokenAtItsFrames)
{
    const std::vector<int64_t> sequence{5, 17, 9, 1023, 4};
    // 15 frames with the first token at frame 2 and one at every third frame after it, so the
    // fifth lands on 2 + 4 * 3 = 14.
    const auto model = joint(parakeetTiny::spelled(sequence, 15, 2, 3));
    TdtDecoderState state(2);
    // The last token sits on the final frame, so it can come out only through the flush, which is
    // why the window is marked as the last chunk.
    const auto h = run(TdtDecoderV3(TdtConfig{}, parakeetTiny::defaultEncoderHiddenSize), model, state,
        {.frames = 15, .isLastChunk = true, .globalFrameOffset = 100});
    EXPECT_EQ(h.ySequence, sequence);
    EXPECT_EQ(h.timestamps, (std::vector<int64_t>{102, 105, 108, 111, 114}));
    // With 14 frames the highest row is 13, and the fifth token has no row to go to.
    EXPECT_THROW(parakeetTiny::spelled(sequence, 14, 2, 3), std::invalid_argument);
}

} // namespace
} // namespace zerrant
