#pragma once

#include "VondrelMac/Records/LiveSuggestion.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vondrel {

// The live insights of the running recording, one row each in the order
// they came, with a role per field. A new answer replaces the whole list.
class LiveSuggestionListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The live insights belong to the recording")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        IconRole,
        CategoryRole,
        TextRole,
        TimestampRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setSuggestions(const std::vector<LiveSuggestion>& suggestions);

    int count() const { return static_cast<int>(rows_.size()); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    std::vector<LiveSuggestion> rows_;
};

} // namespace vondrel
