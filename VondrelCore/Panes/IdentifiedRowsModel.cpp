/*
 * Turns a new array of items into the row removals, moves, insertions and in-place changes that
 * attached views can follow. setItems() and resetItems() both pass through apply(), which runs
 * update() or reset() and then emits the property signals. update() matches rows by the id read
 * from each item under idKey_ and falls back to reset() when ids repeat. The field helpers let a
 * subclass offer keys of its items as further roles.
 */
#include "VondrelCore/Panes/IdentifiedRowsModel.h"

#include <QSet>
#include <QVariantMap>

#include <algorithm>

namespace vondrel {

namespace {

bool hasDuplicates(const QStringList& ids)
{
    return QSet<QString>(ids.begin(), ids.end()).size() != ids.size();
}

} // namespace

QString IdentifiedRowsModel::idOf(const QVariant& item) const
{
    // An item that is no map, or lacks the key, gets an empty id; two such items in one list count
    // as duplicates.
    return item.toMap().value(idKey_).toString();
}

void IdentifiedRowsModel::setItems(const QVariantList& items)
{
    apply(items, &IdentifiedRowsModel::update);
}

void IdentifiedRowsModel::resetItems(const QVariantList& items)
{
    if (items != items_)
        apply(items, &IdentifiedRowsModel::reset);
}

void IdentifiedRowsModel::apply(const QVariantList& items, void (IdentifiedRowsModel::*change)(const QVariantList&))
{
    // The old count is taken first, and the signals wait until the row change is complete, so a
    // listener reads the new rows. Replacing one item by another emits itemsChanged but not
    // countChanged.
    const int before = count();
    (this->*change)(items);
    emit itemsChanged();
    if (count() != before)
        emit countChanged();
}

void IdentifiedRowsModel::reset(const QVariantList& items)
{
    beginResetModel();
    items_ = items;
    endResetModel();
}

void IdentifiedRowsModel::setIdKey(const QString& key)
{
    if (key == idKey_)
        return;
    // Ids are not cached, so the next update() already reads both lists under the new key; the
    // reset makes views drop what they matched before.
    idKey_ = key;
    beginResetModel();
    endResetModel();
    emit idKeyChanged();
}

// Works on oldIds as a mirror of items_, changing both together. Old a,b,c,d and new c,a,e: d and
// b are removed, leaving a,c; c moves from 1 to 0; a is kept; e is inserted at 2.
void IdentifiedRowsModel::update(const QVariantList& items)
{
    QStringList oldIds;
    for (const QVariant& item : std::as_const(items_))
        oldIds << idOf(item);
    QStringList newIds;
    for (const QVariant& item : items)
        newIds << idOf(item);
    if (hasDuplicates(oldIds) || hasDuplicates(newIds)) {
        reset(items);
        return;
    }

    // 1. Drop the rows whose id is gone, from the end so indexes hold.
    const QSet<QString> wanted(newIds.begin(), newIds.end());
    for (qsizetype row = oldIds.size() - 1; row >= 0; --row) {
        if (wanted.contains(oldIds[row]))
            continue;
        // Neighbouring lost rows go in one removal; continuing from `first` skips the rows just
        // removed.
        qsizetype first = row;
        while (first > 0 && !wanted.contains(oldIds[first - 1]))
            --first;
        beginRemoveRows({}, static_cast<int>(first), static_cast<int>(row));
        items_.remove(first, row - first + 1);
        oldIds.remove(first, row - first + 1);
        endRemoveRows();
        row = first;
    }

    // 2. Walk the new order: keep, move up, or insert runs of new rows.
    QSet<QString> present(oldIds.begin(), oldIds.end());
    for (qsizetype row = 0; row < newIds.size();) {
        if (row < oldIds.size() && oldIds[row] == newIds[row]) {
            if (items_[row] != items[row]) {
                const QList<int> roles = changedRoles(items_[row], items[row]);
                items_[row] = items[row];
                emit dataChanged(index(static_cast<int>(row)), index(static_cast<int>(row)), roles);
            }
            ++row;
            continue;
        }
        if (present.contains(newIds[row])) {
            // Rows before `row` already match and ids are unique, so a present id must lie further
            // down and the search cannot fail.
            const qsizetype from = oldIds.indexOf(newIds[row], row + 1);
            // Moves only go upwards, so the destination Qt expects is the final row itself.
            beginMoveRows({}, static_cast<int>(from), static_cast<int>(from), {}, static_cast<int>(row));
            items_.move(from, row);
            oldIds.move(from, row);
            endMoveRows();
            continue; // the moved row is now compared in place
        }
        // Consecutive new ids are announced as one insertion, whose last row is inclusive.
        qsizetype end = row + 1;
        while (end < newIds.size() && !present.contains(newIds[end]))
            ++end;
        beginInsertRows({}, static_cast<int>(row), static_cast<int>(end - 1));
        for (qsizetype i = row; i < end; ++i) {
            items_.insert(i, items[i]);
            oldIds.insert(i, newIds[i]);
            present.insert(newIds[i]);
        }
        endInsertRows();
        row = end;
    }
}

int IdentifiedRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant IdentifiedRowsModel::data(const QModelIndex& index, int role) const
{
    if (role != ItemRole || !index.isValid() || index.row() >= count())
        return {};
    return items_[index.row()];
}

QHash<int, QByteArray> IdentifiedRowsModel::roleNames() const
{
    return {{ItemRole, "item"}};
}

QVariant IdentifiedRowsModel::fieldData(const QModelIndex& index, int role, const QHash<int, QByteArray>& fields) const
{
    // The base data() is named in full: a virtual call would come back here from a subclass whose
    // data() uses this helper.
    if (auto it = fields.find(role); it != fields.end())
        return IdentifiedRowsModel::data(index, ItemRole).toMap().value(QString::fromLatin1(it.value()));
    return IdentifiedRowsModel::data(index, role);
}

QList<int> IdentifiedRowsModel::changedRoles(const QVariant&, const QVariant&) const
{
    // Every role: a subclass may read its roles out of the item.
    return {};
}

QList<int> IdentifiedRowsModel::changedFieldRoles(
    const QVariant& before, const QVariant& after, const QHash<int, QByteArray>& fields)
{
    const QVariantMap was = before.toMap();
    const QVariantMap is = after.toMap();
    QList<int> roles;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const QString key = QString::fromLatin1(it.value());
        if (was.value(key) != is.value(key))
            roles << it.key();
    }
    // A QHash has no fixed order, so sorting gives a repeatable list. It is empty when only keys
    // outside `fields` differ, which dataChanged takes as every role.
    std::sort(roles.begin(), roles.end());
    return roles;
}

QHash<int, QByteArray> IdentifiedRowsModel::roleNamesWith(const QHash<int, QByteArray>& fields) const
{
    auto names = IdentifiedRowsModel::roleNames();
    names.insert(fields);
    return names;
}

} // namespace vondrel
