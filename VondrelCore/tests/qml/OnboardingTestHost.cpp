/*
 * Builds onboarding flows for the QML tests, each over its own stub permission resolver and a
 * cloud sync that has no account. The resolver passes every question on to the stub and counts the
 * calendar ones in a counter object it shares with the host. That sharing is how a test reads the
 * counts after the flow has taken the resolver over. The remaining methods make test data: option
 * maps, numbered folders and small files.
 */
#include "OnboardingTestHost.h"

#include "VondrelCore/Cloud/CloudKitSync.h"
#include "VondrelCore/Onboarding/OnboardingFlow.h"
#include "VondrelCore/Onboarding/OnboardingOptions.h"
#include "VondrelCore/Onboarding/StubPermissionResolver.h"
#include "VondrelCore/Support/RawValues.h"

#include <QDir>
#include <QFile>

namespace {

using vondrel::PermissionStatus;

// The stub's answers, counting the calendar requests it is asked.
class CountingResolver final : public vondrel::PermissionResolver {
public:
    // The calendar answers are not among the stub's constructor arguments, so they are set on its
    // fields in the body. That has to happen before the first question, and the constructor is the
    // last place where that is certain.
    CountingResolver(PermissionStatus calendar, bool grantsCalendar, std::shared_ptr<OnboardingTestHost::CalendarCounts> counts)
        : stub_(PermissionStatus::notDetermined, PermissionStatus::notDetermined, PermissionStatus::granted,
              PermissionStatus::granted)
        , counts_(std::move(counts))
    {
        stub_.calendar = calendar;
        stub_.requestCalendarResult = grantsCalendar;
    }

    PermissionStatus screenRecordingStatus() override { return stub_.screenRecordingStatus(); }
    PermissionStatus requestScreenRecording() override { return stub_.requestScreenRecording(); }
    PermissionStatus microphoneStatus() override { return stub_.microphoneStatus(); }
    PermissionStatus requestMicrophone() override { return stub_.requestMicrophone(); }
    PermissionStatus calendarStatus() override
    {
        const auto status = stub_.calendarStatus();
        // The counters are atomic, so a test may read them while another thread is asking.
        ++counts_->queries;
        return status;
    }
    bool requestCalendarAccess() override
    {
        const bool granted = stub_.requestCalendarAccess();
        ++counts_->requests;
        return granted;
    }

private:
    vondrel::StubPermissionResolver stub_;
    std::shared_ptr<OnboardingTestHost::CalendarCounts> counts_;
};

// No cloud account: the window never asks for one.
class NoAccount final : public vondrel::CloudKitSync::AccountResolver {
public:
    vondrel::CKAccountStatus accountStatus() override { return vondrel::CKAccountStatus::noAccount; }
};

} // namespace

// The members are built before the body runs, so scratch_ already has its path here. The variable
// holds for the whole process, not just for this host.
OnboardingTestHost::OnboardingTestHost(QObject* parent)
    : QObject(parent)
    , calendarCounts_(std::make_shared<CalendarCounts>())
{
    // Never the user's own documents folder.
    qputenv("XDG_DOCUMENTS_DIR", scratch_.filePath(QStringLiteral("Documents")).toLocal8Bit());
}

OnboardingTestHost::~OnboardingTestHost() = default;

vondrel::OnboardingFlow* OnboardingTestHost::makeFlow(const QString& calendarStatus, bool grantsCalendar)
{
    // A text that is no raw value of PermissionStatus gives an empty optional, and the flow then
    // starts from notDetermined instead of failing.
    const auto status = platform::fromRawValue<PermissionStatus>(calendarStatus.toStdString());
    // A new counter object instead of zeroing the old one: the resolver of an earlier flow keeps
    // its own, so its late calls can't leak into the new counts.
    calendarCounts_ = std::make_shared<CalendarCounts>();
    auto resolver = std::make_shared<CountingResolver>(
        status.value_or(PermissionStatus::notDetermined), grantsCalendar, calendarCounts_);
    // The parent makes the host delete the flow, and it also keeps the QML engine from taking
    // ownership of a pointer returned by an invokable method.
    return new vondrel::OnboardingFlow(
        std::move(resolver), std::make_unique<vondrel::CloudKitSync>(std::make_shared<NoAccount>()), this);
}

void OnboardingTestHost::giveCalendars(vondrel::OnboardingFlow* flow, int count) const
{
    // The count is captured by value, because the flow may call the function long after this
    // method has returned.
    flow->setCalendarSource((QDir::homePath() + QStringLiteral("/.local/share/Vondrel/Calendars")).toStdString(), [count] { return count; });
}

QVariantList OnboardingTestHost::localModels(const QVariantList& ramNeeds) const
{
    QVariantList maps;
    for (const QVariant& need : ramNeeds) {
        vondrel::OnboardingModelOption option;
        option.ramRequiredGB = need.toLongLong();
        option.id = "model-" + std::to_string(option.ramRequiredGB);
        option.name = "Model " + std::to_string(option.ramRequiredGB);
        option.provider = "Test";
        option.parameterCount = "1B";
        // The cast comes before the division, so a need of 7 gives 3.5 and a need of 8 gives 4.0.
        // A need that is no number has become 0 above, giving "model-0" with a download of 0.
        option.downloadSizeGB = static_cast<double>(option.ramRequiredGB) / 2;
        maps.append(vondrel::onboardingModelOptionMap(option));
    }
    return maps;
}

QString OnboardingTestHost::scratchFolder()
{
    // The counter only rises, so the names run folder0, folder1 and so on, and no two calls on one
    // host share a folder.
    const QString path = scratch_.filePath(QStringLiteral("folder%1").arg(nextFolder_++));
    QDir().mkpath(path);
    return path;
}

bool OnboardingTestHost::makeFile(const QString& path) const
{
    // Opening for writing empties a file that already exists, and fails when the parent folder is
    // missing. A failed write returns -1, hence the comparison with 0.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("not a folder") > 0;
}

QString OnboardingTestHost::homePath() const
{
    return QDir::homePath();
}
