#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace vondrel {

// A list model over plain items (maps) that keeps each row's identity across
// updates by the item's id, so a list view keeps its delegates and scroll
// position when the host hands it a new array: rows are inserted, removed,
// moved and changed in place rather than rebuilt. Duplicate ids fall back to
// a full reset. QML only reads it; the C++ owner sets the items
// (IdentifiedListModel lets QML set them too).
class IdentifiedRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rows are set by their owner")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        ItemRole = Qt::UserRole + 1
    };

    using QAbstractListModel::QAbstractListModel;

    QVariantList items() const { return items_; }
    void setItems(const QVariantList& items);

    QString idKey() const { return idKey_; }
    void setIdKey(const QString& key);

    int count() const { return static_cast<int>(items_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    // For a subclass that shows each key of its items as a role of its own
    // (`fields`: role to key): the item's value under the role's key, and
    // the base's role names with the fields'.
    QVariant fieldData(const QModelIndex& index, int role, const QHash<int, QByteArray>& fields) const;
    QHash<int, QByteArray> roleNamesWith(const QHash<int, QByteArray>& fields) const;
    // The roles an item changed in place announces; none names every role.
    virtual QList<int> changedRoles(const QVariant& before, const QVariant& after) const;
    // For a subclass whose roles are only its fields: those whose key's
    // value differs between the two items.
    static QList<int> changedFieldRoles(
        const QVariant& before, const QVariant& after, const QHash<int, QByteArray>& fields);
    // For a list that is swapped whole: one reset to the new items, none
    // when they are the same.
    void resetItems(const QVariantList& items);

signals:
    void itemsChanged();
    void idKeyChanged();
    void countChanged();

private:
    QString idOf(const QVariant& item) const;
    void update(const QVariantList& items);
    void reset(const QVariantList& items);
    // Sets the rows by `change` and tells who follows the items and the count.
    void apply(const QVariantList& items, void (IdentifiedRowsModel::*change)(const QVariantList&));

    QVariantList items_;
    QString idKey_ = QStringLiteral("id");
};

} // namespace vondrel
