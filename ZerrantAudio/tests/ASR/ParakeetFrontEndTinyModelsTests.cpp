/*
 * Runs the tiny preprocessor, encoder and fused models on synthetic audio and compares their
 * output with frame means worked out here. Each test writes its models to a temporary folder,
 * loads them, and walks the same table of lengths. In the two-step path the preprocessor's "mel"
 * and "mel_length" are passed on to the encoder together with a separate "audio_length"; the fused
 * model goes from audio to encoder frames in one prediction. The audio gives every frame its own
 * level, so a shifted or swapped frame changes the result.
 */
#include "ZerrantAudio/Testing/ParakeetModelSetTinyModels.h"

#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/ModelError.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <vector>

namespace zerrant {
namespace {

namespace frontEndTiny = testsupport::ParakeetModelSetTinyModels;
using platform::MultiArray;
using platform::MultiArrayDataType;

// Samples whose frame f holds the level 0.01 * (f + 1) plus an alternating ±0.5 that
// averages to zero, so only a true per-frame mean gives the level back.
std::vector<float> frontEndLevelledAudio(int64_t samples)
{
    std::vector<float> audio(static_cast<size_t>(samples));
    for (int64_t i = 0; i < samples; ++i) {
        const int64_t frame = i / frontEndTiny::frameSamples;
        const int64_t within = i % frontEndTiny::frameSamples;
        // With 1280 samples to a frame, sample 1281 is the second of frame 1 and becomes 0.02 -
        // 0.5 = -0.48. The swing cancels over a frame because the frame length is even.
        audio[static_cast<size_t>(i)] = 0.01F * static_cast<float>(frame + 1) + (within % 2 == 0 ? 0.5F : -0.5F);
    }
    return audio;
}

// The mean of each 1280-sample frame over the first frames*1280 samples, zeros past the end.
std::vector<float> frontEndExpectedLevels(const std::vector<float>& audio, int64_t frames)
{
    std::vector<float> levels;
    for (int64_t f = 0; f < frames; ++f) {
        double sum = 0;
        for (int64_t i = f * frontEndTiny::frameSamples; i < (f + 1) * frontEndTiny::frameSamples; ++i)
            sum += i < static_cast<int64_t>(audio.size()) ? audio[static_cast<size_t>(i)] : 0.0;
        // The divisor stays a whole frame even when samples run out. For 240000 samples, frame 187
        // has 640 real ones at level 1.88, so its expected mean is 1.88 * 640 / 1280 = 0.94.
        levels.push_back(static_cast<float>(sum / frontEndTiny::frameSamples));
    }
    return levels;
}

MultiArray frontEndLength(int32_t length)
{
    const std::vector<int32_t> values{length};
    return MultiArray::fromValues({1}, std::span<const int32_t>(values));
}

// The length is passed apart from the samples, so a test can claim fewer or more samples than the
// array holds.
platform::DictionaryFeatureProvider frontEndAudioInput(const std::vector<float>& audio, int32_t length)
{
    return platform::DictionaryFeatureProvider({
        {"audio_signal", MultiArray::fromValues({1, static_cast<int64_t>(audio.size())}, std::span<const float>(audio))},
        {"audio_length", frontEndLength(length)},
    });
}

// A wrong element type is reported but does not stop the read, so the caller's comparison still
// runs.
int32_t frontEndFirstInt(const platform::FeatureProvider& output, const std::string& name)
{
    const auto array = output.multiArray(name);
    EXPECT_EQ(array->dataType(), MultiArrayDataType::int32) << name;
    return static_cast<int32_t>(array->value({0}));
}

// Element (c, t) of an encoder output in either layout.
double frontEndEncoderValue(const MultiArray& encoder, frontEndTiny::EncoderLayout layout, int64_t channel, int64_t frame)
{
    return layout == frontEndTiny::EncoderLayout::hiddenFirst ? encoder.value({0, channel, frame})
                                                      : encoder.value({0, frame, channel});
}

// Expects one level per frame in channel 0 and zeros in the other channels. The shape is asserted
// first because the element reads below index by it; a mismatch leaves this helper only, and the
// calling test carries on.
void expectFrontEndFrames(const MultiArray& encoder, frontEndTiny::EncoderLayout layout, int64_t hidden, const std::vector<float>& levels)
{
    const auto frames = static_cast<int64_t>(levels.size());
    const std::vector<int64_t> shape = layout == frontEndTiny::EncoderLayout::hiddenFirst ? std::vector<int64_t>{1, hidden, frames}
                                                                                  : std::vector<int64_t>{1, frames, hidden};
    ASSERT_EQ(encoder.shape(), shape);
    for (int64_t t = 0; t < frames; ++t) {
        EXPECT_NEAR(frontEndEncoderValue(encoder, layout, 0, t), levels[static_cast<size_t>(t)], 1e-5) << "frame " << t;
        double rest = 0;
        // Absolute values are summed so that stray positive and negative outputs cannot cancel out
        // to zero.
        for (int64_t c = 1; c < hidden; ++c)
            rest += std::abs(frontEndEncoderValue(encoder, layout, c, t));
        EXPECT_EQ(rest, 0.0) << "frame " << t;
    }
}

// One row of the length table. The frame count is the real length divided by 1280, rounded up:
// 1281 gives 2, 16000 (12.5 frames) gives 13, and 239360 (exactly 187 frames) gives 187.
struct FrontEndLengthCase {
    int64_t samples;
    int32_t audioLength;
    int64_t frames;
};

// Real lengths at and around frame edges, one shorter than the samples, one
// past them, and the full window whose last frame is half padding.
const FrontEndLengthCase kFrontEndLengths[] = {
    {1280, 1, 1},
    {1280, 1280, 1},
    {2560, 1281, 2},
    {16640, 16000, 13},
    {1280, 2560, 2},
    {240000, 240000, 188},
    {240000, 239360, 187},
};

TEST(ParakeetFrontEndTinyModels, ThePreprocessorGivesTheMeanOfEachFrameUpToTheRealLength)
{
    platform::testsupport::TemporaryFolder folder;
    const auto model = platform::CompiledModel::load(frontEndTiny::writePreprocessor(folder.path()));
    for (const auto& c : kFrontEndLengths) {
        SCOPED_TRACE("samples " + std::to_string(c.samples) + ", audio_length " + std::to_string(c.audioLength));
        const auto audio = frontEndLevelledAudio(c.samples);
        const auto output = model.prediction(frontEndAudioInput(audio, c.audioLength));
        const auto mel = output.multiArray("mel");
        ASSERT_EQ(mel->shape(), (std::vector<int64_t>{1, 1, c.frames}));
        // The expected levels depend on the frame count, not on audio_length. In the row with a
        // real length of 1, the mean still covers all 1280 samples and is 0.01; in the row
        // claiming 2560 from 1280 samples, the second frame is pure padding and is 0.
        const auto levels = frontEndExpectedLevels(audio, c.frames);
        for (int64_t t = 0; t < c.frames; ++t)
            EXPECT_NEAR(mel->value({0, 0, t}), levels[static_cast<size_t>(t)], 1e-5) << "frame " << t;
        EXPECT_EQ(frontEndFirstInt(output, "mel_length"), c.frames);
    }
}

TEST(ParakeetFrontEndTinyModels, EncodersCarryTheFrameLevelInChannelZeroInEitherLayout)
{
    platform::testsupport::TemporaryFolder folder;
    const auto preprocessor = platform::CompiledModel::load(frontEndTiny::writePreprocessor(folder.path()));
    for (const auto layout : {frontEndTiny::EncoderLayout::hiddenFirst, frontEndTiny::EncoderLayout::framesFirst}) {
        const auto name = layout == frontEndTiny::EncoderLayout::hiddenFirst ? "A.mlmodelc" : "B.mlmodelc";
        const auto encoder = platform::CompiledModel::load(frontEndTiny::writeEncoder(folder.path(), name, layout));
        // "audio_length" is an encoder input that the preprocessor's output lacks.
        const auto& inputs = encoder.modelDescription().inputs;
        // The count is asserted before the third input is indexed.
        ASSERT_EQ(inputs.size(), 3u);
        EXPECT_EQ(inputs[2].name, "audio_length");
        for (const auto& c : kFrontEndLengths) {
            SCOPED_TRACE(std::string(name) + ", audio_length " + std::to_string(c.audioLength));
            const auto audio = frontEndLevelledAudio(c.samples);
            const auto mel = preprocessor.prediction(frontEndAudioInput(audio, c.audioLength));
            // Mirrors how the two models are chained: the preprocessor's outputs go in unchanged,
            // and the caller adds the length itself.
            platform::DictionaryFeatureProvider input({
                {"mel", *mel.multiArray("mel")},
                {"mel_length", *mel.multiArray("mel_length")},
                {"audio_length", frontEndLength(c.audioLength)},
            });
            const auto output = encoder.prediction(input);
            expectFrontEndFrames(*output.multiArray("encoder"), layout, 1024, frontEndExpectedLevels(audio, c.frames));
            EXPECT_EQ(frontEndFirstInt(output, "encoder_length"), c.frames);
        }
        // The valid frames are bounded by the real length the encoder is given.
        const auto audio = frontEndLevelledAudio(12800);
        const auto mel = preprocessor.prediction(frontEndAudioInput(audio, 12800));
        platform::DictionaryFeatureProvider shorter({
            {"mel", *mel.multiArray("mel")},
            {"mel_length", *mel.multiArray("mel_length")},
            {"audio_length", frontEndLength(3000)},
        });
        // The mel has ten frames here, from 12800 / 1280, yet 3000 samples reach only into the
        // third frame, so the encoder has to report 3 and not the 10 in "mel_length".
        EXPECT_EQ(frontEndFirstInt(encoder.prediction(shorter), "encoder_length"), 3);
        // Without "audio_length" the encoder refuses cleanly.
        platform::DictionaryFeatureProvider lacking({{"mel", *mel.multiArray("mel")}, {"mel_length", *mel.multiArray("mel_length")}});
        EXPECT_THROW(encoder.prediction(lacking), platform::ModelError);
    }
}

// The same audio and expected levels as for the separate models apply here, but the frames are 512
// wide, hidden-first, and come straight from the audio.
TEST(ParakeetFrontEndTinyModels, TheFusedPreprocessorEmitsFiveHundredTwelveWideEncoderFrames)
{
    platform::testsupport::TemporaryFolder folder;
    const auto model = platform::CompiledModel::load(frontEndTiny::writeFusedPreprocessor(folder.path()));
    for (const auto& c : kFrontEndLengths) {
        SCOPED_TRACE("audio_length " + std::to_string(c.audioLength));
        const auto audio = frontEndLevelledAudio(c.samples);
        const auto output = model.prediction(frontEndAudioInput(audio, c.audioLength));
        expectFrontEndFrames(*output.multiArray("encoder"), frontEndTiny::EncoderLayout::hiddenFirst, 512,
            frontEndExpectedLevels(audio, c.frames));
        EXPECT_EQ(frontEndFirstInt(output, "encoder_length"), c.frames);
        // The intermediate mel must not appear among the outputs, so a caller can tell this model
        // from a plain preprocessor.
        EXPECT_FALSE(output.featureValue("mel").has_value());
    }
}

} // namespace
} // namespace zerrant
