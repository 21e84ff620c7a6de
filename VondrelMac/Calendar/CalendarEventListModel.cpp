/*
 * Turns calendar events into list rows for QML by way of one keyed map per event. setEvents builds
 * the maps with item and hands the full list to setItems of the base, which holds the rows. Reads
 * come back through data, where the role table translates a role number into the key of the map,
 * so the names in that table and the keys written by item have to stay the same.
 */
#include "VondrelMac/Calendar/CalendarEventListModel.h"

#include <QDateTime>
#include <QStringList>
#include <QVariantMap>

namespace vondrel {

namespace {

// Each role's name, which is also the key of the row's item.
const QHash<int, QByteArray>& fieldRoles()
{
    using M = CalendarEventListModel;
    // Built on the first call and kept for the life of the program, so handing out a reference is
    // sound.
    static const QHash<int, QByteArray> roles = {{M::IdRole, "id"}, {M::TitleRole, "title"},
        {M::StartDateRole, "startDate"}, {M::EndDateRole, "endDate"}, {M::IsAllDayRole, "isAllDay"},
        {M::AttendeeNamesRole, "attendeeNames"}, {M::AttendeeEmailsRole, "attendeeEmails"},
        {M::MeetingURLRole, "meetingURL"}, {M::HasMeetingLinkRole, "hasMeetingLink"}};
    return roles;
}

QDateTime dateTime(CalendarEvent::TimePoint date)
{
    // Anything finer than a millisecond is dropped here, and the resulting QDateTime is in local
    // time.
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

QVariantMap item(const CalendarEvent& event)
{
    // A new field needs its key here, an entry in fieldRoles and a value in the Role enum.
    return {{"id", QString::fromStdString(event.id)}, {"title", QString::fromStdString(event.title)},
        {"startDate", dateTime(event.startDate)}, {"endDate", dateTime(event.endDate)}, {"isAllDay", event.isAllDay},
        {"attendeeNames", texts(event.attendeeNames)}, {"attendeeEmails", texts(event.attendeeEmails)},
        {"meetingURL", QString::fromStdString(event.meetingURL.value_or(std::string()))},
        {"hasMeetingLink", event.hasMeetingLink()}};
}

} // namespace

void CalendarEventListModel::setEvents(const std::vector<CalendarEvent>& events)
{
    QVariantList items;
    items.reserve(static_cast<qsizetype>(events.size()));
    for (const auto& event : events)
        items << item(event);
    setItems(items);
}

QVariant CalendarEventListModel::data(const QModelIndex& index, int role) const
{
    return fieldData(index, role, fieldRoles());
}

QHash<int, QByteArray> CalendarEventListModel::roleNames() const
{
    return roleNamesWith(fieldRoles());
}

} // namespace vondrel
