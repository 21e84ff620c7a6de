/*
 * Runs a task with one thing wrong at a time and checks which error comes out. Each case starts
 * from options that work, then either changes one of them or swaps the mel or encoder stage for
 * one that returns nothing. The loaded models are shared by all cases, while the options and the
 * task are made anew for each.
 */
#include "TinyTranscription.h"

#include "Quarlek/Models/Constants.h"
#include "Quarlek/Support/WhisperError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace quarlek;
using namespace quarlek::testsupport;

namespace {

// Stages that run but yield nothing.
class SilentMel : public FeatureExtracting {
public:
    // The counts are valid ones, with the window length of the real stages, so that the missing
    // spectrogram is what the run fails on.
    std::optional<int64_t> melCount() const override { return 4; }
    std::optional<int64_t> windowSamples() const override { return TinyTranscription::windowSamples; }
    std::optional<FeatureExtractorOutputType> logMelSpectrogram(const AudioProcessorOutputType&) override
    {
        return std::nullopt;
    }
};

// Used behind the real mel stage, so the run gets as far as encoding before it finds no output.
class SilentEncoder : public AudioEncoding {
public:
    std::optional<int64_t> embedSize() const override { return 8; }
    std::optional<AudioEncoderOutputType> encodeFeatures(const FeatureExtractorOutputType&) override
    {
        return std::nullopt;
    }
};

} // namespace

TEST(TranscribeTask, FailuresNameTheirCause)
{
    struct Case {
        const char* name;
        // Applied to a fresh copy of the plain options, so no case sees another's change.
        std::function<void(DecodingOptions&)> set;
        bool silentMel;
        bool silentEncoder;
        WhisperError expected;
    };
    const auto error = WhisperError::transcriptionFailed;
    // The audio run below lasts 3.5 s, so clip times of 5 and 10 s lie beyond it. The expected
    // errors come from one factory and differ in their message alone.
    const std::vector<Case> cases = {
        {"a clip past the end of the audio", [](DecodingOptions& o) { o.clipTimestamps = {0.0f, 10.0f}; }, false,
            false, error("Audio samples are nil")},
        {"a clip that starts past the end", [](DecodingOptions& o) { o.clipTimestamps = {5.0f, 10.0f}; }, false,
            false, error("Audio samples are nil")},
        {"a clip that starts before the audio", [](DecodingOptions& o) { o.clipTimestamps = {-1.0f}; }, false, false,
            error("Audio samples are nil")},
        {"no mel features", [](DecodingOptions&) {}, true, false, error("Mel output is nil")},
        {"no encoder output", [](DecodingOptions&) {}, false, true, error("Encoder output is nil")},
        {"no temperature to decode at", [](DecodingOptions& o) { o.temperatureFallbackCount = -1; }, false, false,
            error("Invalid temperatureFallbackCount")},
        {"fallbacks without end", [](DecodingOptions& o) { o.temperatureFallbackCount = INT64_MAX; }, false, false,
            error("Invalid temperatureFallbackCount")},
        {"more fallbacks than the limit",
            [](DecodingOptions& o) { o.temperatureFallbackCount = Constants::maxTemperatureFallbackCount + 1; }, false,
            false, error("Invalid temperatureFallbackCount")},
        {"a padding of no length", [](DecodingOptions& o) { o.windowClipTime = std::nanf(""); }, false, false,
            error("Invalid windowClipTime")},
        {"a seek limit that never moves", [](DecodingOptions& o) { o.maxWindowSeek = 0; }, false, false,
            error("Invalid maxWindowSeek")},
    };
    TinyTranscription stages;
    for (const auto& c : cases) {
        auto options = TinyTranscription::plainOptions();
        c.set(options);
        // Held by interface so that a silent stage can take the place of the loaded one for this
        // case.
        std::shared_ptr<FeatureExtracting> mel = stages.mel;
        std::shared_ptr<AudioEncoding> encoder = stages.encoder;
        if (c.silentMel)
            mel = std::make_shared<SilentMel>();
        if (c.silentEncoder)
            encoder = std::make_shared<SilentEncoder>();
        TranscribeTask task(
            TranscriptionTimings{}, nullptr, nullptr, encoder, mel, stages.seeker, stages.decoder, stages.tokenizer);
        try {
            task.run(toneSamples(56000), options, {});
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const WhisperError& thrown) {
            EXPECT_EQ(thrown, c.expected) << c.name << ": " << thrown.what();
        }
    }
}
