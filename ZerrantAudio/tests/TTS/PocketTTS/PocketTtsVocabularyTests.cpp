/*
 * Pins the fixed names and numbers of the PocketTTS port: language raw values and folders, the
 * model files chosen by precision, error texts and frame constants. The tests share no state and
 * touch no files or models, so a failure points straight at a changed constant or string.
 */
#include "ZerrantAudio/TTS/PocketTTS/PocketTTSError.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsConstants.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsLanguage.h"

#include "ZerrantAudio/Models/ModelNames.h"

#include <gtest/gtest.h>

using namespace zerrant;

TEST(PocketTtsLanguage, RawValuesFoldersAndLayerCounts)
{
    // Row order matters, because the loop compares each row with the entry of pocketTtsLanguages
    // at the same index.
    const struct {
        PocketTtsLanguage language;
        const char* raw;
        int layers;
    } rows[] = {
        {PocketTtsLanguage::english, "english", 6}, {PocketTtsLanguage::french24L, "french_24l", 24},
        {PocketTtsLanguage::german, "german", 6}, {PocketTtsLanguage::german24L, "german_24l", 24},
        {PocketTtsLanguage::italian, "italian", 6}, {PocketTtsLanguage::italian24L, "italian_24l", 24},
        {PocketTtsLanguage::portuguese, "portuguese", 6}, {PocketTtsLanguage::portuguese24L, "portuguese_24l", 24},
        {PocketTtsLanguage::spanish, "spanish", 6}, {PocketTtsLanguage::spanish24L, "spanish_24l", 24},
    };
    // This has to stop the test on a mismatch, since the loop indexes pocketTtsLanguages by row
    // number.
    ASSERT_EQ(pocketTtsLanguages.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(pocketTtsLanguages[i], rows[i].language);
        EXPECT_EQ(rawValue(rows[i].language), rows[i].raw);
        EXPECT_EQ(pocketTtsLanguage(rows[i].raw), rows[i].language);
        EXPECT_EQ(repoSubdirectory(rows[i].language), std::string("v2/") + rows[i].raw);
        EXPECT_EQ(layerCount(rows[i].language), rows[i].layers);
    }
    // Lookup is exact: a case name instead of the raw value, a capital letter, an empty string and
    // a trailing space all find nothing.
    for (const char* refused : {"french24L", "English", "", "english "})
        EXPECT_FALSE(pocketTtsLanguage(refused)) << refused;
}

TEST(PocketTtsPrecision, SelectsOnlyTheFlowLMStepModel)
{
    EXPECT_EQ(caseName(PocketTtsPrecision::fp16), "fp16");
    EXPECT_EQ(caseName(PocketTtsPrecision::int8), "int8");
    const auto fp16 = ModelNames::PocketTTS::requiredModels(false);
    auto int8 = ModelNames::PocketTTS::requiredModels(true);
    EXPECT_TRUE(fp16.contains("flowlm_step.mlmodelc"));
    EXPECT_TRUE(int8.contains("flowlm_stepv2.mlmodelc"));
    // Swapping the one step model name must make the sets equal, which proves that no other file
    // depends on the precision.
    int8.erase("flowlm_stepv2.mlmodelc");
    int8.insert("flowlm_step.mlmodelc");
    EXPECT_EQ(int8, fp16);
}

TEST(PocketTTSError, DescriptionsCarryThePayloadUnchanged)
{
    EXPECT_STREQ(PocketTTSError::processingFailed("Audio file contains no samples").what(),
        "Processing failed: Audio file contains no samples");
    EXPECT_STREQ(PocketTTSError::downloadFailed("x y").what(), "Download failed: x y");
    EXPECT_STREQ(PocketTTSError::modelNotFound("PocketTTS model not initialized").what(), "Model PocketTTS model not initialized not found");
    EXPECT_STREQ(PocketTTSError::corruptedModel("m").what(), "Model m is corrupted");
    // % and * bind equally and from the left: 24000 % 1920 is 960, and twice that is 1920, so a
    // second holds 12.5 frames.
    EXPECT_EQ(PocketTtsConstants::sampleRate % PocketTtsConstants::samplesPerFrame * 2, PocketTtsConstants::samplesPerFrame);
    // The voice limit is ten seconds: 125 frames of 1920 samples are 240000 samples.
    EXPECT_EQ(PocketTtsConstants::maxVoiceFrames * PocketTtsConstants::samplesPerFrame, 10 * PocketTtsConstants::sampleRate);
}
