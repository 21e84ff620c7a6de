/*
 * Turns the import queue into one QVariantMap per file for QML and counts the files that ended.
 * setQueue hands the maps to the base model, whose itemsChanged signal drives the count, and data
 * reads each role back out of the same maps.
 */
#include "VondrelMac/Processing/BatchQueueModel.h"

#include "VondrelMac/Import/BatchItem.h"

#include <QVariantMap>

namespace vondrel {

namespace {

// Each role's name, which is also the key of the row's item.
const QHash<int, QByteArray>& batchRoles()
{
    using M = BatchQueueModel;
    // These names must match the keys setQueue writes: a key missing from the map makes value()
    // return an invalid QVariant, so the role would read as empty without any error.
    static const QHash<int, QByteArray> roles
        = {{M::IdRole, "id"}, {M::FileNameRole, "fileName"}, {M::StatusRole, "status"}, {M::ErrorMessageRole, "errorMessage"}};
    return roles;
}

} // namespace

BatchQueueModel::BatchQueueModel(QObject* parent)
    : IdentifiedListModel(parent)
{
    // Items QML hands in directly count as well as the queue's.
    connect(this, &IdentifiedListModel::itemsChanged, this, &BatchQueueModel::countFinished);
}

void BatchQueueModel::setQueue(const std::vector<BatchItem>& queue)
{
    QVariantList items;
    items.reserve(static_cast<qsizetype>(queue.size()));
    for (const auto& item : queue) {
        const auto status = rawValue(item.status);
        // The status is passed with its length, so the raw value needs no terminating null.
        items << QVariantMap{{"id", QString::fromStdString(item.id.toString())}, {"fileName", QString::fromStdString(item.fileName)},
            {"status", QString::fromUtf8(status.data(), static_cast<qsizetype>(status.size()))},
            {"errorMessage", QString::fromStdString(item.errorMessage.value_or(""))}};
    }
    setItems(items);
}

void BatchQueueModel::countFinished()
{
    int finished = 0;
    for (const QVariant& item : items()) {
        const QString status = item.toMap().value(QStringLiteral("status")).toString();
        // Failed files count too: a queue of one "done", one "error" and one file with another
        // status gives 2. The texts must stay equal to the raw status values.
        if (status == QLatin1String("done") || status == QLatin1String("error"))
            ++finished;
    }
    if (finished == finishedCount_)
        return;
    finishedCount_ = finished;
    emit finishedCountChanged();
}

QVariant BatchQueueModel::data(const QModelIndex& index, int role) const
{
    if (auto it = batchRoles().find(role); it != batchRoles().end())
        return IdentifiedListModel::data(index, ItemRole).toMap().value(QString::fromLatin1(it.value()));
    return IdentifiedListModel::data(index, role);
}

QHash<int, QByteArray> BatchQueueModel::roleNames() const
{
    auto names = IdentifiedListModel::roleNames();
    // Adds to the base's roles; for an equal role number the name given here would replace the
    // base's.
    names.insert(batchRoles());
    return names;
}

} // namespace vondrel
