#include "VondrelMac/Recording/LiveSuggestionListModel.h"

#include <QVariantMap>

namespace vondrel {

namespace {

// Each role's name, which is also the key of the row's item.
const QHash<int, QByteArray>& suggestionRoles()
{
    using M = LiveSuggestionListModel;
    static const QHash<int, QByteArray> roles = {{M::IdRole, "id"}, {M::IconRole, "icon"},
        {M::CategoryRole, "category"}, {M::TextRole, "text"}, {M::TimestampRole, "timestamp"}};
    return roles;
}

} // namespace

void LiveSuggestionListModel::setSuggestions(const std::vector<LiveSuggestion>& suggestions)
{
    QVariantList items;
    items.reserve(static_cast<qsizetype>(suggestions.size()));
    for (const LiveSuggestion& row : suggestions)
        items << QVariantMap{{"id", QString::fromStdString(row.id.toString())}, {"icon", QString::fromStdString(row.icon)},
            {"category", QString::fromStdString(row.category)}, {"text", QString::fromStdString(row.text)},
            {"timestamp", QString::fromStdString(row.timestamp)}};
    // Each answer is a fresh set of insights, shown afresh.
    resetItems(items);
}

QVariant LiveSuggestionListModel::data(const QModelIndex& index, int role) const
{
    return fieldData(index, role, suggestionRoles());
}

QHash<int, QByteArray> LiveSuggestionListModel::roleNames() const
{
    return suggestionRoles();
}

} // namespace vondrel
