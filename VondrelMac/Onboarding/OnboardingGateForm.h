#pragma once

#include "VondrelMac/Onboarding/OnboardingGateInputs.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vondrel {

// OnboardingGateInputs as the first-run view reads them: the tier by its raw
// value and the offered models by id and as option maps.
struct OnboardingGateForm {
    Q_GADGET
    QML_VALUE_TYPE(onboardingGateForm)
    Q_PROPERTY(QStringList localModelIDs READ localModelIDs CONSTANT)
    Q_PROPERTY(QVariantList localModels READ localModels CONSTANT)
    Q_PROPERTY(QString recommendedTranscriptionTier READ recommendedTranscriptionTier CONSTANT)
    Q_PROPERTY(QString recommendedModelID READ recommendedModelID CONSTANT)
    Q_PROPERTY(QString hardwareChipName READ hardwareChipName CONSTANT)
    Q_PROPERTY(qint64 hardwareRAMGB READ hardwareRAMGB CONSTANT)

public:
    OnboardingGateInputs inputs;

    QStringList localModelIDs() const;
    // In catalogue order, as onboardingModelOptionMap gives each.
    QVariantList localModels() const;
    QString recommendedTranscriptionTier() const;
    QString recommendedModelID() const { return QString::fromStdString(inputs.recommendedModelID); }
    QString hardwareChipName() const { return QString::fromStdString(inputs.hardwareChipName); }
    qint64 hardwareRAMGB() const { return inputs.hardwareRAMGB; }
};

} // namespace vondrel
