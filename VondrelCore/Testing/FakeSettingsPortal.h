#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>
#include <QString>

namespace vondrel::testsupport {

// The desktop's settings portal for tests: answers the colour scheme of
// "org.freedesktop.appearance" and announces its changes. It owns `service`
// on a bus connection of its own, so the code under test reaches it through
// the session bus as it would the real one.
class FakeSettingsPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    struct Options {
        QString service;
        uint colorScheme = 0;
        // Portals before version 2 answer only Read.
        bool knowsReadOne = true;
    };

    explicit FakeSettingsPortal(Options options, QObject* parent = nullptr);
    ~FakeSettingsPortal() override;

    // Whether the service name is ours on the bus.
    bool isRegistered() const { return registered_; }
    // Stores the value and announces it with SettingChanged.
    Q_INVOKABLE void setColorScheme(uint value);

public slots:
    QDBusVariant ReadOne(const QString& group, const QString& key);
    QDBusVariant Read(const QString& group, const QString& key);

signals:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    QVariant value(const QString& group, const QString& key);

    Options options_;
    QString connectionName_;
    QDBusConnection connection_;
    bool registered_ = false;
};

} // namespace vondrel::testsupport
