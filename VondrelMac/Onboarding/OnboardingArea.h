#pragma once

#include "Platform/Concurrency/CancellationToken.h"
#include "VondrelCore/Onboarding/TranscriptionTier.h"
#include "VondrelMac/Areas/AreaSupport.h"
#include "VondrelMac/Onboarding/OnboardingGateForm.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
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
        // Stores the recordings folder; one that already holds a library
        // brings it along, any other gets the library written there.
        std::function<void(const std::filesystem::path&)> changeRecordingsFolder;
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

    // Applies the chosen recording mode and recordings folder and ends the
    // first run; a folder that cannot be made is reported and nothing changes.
    Q_INVOKABLE void finishOnboarding();
    // Applies the tier and local model chosen during onboarding and prepares
    // both in the background while the flow shows their progress. A later
    // call supersedes the earlier ones: their reports stop, the transfer of
    // another model is cancelled (what arrived is kept for a resume), and
    // only the model chosen last is activated. After a failure it is the
    // retry. A Whisper model already loading or loaded, and a local model
    // the server already runs, are left as they are. Without an inference
    // engine, installed or installable, the local model is neither
    // downloaded nor started: its row says what to install.
    void applyDefaultModelSettings(TranscriptionTier tier, const std::string& localModelID);
    // The same for the first-run view, with the tier's raw value.
    Q_INVOKABLE void startDownloads(const QString& tierRaw, const QString& modelID);
    Q_INVOKABLE void resetOnboarding();
    // The first-run view's inputs for this computer, detected afresh.
    Q_INVOKABLE vondrel::OnboardingGateForm gateInputs() const;

signals:
    void hasCompletedOnboardingChanged();

private:
    // One preparation of a model; a newer one replaces it and bumps the
    // generation, and a task reports only while its generation is current.
    struct Preparation {
        uint64_t generation = 0;
        std::string model;
        bool running = false;
        // Cancelled when the preparation is superseded.
        platform::CancellationToken stop;
        // Ready once its task has ended.
        std::shared_future<void> ended;
    };

    void prepareWhisper(const std::string& modelName);
    void prepareLocalModel(const std::string& modelID);
    // Stops both preparations' reports and their tasks.
    void supersedePreparations();
    // Why the model's download ended without a file.
    std::string downloadFailure(const std::string& modelID) const;

    AreaServices services_;
    SettingsArea& settings_;
    AIArea& ai_;
    Neighbours neighbours_;
    bool hasCompletedOnboarding_ = false;
    Preparation whisper_;
    Preparation localModel_;
    // A child of the area.
    OnboardingFlow* flow_ = nullptr;
};

} // namespace vondrel
