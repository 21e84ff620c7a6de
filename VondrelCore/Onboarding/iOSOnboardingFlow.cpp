/*
 * Holds the state of the phone's first run and tells QML when it changes. Setters store a value
 * and signal only on a real change, and the signals that can affect `canAdvance` are forwarded to
 * its own. The account check and the permission requests finish later and report through the same
 * setters, so a bound button follows them without further wiring.
 */
#include "VondrelCore/Onboarding/iOSOnboardingFlow.h"

#include "VondrelCore/Onboarding/RawValueText.h"
#include "VondrelCore/Onboarding/ResolverQuestion.h"

#include <QPointer>

namespace vondrel {

iOSOnboardingFlow::iOSOnboardingFlow(
    std::shared_ptr<iOSPermissionResolver> permissions, std::shared_ptr<CloudKitSync> cloudKit, QObject* parent)
    : QObject(parent)
    , permissions_(std::move(permissions))
    , cloudKit_(cloudKit ? std::move(cloudKit)
                         : std::make_shared<CloudKitSync>(std::make_shared<CloudKitSync::DefaultAccountResolver>()))
{
    // `canAdvance` is computed from these four values and stored nowhere, so each change must
    // announce it. A new input to `canAdvance` needs its signal in this list, or QML keeps showing
    // the old answer.
    for (auto changed : {&iOSOnboardingFlow::currentStepChanged, &iOSOnboardingFlow::iCloudOKChanged,
             &iOSOnboardingFlow::microphoneStatusChanged, &iOSOnboardingFlow::callObserverAcknowledgedChanged})
        connect(this, changed, this, &iOSOnboardingFlow::canAdvanceChanged);
}

iOSOnboardingFlow::~iOSOnboardingFlow() = default;

void iOSOnboardingFlow::setCurrentStep(iOSOnboardingStep step)
{
    if (currentStep_ == step)
        return;
    // Stored before the signal, since directly connected slots read the new step during the emit.
    currentStep_ = step;
    emit currentStepChanged();
}

QString iOSOnboardingFlow::currentStepRaw() const
{
    return rawText(currentStep_);
}

void iOSOnboardingFlow::setCurrentStepRaw(const QString& raw)
{
    if (auto step = fromRawText<iOSOnboardingStep>(raw))
        setCurrentStep(*step);
}

void iOSOnboardingFlow::advance()
{
    // The guard keeps the cast on a real enumerator: callObserverInfo is 3 and moves to complete,
    // 4, where it stops.
    if (currentStep_ != iOSOnboardingStep::complete)
        setCurrentStep(static_cast<iOSOnboardingStep>(stepIndex() + 1));
}

void iOSOnboardingFlow::back()
{
    // Welcome is 0, so a step back from it would give -1.
    if (currentStep_ != iOSOnboardingStep::welcome)
        setCurrentStep(static_cast<iOSOnboardingStep>(stepIndex() - 1));
}

void iOSOnboardingFlow::setICloudOK(bool ok)
{
    if (iCloudOK_ == ok)
        return;
    iCloudOK_ = ok;
    emit iCloudOKChanged();
}

void iOSOnboardingFlow::setMicrophoneStatus(iOSPermissionStatus status)
{
    if (microphoneStatus_ == status)
        return;
    microphoneStatus_ = status;
    emit microphoneStatusChanged();
}

QString iOSOnboardingFlow::microphoneStatusRaw() const
{
    return rawText(microphoneStatus_);
}

void iOSOnboardingFlow::setMicrophoneStatusRaw(const QString& raw)
{
    if (auto status = fromRawText<iOSPermissionStatus>(raw))
        setMicrophoneStatus(*status);
}

void iOSOnboardingFlow::setCallObserverAcknowledged(bool acknowledged)
{
    if (callObserverAcknowledged_ == acknowledged)
        return;
    callObserverAcknowledged_ = acknowledged;
    emit callObserverAcknowledgedChanged();
}

bool iOSOnboardingFlow::canAdvance() const
{
    switch (currentStep_) {
    case iOSOnboardingStep::welcome:
        return true;
    case iOSOnboardingStep::iCloudSync:
        return iCloudOK_;
    case iOSOnboardingStep::microphonePermission:
        // A denied or undetermined microphone holds this step.
        return microphoneStatus_ == iOSPermissionStatus::granted;
    case iOSOnboardingStep::callObserverInfo:
        return callObserverAcknowledged_;
    case iOSOnboardingStep::complete:
        break;
    }
    // Reached at complete, which has no step after it.
    return false;
}

void iOSOnboardingFlow::checkICloud(std::function<void()> finished)
{
    // The refresh may finish after the flow is gone; the guarded pointer then reads null and the
    // result is dropped.
    QPointer<iOSOnboardingFlow> self(this);
    cloudKit_->refresh([self, finished = std::move(finished)] {
        if (self)
            self->setICloudOK(self->cloudKit_->status().kind == CloudKitSync::Status::Kind::ok);
        // Runs even when the flow no longer exists, so `finished` must not rely on it.
        if (finished)
            finished();
    });
}

void iOSOnboardingFlow::requestMicrophone(std::function<void()> finished)
{
    // Capturing `this` relies on the flow also being the context: the answer is published only
    // while it lives. With a null resolver the status stays as it was and only `finished` runs.
    askResolver<iOSPermissionResolver, iOSPermissionStatus>(background_, this, "iOSOnboardingFlow.requestMicrophone",
        permissions_, [](iOSPermissionResolver& resolver) { return resolver.requestMicrophone(); },
        [this](iOSPermissionStatus status) { setMicrophoneStatus(status); }, std::move(finished));
}

void iOSOnboardingFlow::acknowledgeCallObserver(std::function<void()> finished)
{
    askResolver<iOSPermissionResolver, bool>(background_, this, "iOSOnboardingFlow.acknowledgeCallObserver",
        permissions_,
        [](iOSPermissionResolver& resolver) {
            resolver.acknowledgeCallObserver();
            // The resolver's call returns nothing, so true stands as the answer, given only once
            // the call has returned.
            return true;
        },
        [this](bool acknowledged) { setCallObserverAcknowledged(acknowledged); }, std::move(finished));
}

bool iOSOnboardingFlow::waitForPermissionAnswers(std::chrono::milliseconds timeout)
{
    return background_.waitUntilIdle(timeout);
}

} // namespace vondrel
