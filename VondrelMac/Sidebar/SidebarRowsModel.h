#pragma once

#include "VondrelCore/Panes/IdentifiedRowsModel.h"

#include <QtQml/qqmlregistration.h>

namespace vondrel {

// One list of the sidebar's rows (filters, folders, people or status),
// kept by SidebarModel. Each key of a row's item is a role of its own, so
// delegates take typed required properties; a row uses the keys of its kind:
// filter rows filter, value, symbol, label, count, isSelected; folder rows
// value (the folder's id), name, symbol, color, count, isSelected, isRenaming;
// person rows value (the name), name, color, count, isSelected; status
// rows kind ("line" or "download"), text, color, symbol, showsSpinner
// (lines), name, percentText, fraction (downloads).
// (The base is named in full so that QML's type tools find it.)
class SidebarRowsModel : public vondrel::IdentifiedRowsModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by SidebarModel")

public:
    enum Role {
        IdRole = ItemRole + 1,
        KindRole,
        FilterRole,
        ValueRole,
        LabelRole,
        NameRole,
        ColorRole,
        CountRole,
        IsSelectedRole,
        IsRenamingRole,
        TextRole,
        SymbolRole,
        ShowsSpinnerRole,
        PercentTextRole,
        FractionRole,
    };

    using IdentifiedRowsModel::IdentifiedRowsModel;

    // The row's value under `key`; an invalid variant outside the rows.
    QVariant field(int row, const QString& key) const;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

} // namespace vondrel
