#pragma once

#include "VondrelCore/Onboarding/TranscriptionTier.h"
#include "VondrelMac/Environment/AreaSupport.h"
#include "VondrelMac/Onboarding/OnboardingGateForm.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vondrel {

class AIArea;
class CalendarEventSource;
class OnboardingFlow;
class TranscriptionEngine;
class SettingsArea;

// The first-run flow: its choices, the models it prepares while it shows
// their progress, and whether it has been finished.
class OnboardingArea : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached as AppState.onboarding")
    Q_MOC_INCLUDE("VondrelCore/Onboarding/OnboardingFlow.h")
    Q_PROPERTY(bool hasCompletedOnboarding READ hasCompletedOnboarding NOTIFY hasCompletedOnboardingChanged)
    Q_PROPERTY(vondrel::OnboardingFlow* flow READ flowObject CONSTANT)

public:
    // What finishing the flow asks of the other areas.
    struct Neighbours {
        // The recordings folder as it is set now.
        std::function<std::filesystem::path()> recordingsDirectory;
        // A folder that already holds a library brings it along.
        std::function<void()> followRecordingsFolder;
        // The transcription engine, made on first use.
        std::function<std::shared_ptr<TranscriptionEngine>()> transcriptionEngine;
        // Drops the engine, so that the next transcription loads the chosen model afresh.
        std::function<void()> forgetTranscriptionEngine;
        // Starts the calendar as at launch.
        std::function<void()> startCalendar;
    };

    OnboardingArea(AreaServices services, SettingsArea& settings, AIArea& ai,
        std::shared_ptr<CalendarEventSource> calendarSource, Neighbours neighbours, QObject* parent = nullptr);

    bool hasCompletedOnboarding() const { return hasCompletedOnboarding_; }
    void setHasCompletedOnboarding(bool value);
    OnboardingFlow& flow() { return *flow_; }
    OnboardingFlow* flowObject() const { return flow_; }

    Q_INVOKABLE void finishOnboarding();
    // Applies the tier and local model chosen during onboarding and prepares
    // both in the background while the flow shows their progress.
    void applyDefaultModelSettings(TranscriptionTier tier, const std::string& localModelID);
    Q_INVOKABLE void resetOnboarding();
    // The first-run view's inputs for this computer, detected afresh.
    Q_INVOKABLE vondrel::OnboardingGateForm gateInputs() const;

signals:
    void hasCompletedOnboardingChanged();

private:
    void prepareWhisper(TranscriptionTier tier);
    void prepareLocalModel(const std::string& modelID);

    AreaServices services_;
    SettingsArea& settings_;
    AIArea& ai_;
    Neighbours neighbours_;
    bool hasCompletedOnboarding_ = false;
    // A child of the area.
    OnboardingFlow* flow_ = nullptr;
};

} // namespace vondrel
