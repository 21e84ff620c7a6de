/*
 * Shows meeting popups for QML tests and tallies the actions they run in calls_, which every popup
 * made here shares. show() starts the tally afresh, followRecording() adds the stop action, and
 * calls() reads the counts.
 */
#include "VondrelMac/tests/qml/PopupTestSupport.h"

#include "Platform/Concurrency/ManualClock.h"
#include "VondrelMac/Calendar/MeetingPopupPanel.h"

#include <chrono>

QObject* PopupTestSupport::show(const QString& title, const QStringList& attendees, const QString& link)
{
    using namespace std::chrono;
    calls_.clear();
    vondrel::CalendarEvent event;
    event.id = "work/" + title.toStdString();
    event.title = title.toStdString();
    event.startDate = system_clock::now();
    event.endDate = event.startDate + minutes(30);
    for (const QString& name : attendees)
        event.attendeeNames.push_back(name.toStdString());
    if (!link.isEmpty())
        event.meetingURL = link.toStdString();
    // Having a parent keeps the panel out of the QML engine's garbage collection.
    auto* panel = new vondrel::MeetingPopupPanel(std::make_shared<platform::ManualClock>(), this);
    // count("join") returns a callback that adds one to "join"; it keeps the bare pointer, so pass
    // literals.
    const auto count = [this](const char* action) { return [this, action] { ++calls_[QString::fromLatin1(action)]; }; };
    panel->show(event, count("record"), count("join"), count("dismiss"));
    return panel;
}

void PopupTestSupport::followRecording(QObject* panel, const QString& recording)
{
    using Recording = vondrel::MeetingPopupPanel::Recording;
    // Any other text, a misspelling included, means none.
    const Recording state = recording == u"this" ? Recording::thisMeeting
        : recording == u"another"                ? Recording::anotherMeeting
                                                 : Recording::none;
    // `panel` must come from show(), as the cast gives null for other types.
    qobject_cast<vondrel::MeetingPopupPanel*>(panel)->followRecording(state, [this] { ++calls_[QStringLiteral("stop")]; });
}

int PopupTestSupport::calls(const QString& action) const
{
    const auto found = calls_.find(action);
    return found == calls_.end() ? 0 : found->second;
}
