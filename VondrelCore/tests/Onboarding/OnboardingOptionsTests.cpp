#include "VondrelCore/Onboarding/AISummaryModel.h"
#include "VondrelCore/Onboarding/RecordingMode.h"
#include "VondrelCore/Onboarding/TranscriptionLanguage.h"
#include "VondrelCore/Onboarding/TranscriptionTier.h"

#include <gtest/gtest.h>

using namespace vondrel;

TEST(SettingEnumerations, RawValuesRoundTripAndOnlyExactTextMatches)
{
    for (auto value : TranscriptionTiers::allCases)
        EXPECT_EQ(transcriptionTierFromRawValue(rawValue(value)), value);
    for (auto value : TranscriptionLanguages::allCases)
        EXPECT_EQ(transcriptionLanguageFromRawValue(rawValue(value)), value);
    for (auto value : AISummaryModels::allCases)
        EXPECT_EQ(aiSummaryModelFromRawValue(rawValue(value)), value);
    for (auto value : RecordingModes::allCases)
        EXPECT_EQ(recordingModeFromRawValue(rawValue(value)), value);

    EXPECT_EQ(transcriptionLanguageFromRawValue("auto"), TranscriptionLanguage::automatic);
    EXPECT_EQ(transcriptionLanguageFromRawValue("hi"), TranscriptionLanguage::hindi);
    for (const char* text : {"english", "EN", "", "English"})
        EXPECT_EQ(transcriptionLanguageFromRawValue(text), std::nullopt) << text;
    for (const char* text : {"Quick", "Best", "BEST"})
        EXPECT_EQ(transcriptionTierFromRawValue(text), std::nullopt) << text;
    for (const char* text : {"GPT-4o", "Opus", "Sonnet"})
        EXPECT_EQ(aiSummaryModelFromRawValue(text), std::nullopt) << text;
    EXPECT_EQ(recordingModeFromRawValue("TranscribeOnly"), std::nullopt);
}

TEST(SettingEnumerations, WhisperModelFolderDependsOnEnglishOnlyBelowTheLargestTier)
{
    EXPECT_EQ(whisperModelName(TranscriptionTier::fast, TranscriptionLanguage::english), "openai_whisper-tiny.en");
    EXPECT_EQ(whisperModelName(TranscriptionTier::fast, TranscriptionLanguage::automatic), "openai_whisper-tiny");
    EXPECT_EQ(whisperModelName(TranscriptionTier::balanced, TranscriptionLanguage::english), "openai_whisper-small.en");
    EXPECT_EQ(whisperModelName(TranscriptionTier::balanced, TranscriptionLanguage::german), "openai_whisper-small");
    for (auto language : {TranscriptionLanguage::english, TranscriptionLanguage::automatic, TranscriptionLanguage::japanese})
        EXPECT_EQ(whisperModelName(TranscriptionTier::best, language), "openai_whisper-large-v3-v20240930_turbo_632MB");
}

TEST(SettingEnumerations, SummaryModelGroups)
{
    int local = 0, anthropic = 0, openAI = 0;
    for (auto model : AISummaryModels::allCases) {
        EXPECT_EQ(isLocal(model) + isAnthropic(model) + isOpenAI(model), 1) << rawValue(model);
        local += isLocal(model);
        anthropic += isAnthropic(model);
        openAI += isOpenAI(model);
    }
    EXPECT_EQ(local, 2);
    EXPECT_EQ(anthropic, 3);
    EXPECT_EQ(openAI, 2);
}
