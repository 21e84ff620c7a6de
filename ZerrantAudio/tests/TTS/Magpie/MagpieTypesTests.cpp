/*
 * Pins the plain values of the synthesizer's interface: raw codes, file names, option defaults,
 * durations and error texts. These tests load no model or data file; they compare literals with
 * what the conversion functions, factories and default constructors return. Stored settings and
 * messages shown to users can depend on such values, so a changed literal here means changed
 * behaviour for callers.
 */
#include "ZerrantAudio/TTS/Magpie/MagpieError.h"
#include "ZerrantAudio/TTS/Magpie/MagpieLanguage.h"
#include "ZerrantAudio/TTS/Magpie/MagpieNanocodecPrecision.h"
#include "ZerrantAudio/TTS/Magpie/MagpieSpeaker.h"
#include "ZerrantAudio/TTS/Magpie/MagpieSynthesisOptions.h"
#include "ZerrantAudio/TTS/Magpie/MagpieSynthesisResult.h"

#include <gtest/gtest.h>

using namespace zerrant;

TEST(MagpieTypes, LanguageCodesAreExactAndOrdered)
{
    const char* codes[] = {"en", "es", "de", "fr", "it", "vi", "zh", "hi"};
    // Stops the test on a different count, since the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(MagpieLanguages::allCases.size(), std::size(codes));
    for (size_t i = 0; i < std::size(codes); ++i) {
        EXPECT_EQ(rawValue(MagpieLanguages::allCases[i]), codes[i]);
        EXPECT_EQ(magpieLanguageFromRawValue(codes[i]), MagpieLanguages::allCases[i]);
    }
    // Matching is exact: other case, a region or script suffix, an empty text and a full name are
    // all refused.
    for (const char* refused : {"EN", "en-US", "zh_Hans", "", "english"})
        EXPECT_FALSE(magpieLanguageFromRawValue(refused)) << refused;
}

TEST(MagpieTypes, SpeakersAndPrecisions)
{
    const char* names[] = {"John", "Sofia", "Aria", "Jason", "Leo"};
    for (int i = 0; i < 5; ++i) {
        // The raw value equals the position in allCases, so the order of the list matters as much
        // as its content.
        EXPECT_EQ(rawValue(MagpieSpeakers::allCases[static_cast<size_t>(i)]), i);
        EXPECT_EQ(displayName(*magpieSpeakerFromRawValue(i)), names[i]);
    }
    EXPECT_FALSE(magpieSpeakerFromRawValue(5));
    EXPECT_FALSE(magpieSpeakerFromRawValue(-1));
    // The precision selects the model version: fp16 loads v2, fp32 loads v3 and fp32Pal loads v4.
    // MagpieTiny::writeRepository provides only the v3 folder, which fits fp32.
    EXPECT_EQ(nanocodecDecoderFile(*magpieNanocodecPrecisionFromRawValue("fp16")), "nanocodec_decoder_v2.mlmodelc");
    EXPECT_EQ(nanocodecDecoderFile(*magpieNanocodecPrecisionFromRawValue("fp32")), "nanocodec_decoder_v3.mlmodelc");
    EXPECT_EQ(nanocodecDecoderFile(*magpieNanocodecPrecisionFromRawValue("fp32Pal")), "nanocodec_decoder_v4.mlmodelc");
    EXPECT_FALSE(magpieNanocodecPrecisionFromRawValue("FP16"));
}

TEST(MagpieTypes, OptionDefaultsAndResultDuration)
{
    const MagpieSynthesisOptions options;
    EXPECT_EQ(options, MagpieSynthesisOptions::defaultOptions());
    EXPECT_FLOAT_EQ(options.temperature, 0.6f);
    EXPECT_EQ(options.topK, 80);
    EXPECT_EQ(options.maxSteps, 500);
    EXPECT_EQ(options.minFrames, 4);
    EXPECT_FLOAT_EQ(options.cfgScale, 1.0f);
    // No seed is set by default, which differs from a seed of 0.
    EXPECT_FALSE(options.seed);
    EXPECT_TRUE(options.peakNormalize);
    EXPECT_TRUE(options.allowIpaOverride);

    // 22050 samples at 22050 per second last one second.
    MagpieSynthesisResult result{std::vector<float>(22050), 22050, 0, false, {}};
    EXPECT_DOUBLE_EQ(result.durationSeconds(), 1.0);
    // A rate of zero must give a duration of 0 rather than the infinity of a floating-point
    // division by zero.
    result.sampleRate = 0;
    EXPECT_DOUBLE_EQ(result.durationSeconds(), 0.0);
}

TEST(MagpieTypes, ErrorTexts)
{
    // Whole messages are compared, so swapped arguments show up as well: textTooLong takes the
    // count first and the limit second.
    const struct {
        MagpieError error;
        const char* text;
    } rows[] = {
        {MagpieError::modelFileNotFound("decoder_step.mlmodelc"), "Magpie model file not found: decoder_step.mlmodelc"},
        {MagpieError::corruptedModel("a.mlmodelc", "bad"), "Magpie model appears corrupted: a.mlmodelc (bad)"},
        {MagpieError::downloadFailed("x"), "Magpie download failed: x"},
        {MagpieError::invalidConstants("y"), "Magpie constants invalid: y"},
        {MagpieError::unsupportedLanguage("xx"), "Magpie does not support language code: xx"},
        {MagpieError::tokenizerDataMissing("de", "f.json"), "Tokenizer data missing for de: f.json"},
        {MagpieError::textTooLong(300, 256), "Text produced 300 tokens; Magpie accepts at most 256."},
        {MagpieError::invalidNpyFile("a.npy", "file too small"), "Invalid .npy file at a.npy: file too small"},
        {MagpieError::inferenceFailed("nanocodec", "z"), "Magpie nanocodec inference failed: z"},
        {MagpieError::invalidSpeakerIndex(7), "Invalid Magpie speaker index 7 (valid range: 0..<5)."},
        {MagpieError::notInitialized(), "Magpie TTS manager has not been initialized. Call initialize() first."},
    };
    for (const auto& row : rows)
        EXPECT_STREQ(row.error.what(), row.text);
}
