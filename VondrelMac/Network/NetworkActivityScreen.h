#pragma once

#include "VondrelCore/Panes/IdentifiedListModel.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>

namespace vondrel {

class NetworkActivityStore;

// What the network activity screen reads of the log, and its rules: the
// filter and the rows it shows (replaced only by reload()), the chips with
// their counts (recounted whenever the log changes), and the export.
class NetworkActivityScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* store READ store WRITE setStore NOTIFY storeChanged)
    // A category's raw value; empty for all requests.
    Q_PROPERTY(QString selectedCategory READ selectedCategory WRITE setSelectedCategory NOTIFY selectedCategoryChanged)
    Q_PROPERTY(vondrel::IdentifiedListModel* entries READ entries CONSTANT)
    // [{raw, label, count}]: "All" first, then each category that has records.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY chipsChanged)
    Q_PROPERTY(bool isAvailable READ isAvailable NOTIFY storeChanged)

public:
    explicit NetworkActivityScreen(QObject* parent = nullptr);

    QObject* store() const;
    void setStore(QObject* store);
    QString selectedCategory() const { return selectedCategory_; }
    void setSelectedCategory(const QString& raw);
    IdentifiedListModel* entries() const { return entries_; }
    QVariantList chips() const;
    bool isAvailable() const;

    // Sets the rows to the store's records of the filter, newest first.
    Q_INVOKABLE void reload();
    // Takes the whole log's export now (the file holds what was logged
    // before the save panel opened); false when there is nothing to write.
    Q_INVOKABLE bool prepareExport();
    // Writes what prepareExport took; the error's text, empty on success.
    Q_INVOKABLE QString writePreparedExport(const QUrl& file);

signals:
    void storeChanged();
    void selectedCategoryChanged();
    void chipsChanged();

private:
    NetworkActivityStore* activityStore() const;

    QPointer<QObject> store_;
    QString selectedCategory_;
    IdentifiedListModel* entries_;
    std::optional<std::string> preparedExport_;
};

} // namespace vondrel
