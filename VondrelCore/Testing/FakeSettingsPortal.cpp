/*
 * Plays the settings portal on a private session bus connection, serving one setting from
 * options_. The constructor exports this object and claims the service name; incoming calls then
 * reach the two read slots, which share one lookup. Changing the scheme updates the stored value
 * and signals it to listeners. The destructor withdraws the name and object before closing the
 * connection.
 */
#include "VondrelCore/Testing/FakeSettingsPortal.h"

#include <QDBusError>

#include <atomic>

namespace vondrel::testsupport {

namespace {
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

QString nextConnectionName()
{
    // Qt hands back the existing connection when a name is reused, so each portal needs its own:
    // "fake-settings-portal-1", then "-2", and so on.
    static std::atomic<int> count{0};
    return QStringLiteral("fake-settings-portal-%1").arg(++count);
}
} // namespace

FakeSettingsPortal::FakeSettingsPortal(Options options, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
    , connectionName_(nextConnectionName())
    , connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_))
{
    // The object is exported before the name is claimed, so a client that sees the name finds the
    // object behind it. The first step to fail ends the chain and leaves registered_ false.
    registered_ = connection_.isConnected()
        && connection_.registerObject(kPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        && connection_.registerService(options_.service);
}

FakeSettingsPortal::~FakeSettingsPortal()
{
    connection_.unregisterService(options_.service);
    connection_.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(connectionName_);
    // Qt's D-Bus thread tears the connection down later and would walk our
    // signals' connections while this object is being destroyed; cut them
    // while we are still whole.
    disconnect(this, nullptr, nullptr, nullptr);
}

void FakeSettingsPortal::setColorScheme(uint value)
{
    // Stored before the signal goes out, so a listener that reads the setting in response gets the
    // new value.
    options_.colorScheme = value;
    emit SettingChanged(kGroup, kKey, QDBusVariant(value));
}

QDBusVariant FakeSettingsPortal::ReadOne(const QString& group, const QString& key)
{
    if (!options_.knowsReadOne) {
        sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method ReadOne"));
        // sendErrorReply has already answered the call and turns off the automatic reply, so this
        // value is not sent.
        return {};
    }
    return QDBusVariant(value(group, key));
}

QDBusVariant FakeSettingsPortal::Read(const QString& group, const QString& key)
{
    // Read wraps the value in one more variant.
    return QDBusVariant(QVariant::fromValue(QDBusVariant(value(group, key))));
}

// Runs inside a D-Bus call, which the error reply depends on. For any other group or key the
// caller gets that error, and the zero returned here goes nowhere.
QVariant FakeSettingsPortal::value(const QString& group, const QString& key)
{
    if (group != kGroup || key != kKey) {
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
        return uint(0);
    }
    return options_.colorScheme;
}

} // namespace vondrel::testsupport
