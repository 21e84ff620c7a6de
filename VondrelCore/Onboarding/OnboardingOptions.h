#pragma once

#include "VondrelCore/Onboarding/OnboardingModelOption.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace vondrel {

// The option tables as QML reads them: one map per case, keyed by the
// members' names, with the case's raw value as "id"; lists in the tables'
// orders. A lookup by an unknown raw value gives an empty map.
class OnboardingOptions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QVariantList recordingModes();
    Q_INVOKABLE static QVariantList transcriptionTiers();
    Q_INVOKABLE static QVariantList transcriptionLanguages();
    Q_INVOKABLE static QVariantList summaryModels();
    Q_INVOKABLE static QVariantList anthropicModels();
    Q_INVOKABLE static QVariantList openAIModels();
    Q_INVOKABLE static QVariantList cloudModels();
    Q_INVOKABLE static QVariantList onboardingSteps();
    Q_INVOKABLE static QVariantList iOSOnboardingSteps();

    Q_INVOKABLE static QVariantMap recordingMode(const QString& raw);
    Q_INVOKABLE static QVariantMap transcriptionTier(const QString& raw);
    Q_INVOKABLE static QVariantMap transcriptionLanguage(const QString& raw);
    Q_INVOKABLE static QVariantMap summaryModel(const QString& raw);
    Q_INVOKABLE static QVariantMap onboardingStep(const QString& raw);
    Q_INVOKABLE static QVariantMap iOSOnboardingStep(const QString& raw);

    // The raw value of the tier offered first for this much memory.
    Q_INVOKABLE static QString recommendedTier(int ramGB);
    // Empty for an unknown tier or language.
    Q_INVOKABLE static QString whisperModelName(const QString& tierRaw, const QString& languageRaw);
    Q_INVOKABLE static QString transcriptionCaption(const QString& tierRaw, const QString& languageRaw);
    // Where the tier's checkpoint for the language comes from and where its
    // files go (WhisperDownloads::placement); empty for unknown raw values.
    Q_INVOKABLE static QString transcriptionPlacement(const QString& tierRaw, const QString& languageRaw);
};

// An offered local model as the first-run view reads it: the record's fields
// with isRecommended, badge ("" for none) and downloadSizeLabel.
QVariantMap onboardingModelOptionMap(const OnboardingModelOption& option);

} // namespace vondrel
