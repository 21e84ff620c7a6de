/*
 * Exposes the row maps built by SidebarModel to QML, one role per key, on top of
 * IdentifiedRowsModel, which supplies the shared row handling.
 */
#include "VondrelMac/Sidebar/SidebarRowsModel.h"

#include <QVariantMap>

namespace vondrel {

namespace {

// Each role's name, which is also the key of the row's item.
const QHash<int, QByteArray>& sidebarRoles()
{
    using M = SidebarRowsModel;
    // The names must match the keys SidebarModel writes, letter for letter. A row carries only the
    // keys of its own list.
    static const QHash<int, QByteArray> roles = {{M::IdRole, "id"}, {M::KindRole, "kind"}, {M::FilterRole, "filter"},
        {M::ValueRole, "value"}, {M::LabelRole, "label"}, {M::NameRole, "name"},
        {M::ColorRole, "color"}, {M::CountRole, "count"}, {M::IsSelectedRole, "isSelected"},
        {M::IsRenamingRole, "isRenaming"}, {M::TextRole, "text"}, {M::SymbolRole, "symbol"},
        {M::ShowsSpinnerRole, "showsSpinner"}, {M::PercentTextRole, "percentText"}, {M::FractionRole, "fraction"}};
    return roles;
}

} // namespace

QVariant SidebarRowsModel::field(int row, const QString& key) const
{
    if (row < 0 || row >= count())
        return {};
    // Fetches the whole item from the base class; a key the row lacks gives an invalid QVariant,
    // as does a row out of range.
    return IdentifiedRowsModel::data(index(row), ItemRole).toMap().value(key);
}

QVariant SidebarRowsModel::data(const QModelIndex& index, int role) const
{
    return fieldData(index, role, sidebarRoles());
}

QHash<int, QByteArray> SidebarRowsModel::roleNames() const
{
    return roleNamesWith(sidebarRoles());
}

} // namespace vondrel
