/*
 * Answers the first-run view from the one inputs value it holds, building fresh Qt containers on
 * each call; both lists walk the same localModels, so the id at index 2 belongs to the option map
 * at index 2.
 */
#include "VondrelMac/Onboarding/OnboardingGateForm.h"

#include "VondrelCore/Onboarding/OnboardingOptions.h"
#include "VondrelMac/Areas/QmlForms.h"

namespace vondrel {

QStringList OnboardingGateForm::localModelIDs() const
{
    QStringList ids;
    for (const auto& option : inputs.localModels)
        ids << QString::fromStdString(option.id);
    return ids;
}

QVariantList OnboardingGateForm::localModels() const
{
    QVariantList options;
    for (const auto& option : inputs.localModels)
        options << onboardingModelOptionMap(option);
    return options;
}

QString OnboardingGateForm::recommendedTranscriptionTier() const
{
    return qml::toQString(platform::rawValue(inputs.recommendedTranscriptionTier));
}

} // namespace vondrel
