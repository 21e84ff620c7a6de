/*
 * Builds one keyed map per calendar from two inputs that arrive separately: the calendars and the
 * set of enabled ids. Each setter stores its input and calls showCalendars, which joins both into
 * the rows passed to setItems, so the setters may be called in either order.
 */
#include "VondrelMac/Calendar/CalendarListModel.h"

#include "VondrelCore/Theme/VondrelColors.h"

#include <QVariantMap>

namespace vondrel {

namespace {

// Each role's name, which is also the key of the row's item.
const QHash<int, QByteArray>& calendarRoles()
{
    using M = CalendarListModel;
    static const QHash<int, QByteArray> roles
        = {{M::IdRole, "id"}, {M::TitleRole, "title"}, {M::ColorRole, "color"}, {M::EnabledRole, "enabled"}};
    return roles;
}

} // namespace

void CalendarListModel::setCalendars(const std::vector<CalendarInfo>& calendars)
{
    // An equal list leaves early, so no rows are rebuilt; setEnabledIDs does the same for an equal
    // set.
    if (calendars == calendars_)
        return;
    calendars_ = calendars;
    showCalendars();
}

void CalendarListModel::setEnabledIDs(const std::optional<std::set<std::string>>& ids)
{
    if (ids == enabledIDs_)
        return;
    enabledIDs_ = ids;
    showCalendars();
}

void CalendarListModel::showCalendars()
{
    QVariantList items;
    items.reserve(static_cast<qsizetype>(calendars_.size()));
    // With the set {"a"}, calendar "a" is enabled and "b" is not; an empty set enables none,
    // unlike an absent one. Ids that match no calendar stay stored and take effect if such a
    // calendar appears later.
    for (const CalendarInfo& calendar : calendars_)
        items << QVariantMap{{"id", QString::fromStdString(calendar.id)}, {"title", QString::fromStdString(calendar.title)},
            // Leniently: a source's colour text that holds no hex digits is black.
            {"color", VondrelColors::fromHexLenient(QString::fromStdString(calendar.colorHex))},
            {"enabled", !enabledIDs_ || enabledIDs_->contains(calendar.id)}};
    setItems(items);
}

QVariant CalendarListModel::data(const QModelIndex& index, int role) const
{
    return fieldData(index, role, calendarRoles());
}

QHash<int, QByteArray> CalendarListModel::roleNames() const
{
    return calendarRoles();
}

QList<int> CalendarListModel::changedRoles(const QVariant& before, const QVariant& after) const
{
    return changedFieldRoles(before, after, calendarRoles());
}

} // namespace vondrel
