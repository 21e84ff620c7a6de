#include "VondrelMac/Calendar/CalendarEventListModel.h"

#include <QDateTime>
#include <QStringList>

namespace vondrel {

namespace {

QDateTime dateTime(CalendarEvent::TimePoint date)
{
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
}

QStringList texts(const std::vector<std::string>& values)
{
    QStringList out;
    for (const auto& value : values)
        out << QString::fromStdString(value);
    return out;
}

} // namespace

void CalendarEventListModel::setEvents(const std::vector<CalendarEvent>& events)
{
    if (events == events_)
        return;
    const int before = rowCount();
    beginResetModel();
    events_ = events;
    endResetModel();
    if (rowCount() != before)
        emit countChanged();
}

int CalendarEventListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(events_.size());
}

QVariant CalendarEventListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const CalendarEvent& event = events_[static_cast<size_t>(index.row())];
    switch (role) {
    case IdRole: return QString::fromStdString(event.id);
    case TitleRole: return QString::fromStdString(event.title);
    case StartDateRole: return dateTime(event.startDate);
    case EndDateRole: return dateTime(event.endDate);
    case IsAllDayRole: return event.isAllDay;
    case AttendeeNamesRole: return texts(event.attendeeNames);
    case AttendeeEmailsRole: return texts(event.attendeeEmails);
    case MeetingURLRole: return QString::fromStdString(event.meetingURL.value_or(std::string()));
    case HasMeetingLinkRole: return event.hasMeetingLink();
    default: return {};
    }
}

QHash<int, QByteArray> CalendarEventListModel::roleNames() const
{
    return {{IdRole, "id"}, {TitleRole, "title"}, {StartDateRole, "startDate"}, {EndDateRole, "endDate"},
        {IsAllDayRole, "isAllDay"}, {AttendeeNamesRole, "attendeeNames"}, {AttendeeEmailsRole, "attendeeEmails"},
        {MeetingURLRole, "meetingURL"}, {HasMeetingLinkRole, "hasMeetingLink"}};
}

} // namespace vondrel
