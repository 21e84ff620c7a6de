#include "VondrelMac/Recording/LiveSuggestionListModel.h"

#include "VondrelMac/Records/LiveSuggestion.h"

namespace vondrel {

void LiveSuggestionListModel::setSuggestions(const std::vector<LiveSuggestion>& suggestions)
{
    const int before = count();
    beginResetModel();
    rows_ = suggestions;
    endResetModel();
    if (count() != before)
        emit countChanged();
}

int LiveSuggestionListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant LiveSuggestionListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const LiveSuggestion& row = rows_[static_cast<size_t>(index.row())];
    switch (role) {
    case IdRole: return QString::fromStdString(row.id.toString());
    case IconRole: return QString::fromStdString(row.icon);
    case CategoryRole: return QString::fromStdString(row.category);
    case TextRole: return QString::fromStdString(row.text);
    case TimestampRole: return QString::fromStdString(row.timestamp);
    default: return {};
    }
}

QHash<int, QByteArray> LiveSuggestionListModel::roleNames() const
{
    return {{IdRole, "id"}, {IconRole, "icon"}, {CategoryRole, "category"}, {TextRole, "text"}, {TimestampRole, "timestamp"}};
}

} // namespace vondrel
