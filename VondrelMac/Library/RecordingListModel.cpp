/*
 * Turns each recording into a map of named values and leaves the handling of rows to the base
 * model. setRecordings() builds the complete list and passes it to setItems(), while data() and
 * roleNames() give the base the same role table, so both go by the same names.
 */
#include "VondrelMac/Library/RecordingListModel.h"

#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelMac/Records/MeetingDay.h"

#include <QStringList>
#include <QVariantMap>

namespace vondrel {

namespace {

// Each role's name, which is also the key of the row's item.
const QHash<int, QByteArray>& fieldRoles()
{
    using M = RecordingListModel;
    // These names must match the keys that item() writes. A new field therefore needs an entry in
    // the enum, in this table and in item().
    static const QHash<int, QByteArray> roles = {{M::IdRole, "id"}, {M::TitleRole, "title"}, {M::SourceRole, "source"},
        {M::RelativeTimeRole, "relativeTime"}, {M::DurationLabelRole, "durationLabel"}, {M::PreviewRole, "preview"},
        {M::SpeakerInitialsRole, "speakerInitials"}, {M::DateRole, "date"}, {M::WhenTextRole, "whenText"},
        {M::DayTextRole, "dayText"}, {M::DayRole, "day"}};
    return roles;
}

QVariantMap item(const RecordingDisplay& r, platform::Date now)
{
    QStringList initials;
    for (const auto& i : r.speakerInitials)
        initials << QString::fromStdString(i);
    // Converted together with its length below, so no terminating null is needed.
    const auto source = rawValue(r.source);
    // Optional text is empty when absent; the date is seconds since 2001-01-01.
    return {{"id", QString::fromStdString(r.id.toString())}, {"title", QString::fromStdString(r.title)},
        {"source", QString::fromUtf8(source.data(), static_cast<qsizetype>(source.size()))},
        {"relativeTime", QString::fromStdString(r.relativeTime)}, {"durationLabel", QString::fromStdString(r.durationLabel)},
        {"preview", r.preview ? QString::fromStdString(*r.preview) : QString()}, {"speakerInitials", initials},
        {"date", platform::secondsSinceReferenceDate(r.date)},
        {"whenText", QString::fromStdString(MeetingDay::whenText(r.relativeTime, r.date, now))},
        {"dayText", QString::fromStdString(MeetingDay::dayText(r.date, now))}, {"day", qint64(MeetingDay::dayNumber(r.date))}};
}

} // namespace

// The day texts are worked out here against `now` and stored in the rows. They do not move on by
// themselves: after midnight they change only when this is called again with a later time.
void RecordingListModel::setRecordings(const std::vector<RecordingDisplay>& recordings, platform::Date now)
{
    QVariantList items;
    items.reserve(static_cast<qsizetype>(recordings.size()));
    for (const auto& recording : recordings)
        items << item(recording, now);
    setItems(items);
}

QVariant RecordingListModel::data(const QModelIndex& index, int role) const
{
    return fieldData(index, role, fieldRoles());
}

QHash<int, QByteArray> RecordingListModel::roleNames() const
{
    return roleNamesWith(fieldRoles());
}

} // namespace vondrel
