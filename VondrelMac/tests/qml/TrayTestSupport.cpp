#include "VondrelMac/tests/qml/TrayTestSupport.h"

#include "Platform/Concurrency/ManualClock.h"
#include "VondrelCore/Calendar/CalendarEvent.h"
#include "VondrelMac/Tray/MenuBarModel.h"

#include <QDateTime>

#include <chrono>

namespace {

std::chrono::system_clock::time_point localTime(int hour, int minute)
{
    const QDateTime time(QDate(2024, 3, 4), QTime(hour, minute));
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
}

} // namespace

struct TrayTestSupport::World {
    bool recording = false;
    std::optional<std::string> recordingTitle;
    std::vector<vondrel::CalendarEvent> events;
    QStringList calls;

    void set(const QVariantMap& world)
    {
        recording = world.value("recording").toBool();
        const QString title = world.value("recordingTitle").toString();
        recordingTitle = title.isEmpty() ? std::nullopt : std::optional(title.toStdString());
        events.clear();
        if (!world.value("meeting").toBool())
            return;
        vondrel::CalendarEvent event;
        event.id = "work/sync";
        event.title = "Weekly sync";
        event.startDate = localTime(9, 0);
        event.endDate = localTime(9, 30);
        for (const QString& name : world.value("attendees").toStringList())
            event.attendeeNames.push_back(name.toStdString());
        if (const QString link = world.value("link").toString(); !link.isEmpty())
            event.meetingURL = link.toStdString();
        events.push_back(event);
    }
};

TrayTestSupport::~TrayTestSupport() = default;

vondrel::MenuBarModel* TrayTestSupport::make(const QVariantMap& world)
{
    auto shown = std::make_shared<World>();
    shown->set(world);
    auto* model = new vondrel::MenuBarModel(
        {
            .upcomingEvents = [shown]() -> const std::vector<vondrel::CalendarEvent>& { return shown->events; },
            .isRecording = [shown] { return shown->recording; },
            .recordingElapsedSeconds = [] { return int64_t(62 * 60 + 5); },
            .liveRecordingTitle = [shown] { return shown->recordingTitle; },
            .toggleRecording = [shown] { shown->calls.append("toggleRecording"); },
            .startRecording = [shown](const vondrel::CalendarEvent& event) {
                shown->calls.append("startRecording " + QString::fromStdString(event.title));
            },
            .openMeetingLink = [shown](const vondrel::CalendarEvent& event) {
                shown->calls.append("openMeetingLink " + QString::fromStdString(event.meetingURL.value_or("")));
            },
        },
        std::make_shared<platform::ManualClock>(localTime(8, 50)), this);
    worlds_[model] = shown;
    return model;
}

void TrayTestSupport::change(vondrel::MenuBarModel* model, const QVariantMap& world)
{
    worlds_.at(model)->set(world);
    emit model->changed();
}

QStringList TrayTestSupport::calls(vondrel::MenuBarModel* model) const
{
    return worlds_.at(model)->calls;
}
