#pragma once

#include "VondrelCore/Panes/IdentifiedListModel.h"

#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vondrel {

struct BatchItem;

// A folder import's queue as a list model, one row per file in queue order,
// with the roles id, fileName, status (raw) and errorMessage (empty when
// none). Rows keep their identity by the item's id across updates.
// (The base is named in full so that QML's type tools find it.)
class BatchQueueModel : public vondrel::IdentifiedListModel {
    Q_OBJECT
    QML_ELEMENT
    // The files done or failed.
    Q_PROPERTY(int finishedCount READ finishedCount NOTIFY finishedCountChanged)

public:
    enum Role {
        IdRole = ItemRole + 1,
        FileNameRole,
        StatusRole,
        ErrorMessageRole,
    };

    explicit BatchQueueModel(QObject* parent = nullptr);

    void setQueue(const std::vector<BatchItem>& queue);
    int finishedCount() const { return finishedCount_; }

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void finishedCountChanged();

private:
    void countFinished();

    int finishedCount_ = 0;
};

} // namespace vondrel
