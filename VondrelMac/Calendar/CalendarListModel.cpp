#include "VondrelMac/Calendar/CalendarListModel.h"

#include "VondrelCore/Theme/VondrelColors.h"

namespace vondrel {

void CalendarListModel::setCalendars(const std::vector<CalendarInfo>& calendars)
{
    if (calendars == calendars_)
        return;
    const int before = rowCount();
    beginResetModel();
    calendars_ = calendars;
    endResetModel();
    if (rowCount() != before)
        emit countChanged();
}

void CalendarListModel::setEnabledIDs(const std::optional<std::set<std::string>>& ids)
{
    if (ids == enabledIDs_)
        return;
    enabledIDs_ = ids;
    if (!calendars_.empty())
        emit dataChanged(index(0), index(rowCount() - 1), {EnabledRole});
}

int CalendarListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(calendars_.size());
}

QVariant CalendarListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const CalendarInfo& calendar = calendars_[static_cast<size_t>(index.row())];
    switch (role) {
    case IdRole: return QString::fromStdString(calendar.id);
    case TitleRole: return QString::fromStdString(calendar.title);
    // Leniently: a source's colour text that holds no hex digits is black.
    case ColorRole: return VondrelColors::fromHexLenient(QString::fromStdString(calendar.colorHex));
    case EnabledRole: return !enabledIDs_ || enabledIDs_->contains(calendar.id);
    default: return {};
    }
}

QHash<int, QByteArray> CalendarListModel::roleNames() const
{
    return {{IdRole, "id"}, {TitleRole, "title"}, {ColorRole, "color"}, {EnabledRole, "enabled"}};
}

} // namespace vondrel
