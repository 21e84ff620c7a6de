#include "VondrelCore/Onboarding/AISummaryModel.h"
#include "VondrelCore/Onboarding/RecordingMode.h"
#include "VondrelCore/Onboarding/TranscriptionLanguage.h"
#include "VondrelCore/Onboarding/TranscriptionTier.h"

#include <gtest/gtest.h>

using namespace vondrel;

TEST(SettingEnumerations, RawValuesRoundTripAndOnlyExactTextMatches)
{
    for (auto value : platform::allCases<TranscriptionTier>)
        EXPECT_EQ(platform::fromRawValue<TranscriptionTier>(rawValue(value)), value);
    for (auto value : platform::allCases<TranscriptionLanguage>)
        EXPECT_EQ(platform::fromRawValue<TranscriptionLanguage>(rawValue(value)), value);
    for (auto value : platform::allCases<AISummaryModel>)
        EXPECT_EQ(platform::fromRawValue<AISummaryModel>(rawValue(value)), value);
    for (auto value : platform::allCases<RecordingMode>)
        EXPECT_EQ(platform::fromRawValue<RecordingMode>(rawValue(value)), value);

    EXPECT_EQ(platform::fromRawValue<TranscriptionLanguage>("auto"), TranscriptionLanguage::automatic);
    EXPECT_EQ(platform::fromRawValue<TranscriptionLanguage>("hi"), TranscriptionLanguage::hindi);
    for (const char* text : {"english", "EN", "", "English"})
        EXPECT_EQ(platform::fromRawValue<TranscriptionLanguage>(text), std::nullopt) << text;
    for (const char* text : {"Quick", "Best", "BEST"})
        EXPECT_EQ(platform::fromRawValue<TranscriptionTier>(text), std::nullopt) << text;
    for (const char* text : {"GPT-4o", "Opus", "Sonnet"})
        EXPECT_EQ(platform::fromRawValue<AISummaryModel>(text), std::nullopt) << text;
    EXPECT_EQ(platform::fromRawValue<RecordingMode>("TranscribeOnly"), std::nullopt);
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
    for (auto model : platform::allCases<AISummaryModel>) {
        EXPECT_EQ(isLocal(model) + isAnthropic(model) + isOpenAI(model), 1) << rawValue(model);
        local += isLocal(model);
        anthropic += isAnthropic(model);
        openAI += isOpenAI(model);
    }
    EXPECT_EQ(local, 2);
    EXPECT_EQ(anthropic, 3);
    EXPECT_EQ(openAI, 2);
}
