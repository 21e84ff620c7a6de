/*
 * Flattens the onboarding option tables into QVariantMap and QVariantList values that QML can
 * read. The list methods run a table's cases through a map builder with listOf; the single-case
 * methods turn a raw value back into its case with lookup and use the same builder, so a list
 * entry and a lookup by its id carry the same keys. The methods taking a tier and a language need
 * both to parse before they ask for a text. Nothing is kept between calls: the results are built
 * anew each time.
 */
#include "VondrelCore/Onboarding/OnboardingOptions.h"

#include "VondrelCore/Onboarding/AISummaryModel.h"
#include "VondrelCore/Onboarding/OnboardingStep.h"
#include "VondrelCore/Onboarding/RawValueText.h"
#include "VondrelCore/Onboarding/RecordingMode.h"
#include "VondrelCore/Onboarding/TranscriptionLanguage.h"
#include "VondrelCore/Onboarding/TranscriptionTier.h"
#include "VondrelCore/Onboarding/WhisperDownloads.h"
#include "VondrelCore/Onboarding/iOSOnboardingStep.h"

#include <QStringList>

#include <optional>

namespace vondrel {

namespace {

// The keys here and in the builders below are the names QML reads, so renaming one breaks the
// views that use it without a compile error.
QVariantMap modeMap(RecordingMode mode)
{
    const auto& t = RecordingModes::texts(mode);
    return {{"id", rawText(mode)}, {"title", viewText(t.title)}, {"icon", viewText(t.icon)},
        {"summary", viewText(t.summary)}, {"storageEstimate", viewText(t.storageEstimate)}, {"benefit", viewText(t.benefit)},
        {"legalNote", viewText(t.legalNote)}};
}

// Joins the tier's fixed texts with two values worked out by functions: checkpointDownloadSize and
// whisperModelName. Both take the tier alone, so neither reflects a chosen language; the
// two-argument whisperModelName method does that.
QVariantMap tierMap(TranscriptionTier tier)
{
    const auto& t = TranscriptionTiers::texts(tier);
    // QML can't read the table's own sequence type, so the entries are copied in order into a
    // QStringList, which it sees as an array.
    QStringList bestFor;
    for (auto kind : t.bestFor)
        bestFor << viewText(kind);
    return {{"id", rawText(tier)}, {"label", viewText(t.label)}, {"downloadSize", viewText(t.downloadSize)},
        {"checkpointDownloadSize", QString::fromStdString(transcriptionDownloadSize(tier))},
        {"timePerHour", viewText(t.timePerHour)}, {"accuracyLabel", viewText(t.accuracyLabel)},
        {"speedRating", t.speedRating}, {"accuracyRating", t.accuracyRating}, {"icon", viewText(t.icon)},
        {"tagline", viewText(t.tagline)}, {"caveat", viewText(t.caveat)}, {"bestFor", bestFor},
        {"whisperModelName", QString::fromStdString(vondrel::whisperModelName(tier))}};
}

QVariantMap languageMap(TranscriptionLanguage language)
{
    // A language without a Whisper code gives an empty string, so the key is present for every
    // language.
    return {{"id", rawText(language)}, {"displayName", viewText(TranscriptionLanguages::displayName(language))},
        {"whisperLanguageCode", viewText(whisperLanguageCode(language).value_or(""))},
        {"usesMultilingualModel", usesMultilingualModel(language)}};
}

QVariantMap modelMap(AISummaryModel model)
{
    const auto& t = AISummaryModels::texts(model);
    return {{"id", rawText(model)}, {"displayName", viewText(t.displayName)}, {"provider", viewText(t.provider)},
        {"costLabel", viewText(t.costLabel)}, {"tagline", viewText(t.tagline)}, {"speedLabel", viewText(t.speedLabel)},
        {"errorRateLabel", viewText(t.errorRateLabel)}, {"icon", viewText(t.icon)}, {"isLocal", isLocal(model)},
        {"isAnthropic", isAnthropic(model)}, {"isOpenAI", isOpenAI(model)}, {"requiresAPIKey", requiresAPIKey(model)}};
}

QVariantMap stepMap(OnboardingStep step)
{
    const auto& t = OnboardingSteps::texts(step);
    return {{"id", rawText(step)}, {"title", viewText(t.title)}, {"subtitle", viewText(t.subtitle)}};
}

QVariantMap phoneStepMap(iOSOnboardingStep step)
{
    const auto& t = iOSOnboardingSteps::texts(step);
    return {{"id", rawText(step)}, {"title", viewText(t.title)}, {"subtitle", viewText(t.subtitle)}};
}

// Keeps the order of `cases`, which is the order QML shows. `map` is one of the builders above and
// is called once per case.
template <typename Cases, typename Map>
QVariantList listOf(const Cases& cases, Map map)
{
    QVariantList list;
    for (auto value : cases)
        list << map(value);
    return list;
}

// Enum must be named by the caller, since it can't be deduced from the text. An unknown raw value
// never reaches `map`; QML then finds each key of the empty result undefined.
template <typename Enum, typename Map>
QVariantMap lookup(const QString& raw, Map map)
{
    if (auto value = fromRawText<Enum>(raw))
        return map(*value);
    return {};
}

} // namespace

QVariantList OnboardingOptions::recordingModes()
{
    return listOf(allCases<RecordingMode>, modeMap);
}

QVariantList OnboardingOptions::transcriptionTiers()
{
    return listOf(allCases<TranscriptionTier>, tierMap);
}

QVariantList OnboardingOptions::transcriptionLanguages()
{
    return listOf(allCases<TranscriptionLanguage>, languageMap);
}

QVariantList OnboardingOptions::summaryModels()
{
    return listOf(allCases<AISummaryModel>, modelMap);
}

QVariantList OnboardingOptions::anthropicModels()
{
    // This list and the two after it come from their own tables in AISummaryModels, not from
    // allCases, so a new model appears in them only once it is added there.
    return listOf(AISummaryModels::anthropicModels, modelMap);
}

QVariantList OnboardingOptions::openAIModels()
{
    return listOf(AISummaryModels::openAIModels, modelMap);
}

QVariantList OnboardingOptions::cloudModels()
{
    return listOf(AISummaryModels::cloudModels, modelMap);
}

QVariantList OnboardingOptions::onboardingSteps()
{
    return listOf(allCases<OnboardingStep>, stepMap);
}

QVariantList OnboardingOptions::iOSOnboardingSteps()
{
    // The qualification is needed: inside this class the plain name finds the method
    // iOSOnboardingStep, which hides the enumeration.
    return listOf(allCases<vondrel::iOSOnboardingStep>, phoneStepMap);
}

QVariantMap OnboardingOptions::recordingMode(const QString& raw)
{
    return lookup<RecordingMode>(raw, modeMap);
}

QVariantMap OnboardingOptions::transcriptionTier(const QString& raw)
{
    return lookup<TranscriptionTier>(raw, tierMap);
}

QVariantMap OnboardingOptions::transcriptionLanguage(const QString& raw)
{
    return lookup<TranscriptionLanguage>(raw, languageMap);
}

QVariantMap OnboardingOptions::summaryModel(const QString& raw)
{
    return lookup<AISummaryModel>(raw, modelMap);
}

QVariantMap OnboardingOptions::onboardingStep(const QString& raw)
{
    return lookup<OnboardingStep>(raw, stepMap);
}

QVariantMap OnboardingOptions::iOSOnboardingStep(const QString& raw)
{
    return lookup<vondrel::iOSOnboardingStep>(raw, phoneStepMap);
}

QString OnboardingOptions::recommendedTier(int ramGB)
{
    // The raw value returned is the same text as a tier map's "id", so it can be passed straight
    // to transcriptionTier.
    return viewText(rawValue(recommendedTranscriptionTier(ramGB)));
}

QString OnboardingOptions::whisperModelName(const QString& tierRaw, const QString& languageRaw)
{
    const auto tier = fromRawText<TranscriptionTier>(tierRaw);
    const auto language = fromRawText<TranscriptionLanguage>(languageRaw);
    // One unknown value is enough for an empty result; a valid tier is not paired with a default
    // language.
    if (!tier || !language)
        return {};
    // Qualified to reach the free function, because this method hides it by name.
    return QString::fromStdString(vondrel::whisperModelName(*tier, *language));
}

QString OnboardingOptions::transcriptionCaption(const QString& tierRaw, const QString& languageRaw)
{
    const auto tier = fromRawText<TranscriptionTier>(tierRaw);
    const auto language = fromRawText<TranscriptionLanguage>(languageRaw);
    if (!tier || !language)
        return {};
    return QString::fromStdString(vondrel::transcriptionCaption(*tier, *language));
}

QString OnboardingOptions::transcriptionPlacement(const QString& tierRaw, const QString& languageRaw)
{
    const auto tier = fromRawText<TranscriptionTier>(tierRaw);
    const auto language = fromRawText<TranscriptionLanguage>(languageRaw);
    if (!tier || !language)
        return {};
    // The model name is worked out first, as placement is looked up by name and not by tier and
    // language. A name without a placement also gives an empty string.
    return QString::fromStdString(WhisperDownloads::placement(vondrel::whisperModelName(*tier, *language)).value_or(""));
}

QVariantMap onboardingModelOptionMap(const OnboardingModelOption& option)
{
    // The cast gives QVariant an integer type it has a constructor for on every platform, as
    // int64_t is `long` on some. A missing badge becomes "", so QML tests for an empty string.
    return {{"id", QString::fromStdString(option.id)}, {"name", QString::fromStdString(option.name)},
        {"provider", QString::fromStdString(option.provider)},
        {"parameterCount", QString::fromStdString(option.parameterCount)},
        {"downloadSizeGB", option.downloadSizeGB}, {"ramRequiredGB", static_cast<qlonglong>(option.ramRequiredGB)},
        {"isRecommendedFast", option.isRecommendedFast}, {"isRecommendedQuality", option.isRecommendedQuality},
        {"isRecommended", option.isRecommended()}, {"badge", QString::fromStdString(option.badge().value_or(""))},
        {"downloadSizeLabel", QString::fromStdString(option.downloadSizeLabel())}};
}

} // namespace vondrel
