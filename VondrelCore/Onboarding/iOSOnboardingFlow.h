#pragma once

#include "VondrelCore/Cloud/CloudKitSync.h"
#include "VondrelCore/Onboarding/iOSOnboardingStep.h"
#include "VondrelCore/Onboarding/iOSPermissionResolver.h"
#include "VondrelCore/Threading/BackgroundTasks.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>

namespace vondrel {

// The phone first run's state: the step shown, the cloud account check, the
// microphone permission and the phone-call explanation's acknowledgement.
// It stores nothing; finishing is the embedding application's business.
// Enumerations cross into QML as their raw values. GUI thread only: the
// resolver's blocking answers are awaited on worker threads and published
// here, the last to arrive winning.
class iOSOnboardingFlow : public QObject {
    Q_OBJECT
    // QML type names begin with a capital.
    QML_NAMED_ELEMENT(IOSOnboardingFlow)
    QML_UNCREATABLE("The phone first run is made by the application that embeds it")
    Q_PROPERTY(QString currentStep READ currentStepRaw WRITE setCurrentStepRaw NOTIFY currentStepChanged)
    Q_PROPERTY(int stepIndex READ stepIndex NOTIFY currentStepChanged)
    Q_PROPERTY(bool iCloudOK READ iCloudOK WRITE setICloudOK NOTIFY iCloudOKChanged)
    Q_PROPERTY(QString microphoneStatus READ microphoneStatusRaw WRITE setMicrophoneStatusRaw
            NOTIFY microphoneStatusChanged)
    Q_PROPERTY(bool callObserverAcknowledged READ callObserverAcknowledged WRITE setCallObserverAcknowledged
            NOTIFY callObserverAcknowledgedChanged)
    Q_PROPERTY(bool canAdvance READ canAdvance NOTIFY canAdvanceChanged)
    Q_PROPERTY(bool isComplete READ isComplete NOTIFY currentStepChanged)

public:
    // Keeps the resolver and the account-status object, or makes one over the
    // default account resolver.
    explicit iOSOnboardingFlow(std::shared_ptr<iOSPermissionResolver> permissions,
        std::shared_ptr<CloudKitSync> cloudKit = nullptr, QObject* parent = nullptr);
    ~iOSOnboardingFlow() override;

    iOSPermissionResolver& permissions() const { return *permissions_; }
    CloudKitSync& cloudKit() const { return *cloudKit_; }

    iOSOnboardingStep currentStep() const { return currentStep_; }
    void setCurrentStep(iOSOnboardingStep step);
    QString currentStepRaw() const;
    // An unknown raw value changes nothing.
    void setCurrentStepRaw(const QString& raw);
    int stepIndex() const { return static_cast<int>(currentStep_); }
    // One step forward or back, whatever canAdvance says; nothing at either end.
    Q_INVOKABLE void advance();
    Q_INVOKABLE void back();

    bool iCloudOK() const { return iCloudOK_; }
    void setICloudOK(bool ok);
    iOSPermissionStatus microphoneStatus() const { return microphoneStatus_; }
    void setMicrophoneStatus(iOSPermissionStatus status);
    QString microphoneStatusRaw() const;
    void setMicrophoneStatusRaw(const QString& raw);
    bool callObserverAcknowledged() const { return callObserverAcknowledged_; }
    void setCallObserverAcknowledged(bool acknowledged);

    // Whether the current step lets the user move on.
    bool canAdvance() const;
    bool isComplete() const { return currentStep_ == iOSOnboardingStep::complete; }

    // Refreshes the account status, then sets iCloudOK to whether it is ok,
    // every time (so a later check can turn it false); then `finished`.
    void checkICloud(std::function<void()> finished);
    Q_INVOKABLE void checkICloud() { checkICloud({}); }
    // Publishes the status the resolver's request answers; then `finished`.
    void requestMicrophone(std::function<void()> finished);
    Q_INVOKABLE void requestMicrophone() { requestMicrophone({}); }
    // Records the acknowledgement with the resolver, then sets it here.
    void acknowledgeCallObserver(std::function<void()> finished);
    Q_INVOKABLE void acknowledgeCallObserver() { acknowledgeCallObserver({}); }

    // For tests: turns the event loop until every resolver call has been
    // answered and published; false on timeout.
    bool waitForPermissionAnswers(std::chrono::milliseconds timeout);

signals:
    void currentStepChanged();
    void iCloudOKChanged();
    void microphoneStatusChanged();
    void callObserverAcknowledgedChanged();
    void canAdvanceChanged();

private:
    iOSOnboardingStep currentStep_ = iOSOnboardingStep::welcome;
    bool iCloudOK_ = false;
    iOSPermissionStatus microphoneStatus_ = iOSPermissionStatus::notDetermined;
    bool callObserverAcknowledged_ = false;
    std::shared_ptr<iOSPermissionResolver> permissions_;
    std::shared_ptr<CloudKitSync> cloudKit_;
    // Last: its workers are joined before the rest goes.
    BackgroundTasks background_;
};

} // namespace vondrel
