#include "VondrelMac/tests/qml/WindowStateTestSupport.h"

#include "VondrelMac/AI/AIArea.h"
#include "VondrelMac/Calendar/CalendarArea.h"
#include "VondrelMac/Records/MeetingBrief.h"
#include "VondrelMac/State/AppState.h"

#include <chrono>

namespace vondrel {

WindowStateTestSupport::WindowStateTestSupport(AppState& state, QObject* parent)
    : QObject(parent)
    , state_(state)
{
}

void WindowStateTestSupport::showBrief(const QString& meetingTitle)
{
    MeetingBrief brief;
    brief.id = platform::Uuid::random();
    brief.meetingTitle = meetingTitle.toStdString();
    brief.attendees = {"Ana"};
    brief.generatedAt = std::chrono::system_clock::now();
    brief.content = "Last time: the budget.";
    state_.calendar().setActiveBrief(std::move(brief));
}

void WindowStateTestSupport::setLocalModelStatus(const QVariant& status)
{
    if (status.typeId() == QMetaType::QString)
        state_.ai().setLocalModelStatus(status.toString().toStdString());
    else
        state_.ai().setLocalModelStatus(std::nullopt);
}

} // namespace vondrel
