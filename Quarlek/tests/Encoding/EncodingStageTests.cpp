/*
 * Tests the mel and encoder stages on small models: the dimensions they report, the values they
 * produce, and how they behave without a model, on a failing prediction and under cancellation.
 * Most tests load both stages through LoadedStages and feed mel output to the encoder. Log records
 * caught by a sink show whether a prediction began and ended.
 */
#include "Quarlek/Testing/TinyStageModels.h"

#include "Quarlek/Encoding/AudioEncoder.h"
#include "Quarlek/Encoding/FeatureExtractor.h"
#include "Quarlek/Support/WhisperError.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Log/Logging.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/Testing/TinyModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace quarlek;
using platform::MultiArray;
using platform::MultiArrayDataType;
using testsupport::TinyStageModels;

namespace {

constexpr int64_t window = 32000;

// One second of silence, then one second of a tone of amplitude `amplitude`
// riding on a constant `offset`.
MultiArray silenceThenTone(float amplitude, float offset)
{
    // The samples start at zero, so the first half stays silent and only the second half is
    // written.
    std::vector<float> samples(window, 0.0f);
    for (int64_t i = window / 2; i < window; ++i)
        samples[i] = offset + amplitude * float(std::sin(2.0 * M_PI * 440.0 * double(i) / 16000.0));
    return MultiArray::fromValues({window}, samples);
}

// The folder is declared first and so destroyed last, after the stages whose models were loaded
// from it.
struct LoadedStages {
    platform::TemporaryFolder folder;
    FeatureExtractor mel;
    AudioEncoder encoder;

    LoadedStages()
    {
        mel.loadModel(TinyStageModels::writeMel(folder.path(), window), platform::ComputeUnits::cpuOnly);
        encoder.loadModel(TinyStageModels::writeEncoder(folder.path(), window), platform::ComputeUnits::cpuOnly);
    }
};

// Keeps this library's records and cuts the message at " #", so that "EncodeAudio begin #3"
// compares as "EncodeAudio begin". A message without that mark is kept whole, because substr
// accepts npos as a length.
std::vector<std::string> signpostLines(const std::vector<platform::LogRecord>& records)
{
    std::vector<std::string> lines;
    for (const auto& record : records)
        if (record.subsystem == "duz.veskar.quarlek")
            lines.push_back(record.category + ": " + record.message.substr(0, record.message.find(" #")));
    return lines;
}

} // namespace

TEST(EncodingStages, DimensionsComeFromTheModelDescriptions)
{
    LoadedStages stages;
    EXPECT_EQ(stages.mel.windowSamples(), window);
    EXPECT_EQ(stages.mel.melCount(), TinyStageModels::melBins);
    EXPECT_EQ(stages.encoder.embedSize(), TinyStageModels::embedSize);
    // One encoder position stands for 640 samples, so 32000 samples give 50.
    EXPECT_EQ(stages.encoder.sequenceLength(), window / 640);

    stages.mel.unloadModel();
    stages.encoder.unloadModel();
    // The dimensions belong to the loaded model, so they are empty again after an unload.
    EXPECT_FALSE(stages.mel.windowSamples());
    EXPECT_FALSE(stages.mel.melCount());
    EXPECT_FALSE(stages.encoder.embedSize());
    EXPECT_FALSE(stages.encoder.sequenceLength());
}

TEST(EncodingStages, ShortOrMissingShapesGiveNoDimension)
{
    platform::TemporaryFolder folder;
    platform::testsupport::TinyModel model;
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"encoder_output_embeds": inputs["melspectrogram_features"]}
)";
    model.description.inputs = {
        platform::FeatureDescription::multiArray("melspectrogram_features", MultiArrayDataType::float32, {1, 6})};
    model.description.outputs = {
        platform::FeatureDescription::multiArray("encoder_output_embeds", MultiArrayDataType::float32, {1, 6})};
    AudioEncoder encoder;
    encoder.loadModel(model.write(folder / "AudioEncoder.mlmodelc"), platform::ComputeUnits::cpuOnly);
    // The embedding size is the second dimension, here 6. The sequence length is the fourth, as in
    // {1, 8, 1, 50}, and a shape of {1, 6} has none.
    EXPECT_EQ(encoder.embedSize(), 6);
    EXPECT_FALSE(encoder.sequenceLength());

    // A model that names its features otherwise tells the mel stage nothing.
    FeatureExtractor mel;
    mel.loadModel(folder / "AudioEncoder.mlmodelc", platform::ComputeUnits::cpuOnly);
    EXPECT_FALSE(mel.windowSamples());
    EXPECT_FALSE(mel.melCount());
}

TEST(EncodingStages, EmbeddingsFollowTheAudioOfTheWindow)
{
    LoadedStages stages;
    // With these values the tone's energy is 0.0625 + 0.125 = 0.1875 and its offset 0.25, far
    // enough apart to tell channel 0 from channel 1.
    const float amplitude = 0.5f, offset = 0.25f;
    const auto mel = stages.mel.logMelSpectrogram(silenceThenTone(amplitude, offset));
    ASSERT_TRUE(mel);
    EXPECT_EQ(mel->shape(), (std::vector<int64_t>{1, 4, 1, 100}));
    const auto embeds = stages.encoder.encodeFeatures(*mel);
    ASSERT_TRUE(embeds);
    ASSERT_EQ(embeds->shape(), (std::vector<int64_t>{1, 8, 1, 50}));

    // Frames 0-24 cover the silence, 25-49 the tone: energy offset² + amplitude²/2.
    const double toneEnergy = offset * offset + amplitude * amplitude / 2;
    for (int64_t frame = 0; frame < 50; ++frame) {
        // Frame 25 starts at sample 25 * 640 = 16000, where the tone begins.
        const bool tone = frame >= 25;
        // A frame holds 17.6 periods of the 440 Hz tone, not a whole number, so its averages only
        // come close to the ideal values; the tolerance allows for that.
        EXPECT_NEAR(embeds->value({0, 0, 0, frame}), tone ? toneEnergy : 0.0, 0.01) << frame;
        EXPECT_NEAR(embeds->value({0, 1, 0, frame}), tone ? offset : 0.0, 0.01) << frame;
        EXPECT_EQ(embeds->value({0, 5, 0, frame}), 0.0);
    }
}

TEST(EncodingStages, WithoutAModelNothingRuns)
{
    FeatureExtractor mel;
    AudioEncoder encoder;
    // The shape does not suit the encoder, but the missing model has to be reported before the
    // input matters.
    const MultiArray samples({window}, MultiArrayDataType::float32);
    for (auto run : std::vector<std::function<void()>>{
             [&] { mel.logMelSpectrogram(samples); }, [&] { encoder.encodeFeatures(samples); }}) {
        try {
            run();
            // ADD_FAILURE records the failure without throwing, so the handler below does not
            // swallow it.
            ADD_FAILURE() << "no error";
        } catch (const WhisperError& error) {
            EXPECT_EQ(error, WhisperError::modelsUnavailable("Models are unavailable"));
        }
    }
}

TEST(EncodingStages, SignpostsBracketEachPredictionAndCancellationStopsBeforeIt)
{
    LoadedStages stages;
    // Declared before the sink, which writes to it by reference and must be gone first.
    std::vector<platform::LogRecord> records;
    platform::ScopedLogSink sink([&](const platform::LogRecord& record) { records.push_back(record); });

    // Kept for the cancellation check below, where a valid input leaves cancellation as the only
    // reason to fail.
    const auto mel = stages.mel.logMelSpectrogram(silenceThenTone(0.5f, 0));
    stages.encoder.encodeFeatures(*mel);
    EXPECT_EQ(signpostLines(records),
        (std::vector<std::string>{"FeatureExtractor: ExtractAudioFeatures begin",
            "FeatureExtractor: ExtractAudioFeatures end", "AudioEncoding: EncodeAudio begin",
            "AudioEncoding: EncodeAudio end"}));

    // A failing prediction still closes its interval, and its error passes unchanged.
    records.clear();
    // The model takes 100 mel frames and gets 7, so the prediction itself fails after the interval
    // has opened.
    EXPECT_THROW(stages.encoder.encodeFeatures(MultiArray({1, 4, 1, 7}, MultiArrayDataType::float32)),
        platform::ModelError);
    EXPECT_EQ(signpostLines(records),
        (std::vector<std::string>{"AudioEncoding: EncodeAudio begin", "AudioEncoding: EncodeAudio end"}));

    records.clear();
    platform::CancellationToken cancelled;
    cancelled.cancel();
    // The scope makes the cancelled token current until the test ends, so nothing that needs to
    // predict can follow it.
    platform::ScopedCancellationToken scope(cancelled);
    EXPECT_THROW(stages.mel.logMelSpectrogram(silenceThenTone(0.5f, 0)), platform::CancellationError);
    EXPECT_THROW(stages.encoder.encodeFeatures(*mel), platform::CancellationError);
    EXPECT_TRUE(signpostLines(records).empty()) << "no prediction began";
}
