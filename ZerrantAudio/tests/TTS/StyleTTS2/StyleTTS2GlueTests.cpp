/*
 * Pins the arithmetic that sits between the voice models: error wording, seeded noise, the noise
 * schedule, and the tensor operations that turn durations into aligned features. The tests call
 * these helpers directly on small hand-made inputs, so expected values can be worked out on paper.
 * In the glue tests the data follows the order of synthesis: logits become whole-frame durations,
 * durations become an alignment matrix, and a matrix product spreads token features over frames. A
 * last test feeds wrong sizes and expects a typed error with exact text.
 */
#include "StyleTTS2VoiceFixture.h"

#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Constants.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2DiffusionSchedule.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2Error.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2GlueOps.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2MultiArray.h"
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2NoiseSource.h"

#include "Platform/ML/MultiArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

using namespace zerrant;
using platform::MultiArray;
using zerrant::testsupport::expectVoiceError;

namespace {

// Builds a tensor whose elements are equal, so an expected result depends on the shape alone. The
// element count is the product of the dimensions, started at a 64-bit 1 so it accumulates in 64
// bits; a zero dimension such as {1, 0, 3} gives no values.
MultiArray filledLogits(std::vector<int64_t> shape, float value)
{
    const auto count = std::accumulate(shape.begin(), shape.end(), int64_t{1}, std::multiplies<>());
    const std::vector<float> values(static_cast<size_t>(count), value);
    return MultiArray::fromValues(shape, values);
}

} // namespace

// Each row pairs one factory call with its kind and complete message. The wording is compared
// character for character, so a change to a message must be made here as well.
TEST(StyleTTS2Errors, MessagesReadAsTheUserSeesThem)
{
    const struct {
        StyleTTS2Error error;
        StyleTTS2ErrorKind kind;
        std::string text;
    } cases[] = {
        {StyleTTS2Error::noBucketAvailable(300), StyleTTS2ErrorKind::noBucketAvailable,
            "No StyleTTS2 token-axis bucket fits 300 tokens (max bucket = 256)."},
        {StyleTTS2Error::textTooLong(80, 64), StyleTTS2ErrorKind::textTooLong, "Text produced 80 tokens; StyleTTS2 max bucket holds 64."},
        {StyleTTS2Error::corruptedModel("bert_fp16.mlmodelc", "bad header"), StyleTTS2ErrorKind::corruptedModel,
            "StyleTTS2 model appears corrupted: bert_fp16.mlmodelc (bad header)"},
        {StyleTTS2Error::inferenceFailed("bert", "boom: x"), StyleTTS2ErrorKind::inferenceFailed, "StyleTTS2 bert inference failed: boom: x"},
        {StyleTTS2Error::invalidTensorShape("bert.d_en", "[1, C, 57]", "[1, 512, 64]"), StyleTTS2ErrorKind::invalidTensorShape,
            "StyleTTS2 bert.d_en tensor shape mismatch: expected [1, C, 57], got [1, 512, 64]"},
        {StyleTTS2Error::notInitialized(), StyleTTS2ErrorKind::notInitialized,
            "StyleTTS2 manager has not been initialized. Call initialize() first."},
        {StyleTTS2Error::modelFileNotFound("x.mlmodelc"), StyleTTS2ErrorKind::modelFileNotFound, "StyleTTS2 model file not found: x.mlmodelc"},
        {StyleTTS2Error::downloadFailed("why"), StyleTTS2ErrorKind::downloadFailed, "StyleTTS2 download failed: why"},
        {StyleTTS2Error::unsupportedReferenceAudio("odd"), StyleTTS2ErrorKind::unsupportedReferenceAudio,
            "StyleTTS2 reference audio could not be loaded: odd"},
        {StyleTTS2Error::phonemizationFailed("none"), StyleTTS2ErrorKind::phonemizationFailed, "StyleTTS2 phonemization failed: none"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.kind(), c.kind);
        EXPECT_EQ(std::string(c.error.what()), c.text);
    }
    // The error also keeps its raw arguments, so a caller can read the count or shape without
    // parsing the message.
    EXPECT_EQ(StyleTTS2Error::textTooLong(80, 64).tokenCount(), 80);
    EXPECT_EQ(StyleTTS2Error::invalidTensorShape("s", "e", "g").got(), "g");
}

TEST(StyleTTS2Noise, SeededStreamsAndTheKarrasSchedule)
{
    StyleTTS2NoiseSource zero(0);
    StyleTTS2NoiseSource standard(0xDEADBEEFCAFEBABEull);
    // Seed 0 is replaced by a fixed non-zero state, which is why the two sources above must
    // produce identical streams.
    EXPECT_EQ(zero.state(), 0xDEADBEEFCAFEBABEull);
    const auto first = zero.gaussians(3);
    EXPECT_EQ(first, standard.gaussians(3));
    // These literals pin the generator itself: comparing two sources with each other would still
    // pass if both changed together.
    const float expected[] = {-0.538383f, 0.871572f, -0.178760f};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(first[i], expected[i], 1e-5f) << i;
    // Three values move the state by six increments, so each value consumes two steps. The
    // unsigned product wraps modulo 2^64, just as the state does.
    EXPECT_EQ(zero.state(), 0xDEADBEEFCAFEBABEull + 6 * 0x9E3779B97F4A7C15ull);

    // Splitting a request must not change the stream: 256 values and then 1024 equal one call for
    // 1280. This holds only if no draw is dropped or repeated at the call boundary.
    StyleTTS2NoiseSource split(1);
    auto parts = split.gaussians(256);
    const auto rest = split.gaussians(1024);
    parts.insert(parts.end(), rest.begin(), rest.end());
    EXPECT_EQ(parts, StyleTTS2NoiseSource(1).gaussians(1280));
    EXPECT_TRUE(StyleTTS2NoiseSource(1).gaussians(0).empty());
    // With 20000 draws the standard error is about 0.007 for the mean and 0.01 for the mean
    // square, so the tolerances leave four to five errors of room. The seed is fixed, so the
    // outcome does not vary between runs.
    const auto many = StyleTTS2NoiseSource(7).gaussians(20000);
    const double mean = std::accumulate(many.begin(), many.end(), 0.0) / many.size();
    const double square = std::inner_product(many.begin(), many.end(), many.begin(), 0.0) / many.size();
    EXPECT_NEAR(mean, 0.0, 0.03);
    EXPECT_NEAR(square, 1.0, 0.05);

    // The schedule interpolates evenly between the rho-th roots of the largest and smallest sigma,
    // raises the result back to rho and appends a zero. The pinned numbers fit rho 9: the roots of
    // 3 and 0.0001 are about 1.1298 and 0.3594, a quarter of the way between them is 0.9372, and
    // 0.9372^9 is about 0.5579.
    const auto sigmas = StyleTTS2DiffusionSchedule::karrasSigmas(StyleTTS2Constants::diffusionSteps, StyleTTS2Constants::sigmaMin,
        StyleTTS2Constants::sigmaMax, StyleTTS2Constants::rho);
    const double karras[] = {3.0, 0.557915, 0.070362, 0.004758, 0.0001, 0.0};
    ASSERT_EQ(sigmas.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(sigmas[i], karras[i], 1e-6) << i;
    // With two steps the interpolation touches only its end points, so the result is the maximum,
    // the minimum and the final zero whatever rho is. The zero is compared exactly because it is
    // appended, not computed.
    const auto two = StyleTTS2DiffusionSchedule::karrasSigmas(2, 0.5, 2.0, 7.0);
    ASSERT_EQ(two.size(), 3u);
    EXPECT_NEAR(two[0], 2.0, 1e-12);
    EXPECT_NEAR(two[1], 0.5, 1e-12);
    EXPECT_EQ(two[2], 0.0);
}

// A token's duration is the sum of the sigmoids of its class logits, rounded and raised to at
// least 1. A logit of 0 contributes 0.5, so five classes give 2.5 and round to 3; a logit of 20
// contributes almost 1, so four classes give 4.
TEST(StyleTTS2Glue, DurationsFromLogits)
{
    // Converting NaN to an integer is undefined in C++, so it has to be handled before the cast; a
    // token with NaN logits gets the minimum duration.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        std::vector<int64_t> shape;
        float value;
        std::vector<int64_t> durations;
    } cases[] = {
        {{1, 3, 2}, 0.0f, {1, 1, 1}},   // sums of 1
        {{1, 3, 2}, -20.0f, {1, 1, 1}}, // near 0: the minimum
        {{1, 1, 5}, 0.0f, {3}},         // 2.5 rounds away from zero
        {{1, 2, 4}, 20.0f, {4, 4}},
        {{1, 2, 3}, nan, {1, 1}},
        {{1, 0, 3}, 0.0f, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StyleTTS2GlueOps::durations(filledLogits(c.shape, c.value)), c.durations) << platform::shapeText(c.shape);

    // A transposed view: logical [1, 2, 3] over storage [1, 3, 2].
    const std::vector<float> storage{20, -20, 20, -20, -20, -20}; // (c, t) pairs
    const auto base = MultiArray::fromValues({1, 3, 2}, std::span<const float>(storage));
    // Strides {6, 1, 2} place logical element (0, t, c) at storage index t + 2c. Token 0 therefore
    // holds 20, 20, -20 and lasts 2 frames; token 1 holds three times -20 and is raised to 1.
    const auto view = base.view(0, {1, 2, 3}, std::vector<int64_t>{6, 1, 2});
    EXPECT_EQ(StyleTTS2GlueOps::durations(view), (std::vector<int64_t>{2, 1}));

    // The rank must be exactly three: one dimension too few and one too many are both refused, and
    // the message repeats the shape received.
    for (const auto& shape : {std::vector<int64_t>{1, 57}, std::vector<int64_t>{1, 57, 50, 1}})
        expectVoiceError([&] { StyleTTS2GlueOps::durations(filledLogits(shape, 0)); }, StyleTTS2ErrorKind::invalidTensorShape,
            "StyleTTS2 duration_logits tensor shape mismatch: expected [1, T, C], got " + platform::shapeText(shape));
}

TEST(StyleTTS2Glue, AlignmentProductsShiftAndStyles)
{
    const std::vector<int64_t> durations{2, 1, 3};
    // The matrix is row-major, tokens by frames, with 2 + 1 + 3 = 6 columns. Each row has ones
    // where its token sounds: columns 0-1, then 2, then 3-5, so every column holds a single one.
    const auto aligned = StyleTTS2GlueOps::alignment(durations);
    EXPECT_EQ(aligned.frames, 6);
    EXPECT_EQ(aligned.matrix, (std::vector<float>{1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(StyleTTS2GlueOps::alignment({}).frames, 0);

    // [2 × 3] · alignment expands each token's column over its frames.
    const std::vector<float> features{1, 2, 3, 4, 5, 6};
    // The last argument is the column count of the second matrix, here the 6 frames; its row count
    // must equal the first matrix's 3 columns.
    EXPECT_EQ(StyleTTS2GlueOps::matmul(features, 2, 3, aligned.matrix, 6),
        (std::vector<float>{1, 1, 2, 3, 3, 3, 4, 4, 5, 6, 6, 6}));
    EXPECT_EQ(StyleTTS2GlueOps::transpose(features, 2, 3), (std::vector<float>{1, 4, 2, 5, 3, 6}));
    EXPECT_EQ(StyleTTS2GlueOps::shiftRight(std::vector<float>{1, 2, 3, 4}, 1, 4), (std::vector<float>{1, 1, 2, 3}));
    // The shift works row by row: the first column is repeated and the last dropped. The second
    // row starts with its own 4, not with the 3 that precedes it in storage.
    EXPECT_EQ(StyleTTS2GlueOps::shiftRight(features, 2, 3), (std::vector<float>{1, 1, 2, 4, 4, 5}));
    EXPECT_EQ(StyleTTS2GlueOps::shiftRight(std::vector<float>{7}, 1, 1), (std::vector<float>{7}));

    // The two ramps differ by 1000, so an output value shows both which vector and which index it
    // came from.
    std::vector<float> predicted(256);
    std::vector<float> reference(256);
    for (size_t i = 0; i < 256; ++i) {
        predicted[i] = static_cast<float>(i);
        reference[i] = 1000.0f + static_cast<float>(i);
    }
    // The third argument is the predicted vector's weight in the first 128 values, the fourth its
    // weight in the last 128. The reference gets the remainder: acoustic[0] is 0.3 * 0 + 0.7 *
    // 1000 = 700 and prosodic[0] is 0.7 * 128 + 0.3 * 1128 = 428.
    const auto mixed = StyleTTS2GlueOps::mixStyles(predicted, reference, 0.3f, 0.7f);
    ASSERT_EQ(mixed.acoustic.size(), 128u);
    ASSERT_EQ(mixed.prosodic.size(), 128u);
    EXPECT_FLOAT_EQ(mixed.acoustic[0], 0.3f * 0 + 0.7f * 1000);
    EXPECT_FLOAT_EQ(mixed.prosodic[0], 0.7f * 128 + 0.3f * 1128);
    EXPECT_FLOAT_EQ(mixed.acoustic[127], 0.3f * 127 + 0.7f * 1127);
    // Weights of 1 and 0 must return one source exactly, hence comparison without tolerance.
    const auto predictedOnly = StyleTTS2GlueOps::mixStyles(predicted, reference, 1, 1);
    EXPECT_EQ(predictedOnly.prosodic, std::vector<float>(predicted.begin() + 128, predicted.end()));
    const auto referenceOnly = StyleTTS2GlueOps::mixStyles(predicted, reference, 0, 0);
    EXPECT_EQ(referenceOnly.acoustic, std::vector<float>(reference.begin(), reference.begin() + 128));
}

TEST(StyleTTS2Glue, CallerErrorsAreRefusedBeforeAnyRead)
{
    const std::vector<float> six(6, 1.0f);
    const std::vector<float> style(255, 0.0f);
    const std::vector<float> full(256, 0.0f);
    // The lambdas have different types, so std::function gives the rows a common one; they capture
    // the vectors above by reference. Two rows need more than a size check: [3, 0] agrees with an
    // empty input but has no column to repeat, and durations 1 and -1 add up to a harmless-looking
    // 0, so each sign must be checked.
    const struct {
        std::function<void()> call;
        std::string text;
    } cases[] = {
        {[&] { StyleTTS2GlueOps::matmul(six, 2, 4, six, 1); }, "StyleTTS2 matmul.A tensor shape mismatch: expected [2, 4], got 6 values"},
        {[&] { StyleTTS2GlueOps::matmul(six, 2, 3, six, 3); }, "StyleTTS2 matmul.B tensor shape mismatch: expected [3, 3], got 6 values"},
        {[&] { StyleTTS2GlueOps::transpose(six, 4, 2); }, "StyleTTS2 transpose tensor shape mismatch: expected [4, 2], got 6 values"},
        {[&] { StyleTTS2GlueOps::shiftRight({}, 3, 0); }, "StyleTTS2 shift_right tensor shape mismatch: expected at least one column, got [3, 0]"},
        {[&] { StyleTTS2GlueOps::mixStyles(style, full, 0, 0); }, "StyleTTS2 mix_styles.predicted tensor shape mismatch: expected [256], got [255]"},
        {[&] { StyleTTS2GlueOps::mixStyles(full, style, 0, 0); }, "StyleTTS2 mix_styles.reference tensor shape mismatch: expected [256], got [255]"},
        {[&] { StyleTTS2MultiArray::float32(six, {1, 7}, "stage"); }, "StyleTTS2 stage tensor shape mismatch: expected [1, 7], got 6 values"},
        {[&] { StyleTTS2MultiArray::int32(std::vector<int32_t>{1, 2}, {}, "ids"); }, "StyleTTS2 ids tensor shape mismatch: expected [], got 2 values"},
        {[&] { StyleTTS2GlueOps::alignment(std::vector<int64_t>{1, -1}); }, "StyleTTS2 alignment tensor shape mismatch: expected durations ≥ 0, got -1"},
    };
    for (const auto& c : cases)
        expectVoiceError(c.call, StyleTTS2ErrorKind::invalidTensorShape, c.text);

    // The accepted path: a matching shape keeps its int32 type, and reading it back as floats
    // converts the numbers instead of reinterpreting their bits.
    const auto ints = StyleTTS2MultiArray::int32(std::vector<int32_t>{3, 4}, {1, 2}, "ids");
    EXPECT_EQ(ints.dataType(), platform::MultiArrayDataType::int32);
    EXPECT_EQ(StyleTTS2MultiArray::floats(ints), (std::vector<float>{3, 4}));
    EXPECT_EQ(StyleTTS2MultiArray::shape(ints), (std::vector<int64_t>{1, 2}));
}
