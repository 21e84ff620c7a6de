#include "Quarlek/Testing/WhisperCheckpointFiles.h"

#include "Quarlek/Encoding/CheckpointFeatureExtractor.h"
#include "Quarlek/Encoding/LogMelSpectrogram.h"

#include "Platform/ML/CompiledModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace quarlek;
using platform::MultiArray;
using testsupport::WhisperCheckpointFiles;

namespace {

float largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    EXPECT_EQ(a.size(), b.size());
    float largest = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

} // namespace

// The front end against numpy's computation of the same steps, for a tone
// that stops (so the padding and the clamp below the maximum show) and for
// noise, at both bin counts of the public models.
TEST(LogMelSpectrogram, MatchesTheIndependentComputationForToneAndNoise)
{
    for (const int64_t bins : {80, 128}) {
        const LogMelSpectrogram spectrogram(bins);
        for (const std::string signal : {"tone", "noise"}) {
            SCOPED_TRACE(signal + " at " + std::to_string(bins) + " bins");
            const auto features = spectrogram.compute(WhisperCheckpointFiles::audio(signal));
            ASSERT_EQ(features.size(), size_t(bins * 3000));
            EXPECT_LT(largestDifference(features, WhisperCheckpointFiles::referenceMel(signal, bins)), 1e-4f);
        }
    }
}

TEST(LogMelSpectrogram, PadsShortInputWithSilenceAndRefusesNoBins)
{
    const LogMelSpectrogram spectrogram(80);
    auto tone = WhisperCheckpointFiles::audio("tone");
    const auto full = spectrogram.compute(tone);
    tone.resize(12 * 16000); // the tone's own length: the rest of the window was zeros
    EXPECT_EQ(spectrogram.compute(tone), full);
    EXPECT_THROW(LogMelSpectrogram(0), std::invalid_argument);
}

// The stage gives what the TorchScript folder of the same model gives.
TEST(CheckpointFeatureExtractor, GivesTheTorchScriptFeaturesAsAFourDimensionalArray)
{
    CheckpointFeatureExtractor stage(80);
    EXPECT_EQ(stage.melCount(), 80);
    EXPECT_EQ(stage.windowSamples(), 480000);
    const auto samples = WhisperCheckpointFiles::audio("noise");
    const auto audio = MultiArray::fromValues({480000}, samples);
    const auto features = stage.logMelSpectrogram(audio);
    ASSERT_TRUE(features);
    EXPECT_EQ(features->shape(), (std::vector<int64_t>{1, 80, 1, 3000}));

    const auto model = platform::CompiledModel::load(WhisperCheckpointFiles::torchScriptFolder() / "MelSpectrogram.mlmodelc");
    const auto expected = model.prediction(platform::DictionaryFeatureProvider{{"audio", audio}}).multiArray("melspectrogram_features");
    ASSERT_TRUE(expected);
    EXPECT_LT(largestDifference(features->toVector<float>(), expected->toVector<float>()), 1e-4f);
}
