#include "VondrelMac/Onboarding/OnboardingGateForm.h"

#include "VondrelMac/Environment/QmlForms.h"

namespace vondrel {

QStringList OnboardingGateForm::localModelIDs() const
{
    QStringList ids;
    for (const auto& option : inputs.localModels)
        ids << QString::fromStdString(option.id);
    return ids;
}

QString OnboardingGateForm::recommendedTranscriptionTier() const
{
    return qml::toQString(platform::rawValue(inputs.recommendedTranscriptionTier));
}

} // namespace vondrel
