#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace vondrel {

// The process's named notifications: the menus' commands to the main window
// and the local model manager's download and activation requests. A post is
// delivered to every observer on the GUI thread, synchronously when posted
// there and queued otherwise. QML sees the default centre as the singleton
// NotificationCenter.
class NotificationCenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static NotificationCenter& defaultCenter();
    static NotificationCenter* create(QQmlEngine*, QJSEngine*);

    Q_INVOKABLE void post(const QString& name, const QVariantMap& userInfo = {});

signals:
    void posted(const QString& name, const QVariantMap& userInfo);

private:
    NotificationCenter() = default;
};

} // namespace vondrel
