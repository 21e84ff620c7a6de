#pragma once

#include "VondrelCore/Panes/IdentifiedRowsModel.h"

namespace vondrel {

// Identified rows whose items QML sets (a pane that receives a plain array).
// (The base is named in full so that QML's type tools find it.)
class IdentifiedListModel : public vondrel::IdentifiedRowsModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList items READ items WRITE setItems NOTIFY itemsChanged)
    Q_PROPERTY(QString idKey READ idKey WRITE setIdKey NOTIFY idKeyChanged)

public:
    using IdentifiedRowsModel::IdentifiedRowsModel;
};

} // namespace vondrel
