#pragma once

#include "VondrelCore/Panes/IdentifiedRowsModel.h"
#include "VondrelMac/Records/LiveSuggestion.h"

#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vondrel {

// The live insights of the running recording, one row each in the order
// they came, with a role per field. A new answer replaces the whole list.
// (The base is named in full so that QML's type tools find it.)
class LiveSuggestionListModel : public vondrel::IdentifiedRowsModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The live insights belong to the recording")

public:
    enum Role {
        IdRole = ItemRole + 1,
        IconRole,
        CategoryRole,
        TextRole,
        TimestampRole,
    };

    using IdentifiedRowsModel::IdentifiedRowsModel;

    void setSuggestions(const std::vector<LiveSuggestion>& suggestions);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

} // namespace vondrel
