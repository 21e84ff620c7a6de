/*
 * Talks to the desktop's notification server over the session bus: one method asks whether its
 * name is registered, the other sends it a Notify call without asking first.
 */
#include "VondrelCore/Notifications/FreedesktopNotificationService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include <stdexcept>

namespace vondrel {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
}

bool FreedesktopNotificationService::isAuthorized()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const auto reply = bus.interface()->isServiceRegistered(kService);
    return reply.isValid() && reply.value();
}

void FreedesktopNotificationService::notify(const std::string& title, const std::string& body)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        kService, QStringLiteral("/org/freedesktop/Notifications"), kService, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("suppress-sound"), true);
    // Notify fixes the order and D-Bus types, hence uint and int: id 0 replaces no earlier
    // notification, and timeout -1 leaves the duration to the server.
    message << QStringLiteral("Vondrel") << uint(0) << QString() << QString::fromStdString(title)
            << QString::fromStdString(body) << QStringList() << hints << int(-1);
    // send() waits for no reply, so an error answered by the server does not show up here.
    if (!QDBusConnection::sessionBus().send(message))
        throw std::runtime_error("the session bus is not reachable");
}

} // namespace vondrel
