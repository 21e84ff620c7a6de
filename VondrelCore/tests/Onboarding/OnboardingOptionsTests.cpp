/*
 * Checks the fixed choices offered during onboarding: their raw values, the model names and
 * captions derived from them, and the maps and lists handed to QML. Many checks run over all cases
 * of an enumeration or over a table of inputs and results, so a new enumerator is covered by the
 * loops but needs its own row in the tables. Everything under test is a plain function of its
 * arguments, except that one test changes the process locale while it formats sizes.
 */
#include "Platform/Testing/CommaDecimalLocale.h"
#include "VondrelCore/Onboarding/AISummaryModel.h"
#include "VondrelCore/Onboarding/OnboardingModelOption.h"
#include "VondrelCore/Onboarding/OnboardingOptions.h"
#include "VondrelCore/Onboarding/RecordingMode.h"
#include "VondrelCore/Onboarding/TranscriptionLanguage.h"
#include "VondrelCore/Onboarding/TranscriptionTier.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

using namespace vondrel;

// Text taken from a stored setting must lead back to the same value, and near misses must give
// nothing instead of a similar value.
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

    // The raw value can differ from the enumerator's name: automatic is "auto" and hindi is "hi".
    // That is why "english" below is no match although an enumerator has that name.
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
    // English selects the folder ending in ".en". Automatic detection and German share the
    // multilingual one without the suffix.
    EXPECT_EQ(whisperModelName(TranscriptionTier::fast, TranscriptionLanguage::english), "openai_whisper-tiny.en");
    EXPECT_EQ(whisperModelName(TranscriptionTier::fast, TranscriptionLanguage::automatic), "openai_whisper-tiny");
    EXPECT_EQ(whisperModelName(TranscriptionTier::balanced, TranscriptionLanguage::english), "openai_whisper-small.en");
    EXPECT_EQ(whisperModelName(TranscriptionTier::balanced, TranscriptionLanguage::german), "openai_whisper-small");
    // The largest tier has a single folder, so the language makes no difference.
    for (auto language : {TranscriptionLanguage::english, TranscriptionLanguage::automatic, TranscriptionLanguage::japanese})
        EXPECT_EQ(whisperModelName(TranscriptionTier::best, language), "openai_whisper-large-v3-v20240930_turbo_632MB");
}

TEST(SettingEnumerations, SummaryModelGroups)
{
    int local = 0, anthropic = 0, openAI = 0;
    for (auto model : platform::allCases<AISummaryModel>) {
        // The three answers add up as 0 or 1 each, so a sum of 1 means the model belongs to
        // exactly one group: neither to none nor to two.
        EXPECT_EQ(isLocal(model) + isAnthropic(model) + isOpenAI(model), 1) << rawValue(model);
        local += isLocal(model);
        anthropic += isAnthropic(model);
        openAI += isOpenAI(model);
    }
    // 2 + 3 + 2 makes seven models. A new one changes one of these counts and has to be entered
    // here on purpose.
    EXPECT_EQ(local, 2);
    EXPECT_EQ(anthropic, 3);
    EXPECT_EQ(openAI, 2);
}

TEST(SettingEnumerations, RecommendedTierStepsUpAtEightAndSixteenGigabytes)
{
    // Both thresholds belong to the higher tier: 7 is still fast and 8 is balanced, 15 is still
    // balanced and 16 is best. Zero and negative amounts fall to the smallest tier.
    const std::pair<int64_t, TranscriptionTier> cases[] = {
        {-1, TranscriptionTier::fast},
        {0, TranscriptionTier::fast},
        {7, TranscriptionTier::fast},
        {8, TranscriptionTier::balanced},
        {15, TranscriptionTier::balanced},
        {16, TranscriptionTier::best},
        {64, TranscriptionTier::best},
    };
    for (const auto& [ram, tier] : cases)
        EXPECT_EQ(recommendedTranscriptionTier(ram), tier) << ram << " GB";
}

TEST(SettingEnumerations, DecodingLanguageAndModelFolderAgree)
{
    for (auto language : platform::allCases<TranscriptionLanguage>) {
        SCOPED_TRACE(rawValue(language));
        // Tested on the fast tier because the best tier's folder never carries the suffix and
        // would make each language look multilingual.
        const bool englishOnly = whisperModelName(TranscriptionTier::fast, language).ends_with(".en");
        EXPECT_EQ(usesMultilingualModel(language), !englishOnly);
        // "auto" is a setting and not a language code, so it must not be passed on as one. For the
        // others the raw value is the code itself.
        if (language == TranscriptionLanguage::automatic)
            EXPECT_EQ(whisperLanguageCode(language), std::nullopt) << "no language is imposed";
        else
            EXPECT_EQ(whisperLanguageCode(language), rawValue(language));
    }
    // Leaving out the language gives the English folder.
    EXPECT_EQ(whisperModelName(TranscriptionTier::balanced), "openai_whisper-small.en");
}

TEST(SettingEnumerations, TranscriptionCaptionNamesTheModelsLastPiece)
{
    struct Case {
        TranscriptionTier tier;
        TranscriptionLanguage language;
        std::string caption;
    };
    // The name shown is what follows the last underscore of the folder name:
    // "openai_whisper-tiny.en" becomes "whisper-tiny.en", while the largest model's folder ends in
    // "_turbo_632MB" and so shows "632MB". Accuracy and duration depend on the tier alone.
    const Case cases[] = {
        {TranscriptionTier::fast, TranscriptionLanguage::english, "Model: whisper-tiny.en \u00b7 ~90% accurate \u00b7 ~2 min per hour"},
        {TranscriptionTier::fast, TranscriptionLanguage::automatic, "Model: whisper-tiny \u00b7 ~90% accurate \u00b7 ~2 min per hour"},
        {TranscriptionTier::balanced, TranscriptionLanguage::english, "Model: whisper-small.en \u00b7 ~95% accurate \u00b7 ~5 min per hour"},
        {TranscriptionTier::balanced, TranscriptionLanguage::automatic, "Model: whisper-small \u00b7 ~95% accurate \u00b7 ~5 min per hour"},
        {TranscriptionTier::best, TranscriptionLanguage::english, "Model: 632MB \u00b7 ~98% accurate \u00b7 ~10 min per hour"},
        {TranscriptionTier::best, TranscriptionLanguage::automatic, "Model: 632MB \u00b7 ~98% accurate \u00b7 ~10 min per hour"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(transcriptionCaption(c.tier, c.language), c.caption) << rawValue(c.tier) << " " << rawValue(c.language);
}

TEST(SummaryModels, CloudCasesStandForTheirClientsModelsInTheListsOrder)
{
    // Each row gives the summary model and its counterpart at either cloud provider. At most one
    // is set, and local models have neither.
    const std::tuple<AISummaryModel, std::optional<ClaudeModel>, std::optional<OpenAIModel>> cases[] = {
        {AISummaryModel::localFast, std::nullopt, std::nullopt},
        {AISummaryModel::localBest, std::nullopt, std::nullopt},
        {AISummaryModel::haiku, ClaudeModel::haiku45, std::nullopt},
        {AISummaryModel::sonnet, ClaudeModel::sonnet46, std::nullopt},
        {AISummaryModel::opus, ClaudeModel::opus47, std::nullopt},
        {AISummaryModel::gpt4o, std::nullopt, OpenAIModel::gpt4o},
        {AISummaryModel::gpt4oMini, std::nullopt, OpenAIModel::gpt4oMini},
    };
    for (const auto& [model, claude, openAI] : cases) {
        SCOPED_TRACE(rawValue(model));
        EXPECT_EQ(claudeModel(model), claude);
        EXPECT_EQ(openAIModel(model), openAI);
        // A key is needed exactly when a cloud counterpart exists, so the two mappings and this
        // answer cannot drift apart unnoticed.
        EXPECT_EQ(requiresAPIKey(model), claude.has_value() || openAI.has_value());
        EXPECT_EQ(AISummaryModels::texts(model).provider,
            claude ? "Anthropic" : openAI ? "OpenAI" : "On-Device");
    }
    using enum AISummaryModel;
    // The order is part of the check: gpt4oMini comes before gpt4o here, the reverse of the table
    // above.
    EXPECT_EQ(std::vector(AISummaryModels::cloudModels.begin(), AISummaryModels::cloudModels.end()),
        (std::vector{haiku, sonnet, opus, gpt4oMini, gpt4o}));
}

TEST(LocalModelOptions, BadgeFollowsTheFlagsWithTheFastPickFirst)
{
    struct Case {
        bool fast;
        bool quality;
        std::optional<std::string> badge;
    };
    // With both flags set the fast badge wins, as there is room for one.
    const Case cases[] = {
        {false, false, std::nullopt},
        {true, false, "FAST PICK"},
        {false, true, "QUALITY PICK"},
        {true, true, "FAST PICK"},
    };
    for (const auto& c : cases) {
        // Only the last two values, the fast and quality flags, matter for the badge.
        OnboardingModelOption option{"m", "M", "P", "3B", 2.0, 4, c.fast, c.quality};
        EXPECT_EQ(option.badge(), c.badge) << c.fast << c.quality;
        EXPECT_EQ(option.isRecommended(), c.badge.has_value());
        const QVariantMap map = onboardingModelOptionMap(option);
        // A missing badge reaches QML as empty text, so it is told apart by isRecommended or by
        // the text being empty.
        EXPECT_EQ(map.value("badge").toString().toStdString(), c.badge.value_or(""));
        EXPECT_EQ(map.value("isRecommended").toBool(), c.badge.has_value());
    }
}

namespace {

// Shared by two tests, which run it under the default locale and under one with a decimal comma.
// The labels must be identical in both.
void expectDownloadSizeLabels()
{
    // Below 1.0 the size is multiplied by 1000 and shown without decimals: 0.9994 gives 999.4 and
    // so "999 MB". From 1.0 on it is shown in gigabytes with one decimal, so 4.92 becomes "4.9
    // GB".
    const std::pair<double, std::string> cases[] = {
        {0.0, "0 MB"},
        {0.5, "500 MB"},
        {0.9994, "999 MB"},
        {1.0, "1.0 GB"},
        {4.92, "4.9 GB"},
    };
    for (const auto& [size, label] : cases) {
        OnboardingModelOption option;
        option.downloadSizeGB = size;
        EXPECT_EQ(option.downloadSizeLabel(), label) << size;
        EXPECT_EQ(onboardingModelOptionMap(option).value("downloadSizeLabel").toString().toStdString(), label);
    }
}

} // namespace

TEST(LocalModelOptions, DownloadSizeInDecimalMegabytesBelowAGigabyte)
{
    expectDownloadSizeLabels();
}

TEST(LocalModelOptions, DownloadSizeKeepsItsPointUnderACommaDecimalLocale)
{
    // Stays in force until the end of the test, so it covers the whole run of the helper.
    // Formatting that followed the locale would give "4,9 GB".
    platform::testsupport::CommaDecimalLocale german;
    // Without the locale the labels would come out right for the wrong reason, so the test stops
    // here.
    ASSERT_TRUE(german.active()) << "localedef (package locales) compiles de_DE";
    expectDownloadSizeLabels();
}

TEST(OnboardingOptionsForQml, ListsCarryRawValuesAndUnknownLookupsAreEmpty)
{
    // Reduces a list of option maps to its ids, which makes the order easy to compare.
    const auto ids = [](const QVariantList& list) {
        QStringList result;
        for (const auto& entry : list)
            result << entry.toMap().value("id").toString();
        return result;
    };
    EXPECT_EQ(ids(OnboardingOptions::transcriptionLanguages()).first(), "auto");
    EXPECT_EQ(ids(OnboardingOptions::transcriptionLanguages()).last(), "hi");
    EXPECT_EQ(ids(OnboardingOptions::openAIModels()), (QStringList{"gpt4oMini", "gpt4o"}));
    EXPECT_EQ(ids(OnboardingOptions::onboardingSteps()),
        (QStringList{"welcome", "recordingMode", "storageLocation", "calendarAccess", "setup"}));
    // The code that is absent for automatic detection turns into empty text on the way to QML.
    EXPECT_EQ(OnboardingOptions::transcriptionLanguage("auto").value("whisperLanguageCode").toString(), "");
    EXPECT_EQ(OnboardingOptions::transcriptionTier("best").value("bestFor").toStringList(),
        (QStringList{"All-hands", "Interviews", "Multi-accent calls"}));
    EXPECT_EQ(OnboardingOptions::recommendedTier(8), "balanced");
    EXPECT_EQ(OnboardingOptions::whisperModelName("fast", "de"), "openai_whisper-tiny");
    // "Best" differs from a tier by case, and "english" is an enumerator's name and not its raw
    // value. Lookups answer with an empty map, which QML can test for.
    for (const QString& unknown : {"Best", "", "english"}) {
        EXPECT_TRUE(OnboardingOptions::transcriptionTier(unknown).isEmpty());
        EXPECT_TRUE(OnboardingOptions::recordingMode(unknown).isEmpty());
        EXPECT_TRUE(OnboardingOptions::summaryModel(unknown).isEmpty());
        EXPECT_TRUE(OnboardingOptions::onboardingStep(unknown).isEmpty());
        EXPECT_TRUE(OnboardingOptions::transcriptionLanguage(unknown).isEmpty());
        // The language is a known one, so the unknown tier alone empties the caption.
        EXPECT_EQ(OnboardingOptions::transcriptionCaption(unknown, "en"), "");
    }
}
