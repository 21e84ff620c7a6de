#include "ZerrantAudio/ASR/Parakeet/TdtDecoderV3.h"
#include "ZerrantAudio/Shared/ASRError.h"
#include "ZerrantAudio/Testing/ParakeetDecoderTinyModels.h"

#include "Platform/Files/TemporaryFolder.h"
#include "Platform/ML/CompiledModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zerrant {
namespace {

namespace tiny = testsupport::ParakeetDecoderTinyModels;
using platform::CompiledModel;
using tiny::ScriptedFrame;
using tiny::ScriptedToken;

// A script of `frames` rows, blank (bin 1) except where given.
std::vector<ScriptedFrame> script(int64_t frames, const std::map<int64_t, ScriptedFrame>& rows)
{
    std::vector<ScriptedFrame> result(static_cast<size_t>(frames));
    for (const auto& [row, frame] : rows)
        result[static_cast<size_t>(row)] = frame;
    return result;
}

ScriptedFrame tokens(std::vector<ScriptedToken> list) { return {std::move(list), 1}; }
ScriptedFrame blankFor(int bin) { return {{}, bin}; }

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

struct Expected {
    std::vector<int64_t> tokens;
    std::vector<int64_t> timestamps;
    std::vector<int64_t> durations; // not checked when empty and tokens are not
    int64_t predictionSteps = 0; // prediction-network runs since the state was zeroed
    std::optional<int64_t> timeJump;
    bool keepsProjection = true;
};

class TdtDecoding : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new platform::TemporaryFolder("tdt-decoder-");
        predictor = new CompiledModel(CompiledModel::load(tiny::writePredictionNetwork(folder->path())));
    }
    static void TearDownTestSuite()
    {
        delete predictor;
        delete folder;
    }

    CompiledModel joint(const std::vector<ScriptedFrame>& rows, tiny::Joint variant = tiny::Joint::standard)
    {
        const auto sub = folder->path() / ("joint" + std::to_string(++joints));
        std::filesystem::create_directories(sub);
        return CompiledModel::load(tiny::writeJoint(sub, rows, variant));
    }

    static platform::MultiArray encoder(const Window& window, tiny::EncoderLayout layout = tiny::EncoderLayout::hiddenFirst)
    {
        std::vector<float> levels;
        for (int64_t f = 0; f < window.frames; ++f)
            levels.push_back(static_cast<float>(window.firstRow + f));
        return tiny::encoderOutput(levels, layout);
    }

    static TdtHypothesis run(const TdtDecoderV3& decoder, const CompiledModel& jointModel, TdtDecoderState& state, const Window& w,
        const TdtDecoderV3::Vocabulary* vocabulary = nullptr, const CompiledModel* decoderModel = nullptr,
        tiny::EncoderLayout layout = tiny::EncoderLayout::hiddenFirst)
    {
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
    struct Case {
        std::string name;
        std::vector<ScriptedFrame> rows;
        Window window;
        Expected expected;
        std::function<void(TdtConfig&)> configure = {};
        std::function<void(TdtDecoderState&)> prepare = {};
    };
    const auto blanksThenToken = script(10, {{0, blankFor(1)}, {1, tokens({{101, 2}})}, {3, tokens({{102, 1}})}});
    const auto fromEveryFrame = script(30, everyFrame(0, 30));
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
        const TdtDecoderV3 decoder(config, tiny::defaultEncoderHiddenSize);
        TdtDecoderState state(2);
        if (c.prepare)
            c.prepare(state);
        const auto timeJumpBefore = state.timeJump;
        const auto model = joint(c.rows);
        const auto h = run(decoder, model, state, c.window);
        EXPECT_EQ(h.ySequence, c.expected.tokens);
        EXPECT_EQ(h.timestamps, c.expected.timestamps);
        if (!c.expected.durations.empty() || c.expected.tokens.empty())
            EXPECT_EQ(h.tokenDurations, c.expected.durations);
        else
            EXPECT_EQ(h.tokenDurations, std::vector<int64_t>(c.expected.tokens.size(), 1));
        ASSERT_EQ(h.tokenConfidences.size(), h.ySequence.size());
        for (float confidence : h.tokenConfidences)
            EXPECT_FLOAT_EQ(confidence, 0.9f);
        EXPECT_NEAR(h.score, 0.9f * static_cast<float>(h.ySequence.size()), 1e-3);
        EXPECT_EQ(state.hiddenState.value(0), c.expected.predictionSteps);
        EXPECT_EQ(state.hiddenState.value(state.hiddenState.count() - 1), c.expected.predictionSteps);
        const bool returnedEarly = c.expected.predictionSteps == 0;
        EXPECT_EQ(state.timeJump, returnedEarly ? timeJumpBefore : c.expected.timeJump);
        EXPECT_EQ(state.predictorOutput.has_value(), c.expected.keepsProjection);
        if (!h.ySequence.empty())
            EXPECT_EQ(state.lastToken, h.lastToken);
    }
}

} // namespace
} // namespace zerrant
