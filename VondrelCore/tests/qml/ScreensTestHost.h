#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class ScriptedAccountResolver;
class SignalRecorder;

namespace vondrel {
class StubiOSPermissionResolver;
class iOSOnboardingFlow;
}

// What the settings page and the phone onboarding tests stand on: records
// every signal of the view under test, in order, and makes phone flows over
// a stub permission resolver and a scripted cloud account.
class ScreensTestHost : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)

public:
    explicit ScreensTestHost(QObject* parent = nullptr);
    ~ScreensTestHost() override;

    QStringList calls() const { return calls_; }

    // Records the view's signals from now on, forgetting what was recorded.
    Q_INVOKABLE void watch(QObject* view);

    // A new phone flow, replacing the one made before, over a new stub that
    // grants nothing yet and answers a microphone request with `raw`, and a
    // cloud account whose status cannot be determined.
    Q_INVOKABLE QObject* makePhoneFlow(const QString& microphoneAnswer = QStringLiteral("granted"));
    // What the account answers from now on: "available", "noAccount",
    // "restricted", "temporarilyUnavailable", "couldNotDetermine", or any
    // other text, which the resolver throws.
    Q_INVOKABLE void setAccountAnswer(const QString& answer);
    // The stub's own record of the microphone and the acknowledgement.
    Q_INVOKABLE QString stubMicrophone() const;
    Q_INVOKABLE bool stubAcknowledged() const;

signals:
    void callsChanged();

private:
    QStringList calls_;
    QPointer<SignalRecorder> recorder_;
    std::shared_ptr<vondrel::StubiOSPermissionResolver> stub_;
    std::shared_ptr<ScriptedAccountResolver> account_;
    std::unique_ptr<vondrel::iOSOnboardingFlow> flow_;
};
