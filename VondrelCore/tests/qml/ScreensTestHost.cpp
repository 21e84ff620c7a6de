/*
 * Gives the QML tests a recorder for the signals of a view and a phone onboarding flow with
 * scripted answers. The host keeps its own pointers to the stub and the account that the flow
 * works on, so a test can change the answers or read the stub's record while the flow runs. Calls
 * about the stub or the account need a flow made by makePhoneFlow first.
 */
#include "ScreensTestHost.h"

#include "ScriptedAccountResolver.h"
#include "SignalRecorder.h"

#include "VondrelCore/Cloud/CloudKitSync.h"
#include "VondrelCore/Onboarding/StubiOSPermissionResolver.h"
#include "VondrelCore/Onboarding/iOSOnboardingFlow.h"

#include <QQmlEngine>

using namespace vondrel;

ScreensTestHost::ScreensTestHost(QObject* parent)
    : QObject(parent)
{
}

// Defined here, where the flow's full type is known: the header only declares it, and a unique_ptr
// can't delete an incomplete type.
ScreensTestHost::~ScreensTestHost() = default;

// The pointer to the recorder turns null when the view has deleted it, so the delete is harmless
// then. Otherwise it stops the old recorder before the list is emptied.
void ScreensTestHost::watch(QObject* view)
{
    // The recorder lives on the view, so it goes with it.
    delete recorder_.data();
    calls_.clear();
    emit callsChanged();
    recorder_ = new SignalRecorder(view, [this](const QString& call) {
        calls_ << call;
        emit callsChanged();
    });
}

// The answer is parsed first, so an unknown text returns null and leaves the previous flow, stub
// and account as they were.
QObject* ScreensTestHost::makePhoneFlow(const QString& microphoneAnswer)
{
    const auto answer = fromRawValue<iOSPermissionStatus>(microphoneAnswer.toStdString());
    if (!answer)
        return nullptr;
    // The old flow goes before the stub and the account it was built on are replaced.
    flow_.reset();
    stub_ = std::make_shared<StubiOSPermissionResolver>(iOSPermissionStatus::notDetermined,
        iOSPermissionStatus::notDetermined, false, *answer, iOSPermissionStatus::notDetermined);
    account_ = std::make_shared<ScriptedAccountResolver>();
    flow_ = std::make_unique<iOSOnboardingFlow>(stub_, std::make_shared<CloudKitSync>(account_));
    // The flow has no parent, so the QML engine would otherwise claim it and could collect an
    // object that flow_ also deletes.
    QQmlEngine::setObjectOwnership(flow_.get(), QQmlEngine::CppOwnership);
    return flow_.get();
}

void ScreensTestHost::setAccountAnswer(const QString& answer)
{
    static const std::pair<const char*, CKAccountStatus> answers[] = {
        {"available", CKAccountStatus::available},
        {"noAccount", CKAccountStatus::noAccount},
        {"restricted", CKAccountStatus::restricted},
        {"temporarilyUnavailable", CKAccountStatus::temporarilyUnavailable},
        {"couldNotDetermine", CKAccountStatus::couldNotDetermine},
    };
    for (const auto& [name, status] : answers) {
        // The comparison is exact: "available" sets a status, while "Available" falls through and
        // becomes the text of a failure.
        if (answer == QLatin1String(name)) {
            account_->answer(status);
            return;
        }
    }
    account_->fail(answer.toStdString());
}

QString ScreensTestHost::stubMicrophone() const
{
    const std::string_view raw = rawValue(stub_->microphone.load());
    // A string_view need not end in a zero byte, so the size is passed along.
    return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}

bool ScreensTestHost::stubAcknowledged() const
{
    return stub_->callObserverAck.load();
}
