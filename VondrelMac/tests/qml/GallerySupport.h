#pragma once

#include <QObject>
#include <QString>

class QQuickItem;

// Pictures of the views under test, written to the build's gallery folder
// for a reviewer to look at.
class GallerySupport : public QObject {
    Q_OBJECT
public:
    explicit GallerySupport(QString folder, QObject* parent = nullptr);
    // Renders `item`'s window and saves the item's part of it as
    // <name>.png; returns whether the file was written.
    Q_INVOKABLE bool save(QQuickItem* item, const QString& name) const;

private:
    QString folder_;
};
