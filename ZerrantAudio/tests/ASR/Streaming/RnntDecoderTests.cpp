/*
 * Runs the RNNT decoder on tiny prediction and joint models whose output is scripted per encoder
 * frame. Tests write both models to a temporary folder, load them into a decoder, and feed it an
 * encoder output whose frames carry their own index. They then check the tokens, the frame
 * numbers, the end-of-utterance flag, and the state the decoder keeps for the next call. That
 * state persists between decode() calls until reset(), so most tests build a new decoder for each
 * case.
 */
#include "ZerrantAudio/ASR/Streaming/RnntDecoder.h"
#include "ZerrantAudio/Shared/ASRError.h"
#include "ZerrantAudio/ASR/Streaming/RnntDecoderError.h"
#include "ZerrantAudio/Testing/StreamingTinyModels.h"

#include "Platform/ML/CompiledModel.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace zerrant::RnntDecoderTesting {
namespace {

namespace streamingTiny = testsupport::StreamingTinyModels;
using platform::CompiledModel;
using platform::MultiArray;
using platform::MultiArrayDataType;
using streamingTiny::ScriptedFrame;

// An encoder output [1, H, T] laid out frame-major underneath (a transposed
// view), frame t carrying code t in channel 0.
MultiArray transposedEncoderOutput(int64_t frames)
{
    const int64_t hidden = streamingTiny::eouEncoderHidden;
    // The data is stored as [1, T, H] and viewed as [1, H, T] through strides: channel h of frame
    // t lies at t * hidden + h. A decoder that ignored the strides would look for frame 1 at
    // offset 1 and read the filler -1 instead of the code 1.
    MultiArray storage({1, frames, hidden}, MultiArrayDataType::float32);
    storage.fill(-1);
    for (int64_t t = 0; t < frames; ++t)
        storage.setValue({0, t, 0}, static_cast<double>(t));
    return storage.view(0, {1, hidden, frames}, std::vector<int64_t>{frames * hidden, 1, hidden});
}

// One inner list is one frame and may hold several tokens; an empty list makes a frame that emits
// nothing.
std::vector<ScriptedFrame> rows(const std::vector<std::vector<int64_t>>& tokens)
{
    std::vector<ScriptedFrame> script;
    for (const auto& row : tokens) {
        ScriptedFrame frame;
        for (const auto token : row)
            frame.tokens.push_back({token, 1});
        script.push_back(frame);
    }
    return script;
}

class RnntDecoderTest : public ::testing::Test {
protected:
    // The name in `missing` goes to both writers, so a caller can have an output left out without
    // saying which model owns it. An empty name is the normal case. `steps` is passed to the
    // prediction network only.
    RnntDecoder decoderFor(const std::vector<std::vector<int64_t>>& script, int64_t steps = 1,
        const std::string& missing = {})
    {
        const auto predictor = streamingTiny::writeEouPredictionNetwork(folder.path(), steps, missing);
        const auto joint = streamingTiny::writeEouJoint(folder.path(), rows(script), missing);
        return RnntDecoder(CompiledModel::load(predictor), CompiledModel::load(joint));
    }

    platform::testsupport::TemporaryFolder folder;
};

// Frame t emits token t + 1, so a token id tells which frame it came from.
std::vector<std::vector<int64_t>> onePerFrame(int64_t frames)
{
    std::vector<std::vector<int64_t>> script;
    for (int64_t t = 0; t < frames; ++t)
        script.push_back({t + 1});
    return script;
}

TEST_F(RnntDecoderTest, DecodesUpToTheFrameLimitUnlessToldToIgnoreIt)
{
    const struct {
        int64_t start;
        int64_t limit;
        bool ignoreLimit;
        size_t tokens;
    } cases[] = {
        {0, 16, false, 16},
        {0, 16, true, 20},
        {0, 40, false, 20},
        {18, 16, true, 2},
        {16, 16, false, 0},
        {25, 16, true, 0},
    };
    for (const auto& c : cases) {
        auto decoder = decoderFor(onePerFrame(20));
        const auto result = decoder.decode(transposedEncoderOutput(20), c.start, c.limit, c.ignoreLimit);
        // A fatal check, because the loop below indexes the result by the expected count.
        ASSERT_EQ(result.tokenIds.size(), c.tokens) << c.start << " " << c.limit << " " << c.ignoreLimit;
        for (size_t i = 0; i < c.tokens; ++i) {
            // Frames are numbered from the start of the encoder output, not from the start of the
            // range: from 18 on, they are 18 and 19.
            EXPECT_EQ(result.tokenFrames[i], c.start + static_cast<int64_t>(i));
            EXPECT_EQ(result.tokenIds[i], c.start + static_cast<int64_t>(i) + 1);
        }
        EXPECT_FALSE(result.eouDetected);
    }
}

TEST_F(RnntDecoderTest, AnEmptyRangeRunsNoModel)
{
    // The joint lacks its output: running it would throw.
    auto decoder = decoderFor(onePerFrame(3), 1, "token_id");
    // Start 3 equals the number of frames, so nothing is left to decode. The second call reaches
    // the same result with an output of zero frames.
    const auto result = decoder.decode(transposedEncoderOutput(3), 3, 16, false);
    EXPECT_TRUE(result.tokenIds.empty());
    EXPECT_EQ(decoder.lastToken(), RnntDecoder::blankId);
    const auto none = decoder.decode(MultiArray({1, streamingTiny::eouEncoderHidden, 0}, MultiArrayDataType::float32), 0, 16, true);
    EXPECT_TRUE(none.tokenIds.empty());
}

TEST_F(RnntDecoderTest, TokensEndOfUtteranceAndTheStateTheyLeave)
{
    // Token 1024 sets the flag, is not returned, and ends decoding: the 7 after it never appears.
    // Of {3, 4, 5} in one frame just two tokens come out. Where 1024 comes first h stays 0, so the
    // state of a step that emits no token is not kept.
    const struct {
        std::vector<std::vector<int64_t>> script;
        std::vector<int64_t> tokens;
        std::vector<int64_t> frames;
        bool eou;
        int32_t lastToken;
        float h; // steps since the state was zeroed
    } cases[] = {
        {{{5}, {1024}, {7}}, {5}, {0}, true, 5, 1},
        {{{3, 4, 5}, {}, {}}, {3, 4}, {0, 0}, false, 4, 2},
        {{{1024}, {6}}, {}, {}, true, RnntDecoder::blankId, 0},
        {{{}, {8, 1024}, {9}}, {8}, {1}, true, 8, 1},
        {{{}, {}, {}}, {}, {}, false, RnntDecoder::blankId, 0},
    };
    // The prediction network is written with 1 and with 3 steps, and the results must not depend
    // on it.
    for (const int64_t steps : {1, 3}) {
        for (const auto& c : cases) {
            auto decoder = decoderFor(c.script, steps);
            const auto result = decoder.decode(transposedEncoderOutput(3), 0, 16, false);
            EXPECT_EQ(result.tokenIds, c.tokens) << "U = " << steps;
            EXPECT_EQ(result.tokenFrames, c.frames);
            EXPECT_EQ(result.eouDetected, c.eou);
            EXPECT_EQ(decoder.lastToken(), c.lastToken);
            // Index 639 is the last of the 640 state values, so the whole vector must have been
            // carried over, not just its start.
            EXPECT_EQ(decoder.hState().value(639), c.h);
            // "c_out" holds the token fed for the last emission.
            const float fed = c.tokens.size() >= 2 ? static_cast<float>(c.tokens[c.tokens.size() - 2]) : RnntDecoder::blankId;
            EXPECT_EQ(decoder.cState().value(0), c.tokens.empty() ? 0.0f : fed);
        }
    }
}

TEST_F(RnntDecoderTest, StateCarriesAcrossCallsUntilReset)
{
    auto decoder = decoderFor({{5}});
    EXPECT_EQ(decoder.decode(transposedEncoderOutput(1), 0, 2, false).tokenIds, std::vector<int64_t>{5});
    // The token just fed is 5, so the same frame now yields a blank.
    EXPECT_TRUE(decoder.decode(transposedEncoderOutput(1), 0, 2, false).tokenIds.empty());
    decoder.reset();
    EXPECT_EQ(decoder.lastToken(), RnntDecoder::blankId);
    EXPECT_EQ(decoder.hState().toVector<float>(), std::vector<float>(640, 0.0f));
    // The same frame gives 5 again only because reset() also put the last token back to blank; h
    // then counts one step from zero.
    EXPECT_EQ(decoder.decode(transposedEncoderOutput(1), 0, 2, false).tokenIds, std::vector<int64_t>{5});
    EXPECT_EQ(decoder.hState().value(0), 1.0f);
}

TEST_F(RnntDecoderTest, OutputsThatAreNoFloatOneByHiddenByTimeAreRefused)
{
    const int64_t hidden = streamingTiny::eouEncoderHidden;
    const struct {
        const char* what;
        MultiArray output;
        int64_t start;
    } rows[] = {
        {"two dimensions", MultiArray({hidden, 4}, MultiArrayDataType::float32), 0},
        {"two dimensions, empty range", MultiArray({hidden, 4}, MultiArrayDataType::float32), 4},
        {"four dimensions", MultiArray({1, 1, hidden, 4}, MultiArrayDataType::float32), 0},
        {"a batch of two", MultiArray({2, hidden, 4}, MultiArrayDataType::float32), 0},
        {"half precision", MultiArray({1, hidden, 4}, MultiArrayDataType::float16), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto decoder = decoderFor(onePerFrame(4));
        EXPECT_THROW(decoder.decode(row.output, row.start, 16, true), ASRError);
        EXPECT_EQ(decoder.lastToken(), RnntDecoder::blankId);
    }
}

TEST_F(RnntDecoderTest, MissingOutputsAreNamed)
{
    // A new folder for each name keeps a model written for one case from being loaded in the next.
    for (const std::string missing : {"decoder", "h_out", "c_out", "token_id"}) {
        platform::testsupport::TemporaryFolder own;
        const auto predictor = streamingTiny::writeEouPredictionNetwork(own.path(), 1, missing);
        const auto joint = streamingTiny::writeEouJoint(own.path(), rows({{5}}), missing);
        RnntDecoder decoder(CompiledModel::load(predictor), CompiledModel::load(joint));
        try {
            decoder.decode(transposedEncoderOutput(1), 0, 2, false);
            ADD_FAILURE() << missing << ": no error";
        } catch (const RnntDecoderError& error) {
            EXPECT_EQ(std::string(error.what()), "RNNT decoder missing expected output: " + missing);
        }
        // The failure comes in the first step, and the decoder must not have taken over any token
        // from it.
        EXPECT_EQ(decoder.lastToken(), RnntDecoder::blankId);
    }
}

} // namespace
} // namespace zerrant::RnntDecoderTesting
